#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

class TimerSourceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Timers fire in the order they fall due while time moves, each with the clock at its own
    // due time; a repeating one keeps its rhythm and equal times keep the starting order.
    void manualTimersFireInOrderWithTheClockAtTheirTime()
    {
        const QDateTime start(QDate(2026, 12, 1), QTime(9, 0));
        ManualClock clock(start);
        ManualTimerSource timers(&clock);
        QStringList fired;
        const auto note = [&](const QString &name) {
            return [&fired, &clock, &start, name] {
                fired << QStringLiteral("%1@%2").arg(name).arg(start.secsTo(clock.now()));
            };
        };
        auto periodic = timers.start(30s, true, note(QStringLiteral("every30")));
        auto once = timers.start(20s, false, note(QStringLiteral("once20")));
        auto tie = timers.start(60s, false, note(QStringLiteral("at60")));

        timers.advance(19s);
        QVERIFY(fired.isEmpty());
        timers.advance(71s);
        QCOMPARE(fired,
            QStringList({ QStringLiteral("once20@20"),
                QStringLiteral("every30@30"),
                QStringLiteral("every30@60"),
                QStringLiteral("at60@60"),
                QStringLiteral("every30@90") }));
        QCOMPARE(start.secsTo(clock.now()), 90);
        QCOMPARE(timers.activeCount(), 1);
    }

    // A cancelled or dropped timer never fires; a timer may cancel another or start a new one
    // from its callback, and the new one is honoured within the same advance.
    void cancellingAndStartingFromCallbacks()
    {
        ManualTimerSource timers;
        int retries = 0;
        int cancelledFired = 0;
        std::unique_ptr<TimerHandle> retry;
        std::unique_ptr<TimerHandle> victim = timers.start(50s, false, [&] { ++cancelledFired; });
        auto first = timers.start(10s, false, [&] {
            victim->cancel();
            retry = timers.start(5s, false, [&] { ++retries; });
        });
        {
            auto dropped = timers.start(1s, true, [&] { ++cancelledFired; });
        }
        timers.advance(60s);
        QCOMPARE(retries, 1);
        QCOMPARE(cancelledFired, 0);
        QCOMPARE(timers.activeCount(), 0);
        QCOMPARE(timers.elapsed(), std::chrono::milliseconds(60s));
    }

    // Handles outliving their source can still be cancelled and dropped safely.
    void handlesMayOutliveTheirSource()
    {
        std::unique_ptr<TimerHandle> handle;
        {
            ManualTimerSource timers;
            handle = timers.start(1s, true, [] {});
        }
        handle->cancel();
        handle.reset();
    }

    // The program's timers run on the event loop.
    void systemTimersFire()
    {
        int fired = 0;
        auto handle = systemTimers().start(1ms, false, [&] { ++fired; });
        QTRY_COMPARE(fired, 1);
        auto stopped = systemTimers().start(1ms, true, [&] { ++fired; });
        stopped->cancel();
        QTest::qWait(20);
        QCOMPARE(fired, 1);
    }
};

MOSALO_TEST(TimerSourceTest)
#include "timer_source_test.moc"
