/*
 * Pins the text forms that records are built from: reals, records, lists and nullable values. The
 * expected texts are exact, so a change in spacing, rounding or exponent style shows up here.
 */
#include "models/record_support.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace mosalo;

class RecordSupportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesRealsShortestWithAFraction_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 40.0 << "40.0";
        QTest::newRow("tenth") << 0.1 << "0.1";
        // In doubles 0.1 + 0.2 is not 0.3, and all 17 digits are needed to read the same value
        // back.
        QTest::newRow("sum with noise") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        // Negative zero compares equal to zero, so the sign cannot be found with a less-than test.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("large whole") << 1e20 << "100000000000000000000.0";
        // Plain digits end here: 1e20 is still written out with ".0", 1e21 takes an exponent and
        // no fraction.
        QTest::newRow("exponent above") << 1e21 << "1e+21";
        QTest::newRow("exponent with fraction") << 1.5e22 << "1.5e+22";
        QTest::newRow("small") << 0.000001 << "0.000001";
        // The lower switch lies between 0.000001, written plainly, and this value.
        QTest::newRow("exponent below") << 1e-7 << "1e-7";
        QTest::newRow("not a number") << std::nan("") << "NaN";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "Infinity";
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "-Infinity";
    }
    void writesRealsShortestWithAFraction()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(realTextForm(value), expected);
    }

    void writesRecordsAndLists()
    {
        QCOMPARE(recordTextForm("Point", { { "x", "1" }, { "y", "null" } }),
            QStringLiteral("Point(x: 1, y: null)"));
        QCOMPARE(recordTextForm("Empty", {}), QStringLiteral("Empty()"));
        QCOMPARE(listTextForm(QList<int> { 1, 2 }, [](int v) { return QString::number(v); }),
            QStringLiteral("[1, 2]"));
        QCOMPARE(nullableTextForm(std::nullopt), QStringLiteral("null"));
        // An empty optional prints as null, not as a zero.
        QCOMPARE(realTextForm(std::optional<double>()), QStringLiteral("null"));
    }
};

MOSALO_TEST(RecordSupportTest)
#include "record_support_test.moc"
