// The duration texts of the timer views and the texts that count up with the one-second tick.
#include "blocs/running_timer/timer_test_account.h"
#include "support/test_registry.h"
#include "utils/number_format.h"
#include "utils/second_tick.h"
#include "widgets/elapsed_time.h"

#include <QTest>

using namespace mosalo;
using namespace std::chrono_literals;
using test::timerDay;

// Runs the duration formatters over a table of edge values, then two live texts that are
// recomputed when a SecondTick fires. Time moves by hand: a test sets a ManualClock first and
// emits ticked() after it, since moving the clock alone leaves a shown text as it was. The clock
// comes either from useClock, which keeps it in clocks_, or from a TimerTestAccount in account_.
// cleanup takes down both, so a test must not rely on a clock that an earlier one installed.
class ElapsedTimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        account_.reset();
        // Only a test that called useClock has put a clock in place here, so the app clock is left
        // alone for the others.
        if (!clocks_.empty())
            setAppClock(nullptr);
        clocks_.clear();
    }

    void durationTexts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default, under a minute") << "default" << qint64(59) << "59s";
        QTest::newRow("default, one minute") << "default" << qint64(60) << "1m 00s";
        QTest::newRow("default, under an hour") << "default" << qint64(3599) << "59m 59s";
        QTest::newRow("default, one hour") << "default" << qint64(3600) << "1h 00m 00s";
        QTest::newRow("stopwatch, seconds") << "stopwatch" << qint64(7) << "0:00:07";
        // 7447 s is 2 × 3600 + 4 × 60 + 7, so minutes and seconds are padded to two digits and
        // hours are not.
        QTest::newRow("stopwatch, hours unpadded") << "stopwatch" << qint64(7447) << "2:04:07";
        // Hours go on counting past 24 instead of turning into days.
        QTest::newRow("stopwatch, past a day") << "stopwatch" << qint64(100 * 3600) << "100:00:00";
        QTest::newRow("logged, under a minute") << "logged" << qint64(59) << "0m";
        QTest::newRow("logged, minutes") << "logged" << qint64(45 * 60 + 59) << "45m";
        // The same 7447 s as above; the 7 seconds left over are cut off.
        QTest::newRow("logged, hours") << "logged" << qint64(7447) << "2h 04m";
        QTest::newRow("hours and minutes") << "hours" << qint64(90 * 60) << "1 Hour 30 Minutes";
        // Under a minute this form gives an empty text, where the logged form gives "0m".
        QTest::newRow("hours and minutes, under a minute") << "hours" << qint64(59) << "";
    }

    void durationTexts()
    {
        QFETCH(QString, form);
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        // The extra 999 ms prove that part seconds are cut and not rounded: 59 s becomes 59,999 ms
        // and must still read "59s", not "1m 00s".
        const std::chrono::milliseconds duration = std::chrono::seconds(seconds) + 999ms;
        QString text;
        if (form == QLatin1String("default"))
            text = elapsedTimeLabel(duration);
        else if (form == QLatin1String("stopwatch"))
            text = stopwatchLabel(duration);
        else if (form == QLatin1String("logged"))
            text = loggedTimeLabel(duration);
        else
            text = formattedHoursDuration(duration);
        QCOMPARE(text, expected);
    }

    void aDisplayCountsWithTheTickOrStandsStill()
    {
        ManualClock *clock = useClock(timerDay(10, 0, 59));
        SecondTick tick;
        ElapsedTimerDisplay display(tick);
        // Counting from 10:00:00 with the clock at 10:00:59 shows 59 s at once, before a first
        // tick.
        display.setCounting(timerDay(10, 0));
        QCOMPARE(display.text(), QStringLiteral("59s"));

        clock->set(timerDay(10, 1, 0));
        QCOMPARE(display.text(), QStringLiteral("59s")); // until the tick
        Q_EMIT tick.ticked();
        QCOMPARE(display.text(), QStringLiteral("1m 00s"));

        // This formatter stays for the rest of the test, so the later texts have the 0:00:00 form.
        display.setFormatter(stopwatchLabel);
        // A stretch with an end stands still: 9:00 to 9:30 is 30 minutes, and the 15 minutes
        // passed along make 45. Neither the clock nor a tick may change it.
        display.setCounting(timerDay(9, 0), timerDay(9, 30), 15min);
        QCOMPARE(display.text(), QStringLiteral("0:45:00"));
        clock->set(timerDay(11, 0));
        Q_EMIT tick.ticked();
        QCOMPARE(display.text(), QStringLiteral("0:45:00"));
        QVERIFY(!display.isTicking());

        // A start in the future of the clock (the clock was set back) shows zero and ticks on.
        display.setCounting(timerDay(11, 0, 5));
        QCOMPARE(display.text(), QStringLiteral("0:00:00"));
        // The clock is now two seconds past the start at 11:00:05.
        clock->set(timerDay(11, 0, 7));
        Q_EMIT tick.ticked();
        QCOMPARE(display.text(), QStringLiteral("0:00:02"));

        display.setCounting(std::nullopt);
        QCOMPARE(display.text(), QString());
    }

    void liveLoggedTimeAddsTheRunningStretchToTheStoredTotal()
    {
        account_ = std::make_unique<test::TimerTestAccount>();
        RunningTimerCubit &timer = account_->makeTimer();
        SecondTick tick;
        timer.startTimer(QStringLiteral("kit"));
        account_->clock->set(timerDay(11, 10));
        test::awaitTask(timer.pauseTimer());
        const Project kit = *account_->repository->projectByDocumentId(QStringLiteral("kit"));
        QVERIFY(hasLoggedTime(timer.state(), kit));

        LiveLoggedTime logged(timer, tick);
        logged.setKit(kit);
        QCOMPARE(logged.text(), QStringLiteral("1h 10m"));

        // The five minutes from the pause at 11:10 to the resume at 11:15 must not count. At 11:20
        // the text is the stored 1h 10m plus 5 running minutes.
        account_->clock->set(timerDay(11, 15));
        timer.resumeTimer();
        account_->clock->set(timerDay(11, 20));
        Q_EMIT tick.ticked();
        QCOMPARE(logged.text(), QStringLiteral("1h 15m"));
        account_->clock->set(timerDay(11, 21));
        Q_EMIT tick.ticked();
        QCOMPARE(logged.text(), QStringLiteral("1h 16m"));

        // A timer on another kit leaves the kit's text at its stored total.
        const Project other = *account_->repository->projectByDocumentId(QStringLiteral("other"));
        LiveLoggedTime otherLogged(timer, tick);
        otherLogged.setKit(other);
        QCOMPARE(otherLogged.text(), QStringLiteral("0m"));
        QVERIFY(!hasLoggedTime(timer.state(), other));
        QVERIFY(hasLoggedTime(timer.state(), kit));
    }

private:
    // The returned pointer is valid until cleanup empties clocks_; the test moves time through it.
    ManualClock *useClock(const QDateTime &now)
    {
        auto clock = std::make_shared<ManualClock>(now);
        setAppClock(clock);
        clocks_.push_back(clock);
        return clock.get();
    }

    std::vector<std::shared_ptr<ManualClock>> clocks_;
    // Destroyed in cleanup, after the locals of a test that are built on its timer, such as
    // LiveLoggedTime, have gone.
    std::unique_ptr<test::TimerTestAccount> account_;
};

MOSALO_TEST(ElapsedTimeTest)

#include "elapsed_time_test.moc"
