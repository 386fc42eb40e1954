#include "support/test_registry.h"
#include "utils/second_tick.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace mosalo;

class SecondTickTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ticksOnTheWallClocksSecond()
    {
        SecondTick tick;
        QSignalSpy ticks(&tick, &SecondTick::ticked);
        QList<qint64> at;
        connect(
            &tick, &SecondTick::ticked, this, [&at] { at << QDateTime::currentMSecsSinceEpoch(); });
        QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), 2, 3000);
        // Each tick lands soon after a second boundary (the margin allows for a busy machine),
        // about a second after the one before.
        for (qint64 ms : at)
            QVERIFY2(ms % 1000 < 500, qPrintable(QString::number(ms % 1000)));
        QVERIFY(qAbs(at[1] - at[0] - 1000) < 500);
    }
};

MOSALO_TEST(SecondTickTest)
#include "second_tick_test.moc"
