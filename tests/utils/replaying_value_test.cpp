/*
 * Checks that a ReplayingValue keeps its latest value readable and signals each set through
 * changed until it is closed, and that overloaded steers std::visit to the lambda for the type a
 * variant holds.
 */
#include "support/test_registry.h"
#include "utils/overloaded.h"
#include "utils/replaying_value.h"

#include <QSignalSpy>
#include <QTest>

#include <variant>

using namespace mosalo;

class ReplayingValueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newListenerReadsTheLatestValue()
    {
        ReplayingValue<int> value(1);
        value.setValue(5);
        // The spy attaches after the first setValue(5), so the count of 1 below comes solely from
        // setting 5 again.
        QSignalSpy spy(&value, &ReplayingValueBase::changed);
        QCOMPARE(value.value(), 5);
        value.setValue(5);
        QCOMPARE(spy.count(), 1); // every set value is announced, equal or not
    }

    void announcesNothingAfterClose()
    {
        ReplayingValue<QString> value(QStringLiteral("a"));
        QSignalSpy spy(&value, &ReplayingValueBase::changed);
        // Closing freezes the value: the later "b" is neither announced nor stored, so "a" stays
        // readable.
        value.close();
        value.setValue(QStringLiteral("b"));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(value.value(), QStringLiteral("a"));
    }

    void overloadedPicksTheMatchingCase()
    {
        std::variant<int, QString> v = QStringLiteral("x");
        const QString kind
            = std::visit(overloaded { [](int) { return QStringLiteral("int"); },
                             [](const QString &) { return QStringLiteral("text"); } },
                v);
        QCOMPARE(kind, QStringLiteral("text"));
    }
};

MOSALO_TEST(ReplayingValueTest)
#include "replaying_value_test.moc"
