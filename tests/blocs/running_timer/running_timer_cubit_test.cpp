// The account's running timer: one work-log record per sitting, written at every pause and at
// the stop, its stored keys per account, the restore at start-up and the undo of a stop or a
// discard, over the real kits repository.
#include "blocs/running_timer/timer_test_account.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

using namespace mosalo;
using namespace std::chrono_literals;
using test::timerDay;

namespace {

const QString kKit = QStringLiteral("kit");
const QRegularExpression kRecordId(QStringLiteral("^[A-Za-z]{10}$"));

// Writes a timer's keys directly, as if an earlier run had left them, so it must be called before
// the cubit that is to restore them is made. A running timer takes three keys (0 kit, 1 start, 4
// work before) and a paused one four, with the pause in key 3. Keys 2 and 5 are not written, so a
// timer stored this way has no session id.
void storeKeys(MosaSharedPreferences &preferences,
    const QString &uid,
    const QString &kitId,
    const QDateTime &startedAt,
    const std::optional<QDateTime> &pausedAt,
    std::chrono::milliseconds worked)
{
    const QStringList keys = runningTimerKeys(uid);
    preferences.setValue(keys[0], kitId);
    preferences.setValue(keys[1], startedAt.toMSecsSinceEpoch());
    if (pausedAt)
        preferences.setValue(keys[3], pausedAt->toMSecsSinceEpoch());
    preferences.setValue(keys[4], qint64(worked.count()));
}

// A missing record becomes the word none, so that it can be compared with an expected record and a
// failure shows both as text.
QString textOf(const std::optional<WorkLogRecord> &record)
{
    return record ? record->toString() : QStringLiteral("none");
}

} // namespace

// Each test gets a fresh account from init(), with a clock that stands at 10:00 until the test
// moves it. The timer's time advances through clock->set(), so durations are exact and the clock
// has to be set before the call whose time matters. A cubit restores the stored timer when it is
// made and saves the sitting's record at a pause or stop, so the tests look at three places that
// must agree: the state, the stored keys and the kit's work log.
class RunningTimerCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { account_ = std::make_unique<test::TimerTestAccount>(); }
    void cleanup() { account_.reset(); }

    // Works 10:00 to 10:30, pauses for 30 minutes and works 11:00 to 11:15. The pause creates the
    // record and its id becomes the session id, which makes the stop rewrite that record instead
    // of adding a second one. The record then spans 75 minutes with an active duration of 30 + 15
    // = 45.
    void aSittingIsOneRecordRewrittenAtEveryPauseAndAtTheStop()
    {
        RunningTimerCubit &timer = account_->makeTimer();
        timer.startTimer(kKit);
        QCOMPARE(account_->keysOf().size(), qsizetype(3)); // kit, start, work before

        account_->clock->set(timerDay(10, 30));
        test::awaitTask(timer.pauseTimer());
        const QList<WorkLogRecord> afterPause = account_->storedLogOf(kKit);
        QCOMPARE(afterPause.size(), qsizetype(1));
        const WorkLogRecord first = afterPause.first();
        QVERIFY2(kRecordId.match(first.recordId.toString()).hasMatch(),
            qPrintable(first.recordId.toString()));
        // The active duration is empty while the sitting has no pause inside it, because the span
        // from 10:00 to 10:30 already tells it.
        QCOMPARE(textOf(first),
            textOf(WorkLogRecord { first.recordId, timerDay(10, 0), timerDay(10, 30), {} }));
        QCOMPARE(toString(timer.state()),
            toString(RunningTimerPaused {
                kKit, timerDay(10, 0), timerDay(10, 30), 30min, first.recordId }));

        account_->clock->set(timerDay(11, 0));
        timer.resumeTimer();
        account_->clock->set(timerDay(11, 15));
        const auto stopped = test::awaitTask(timer.stopTimer());

        const WorkLogRecord expected { first.recordId, timerDay(10, 0), timerDay(11, 15), 45min };
        QCOMPARE(textOf(stopped), textOf(expected));
        QCOMPARE(test::textsOf(account_->storedLogOf(kKit)), textOf(expected));
        QVERIFY(isIdle(timer.state()));
        QCOMPARE(account_->keysOf(), QStringList());
        QCOMPARE(account_->analytics.sink->calls,
            (QStringList { "time_track_timer_started()",
                "time_track_timer_paused()",
                "time_track_timer_resumed()",
                "time_track_timer_stopped(minutes=45)" }));
    }

    // The times are ages relative to the clock. A pause may be at most 12 hours old: at exactly 12
    // h it is restored with its four keys, one millisecond later it is dropped and its keys are
    // removed. A running timer is restored even after 3 days, and another account's timer is
    // neither shown nor deleted.
    void restoresTheStoredTimer_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<qint64>("startedAgoMs");
        QTest::addColumn<qint64>("pausedAgoMs"); // -1: running
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("keysLeft"); // of the owner

        constexpr qint64 hour = 3'600'000;
        QTest::newRow("paused exactly 12 h ago") << "u1" << 13 * hour << 12 * hour << "paused" << 4;
        QTest::newRow("paused 12 h and 1 ms ago")
            << "u1" << 13 * hour << 12 * hour + 1 << "idle" << 0;
        QTest::newRow("running since 3 days") << "u1" << 72 * hour << qint64(-1) << "running" << 3;
        QTest::newRow("stored by another account") << "u2" << 1 * hour << qint64(-1) << "idle" << 3;
    }

    void restoresTheStoredTimer()
    {
        QFETCH(QString, owner);
        QFETCH(qint64, startedAgoMs);
        QFETCH(qint64, pausedAgoMs);
        QFETCH(QString, expected);
        QFETCH(int, keysLeft);
        const QDateTime now = account_->clock->now();
        const std::optional<QDateTime> pausedAt
            = pausedAgoMs >= 0 ? std::optional(now.addMSecs(-pausedAgoMs)) : std::nullopt;
        storeKeys(account_->preferences.preferences(),
            owner,
            kKit,
            now.addMSecs(-startedAgoMs),
            pausedAt,
            20min);

        const RunningTimerCubit &timer = account_->makeTimer(QStringLiteral("u1"));

        const QString shown = toString(timer.state());
        QVERIFY2(
            shown.startsWith(QStringLiteral("RunningTimerState.") + expected), qPrintable(shown));
        QCOMPARE(account_->keysOf(owner).size(), qsizetype(keysLeft));
        // A running timer goes on counting while no cubit exists, so it shows at least the 72 h
        // since its start. A paused one stays at the stored 20 min.
        if (expected == QLatin1String("running"))
            QVERIFY(workedBy(timer.state(), now) >= 72h);
        if (expected == QLatin1String("paused"))
            QCOMPARE(workedBy(timer.state(), now), 20min);
    }

    void storedKeysThatDescribeNoTimerGiveIdleAndALogLine_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("start without a kit") << "no kit";
        QTest::newRow("kit id stored as a number") << "kit is a number";
        QTest::newRow("start stored as text") << "start is text";
        QTest::newRow("start out of range") << "start out of range";
        QTest::newRow("empty session id") << "empty session";
        QTest::newRow("kit deleted") << "kit deleted";
    }

    // Stores a sound running timer and then spoils one key, so the result can be put down to that
    // fault alone. Whatever the fault, the cubit ends idle, warns once and removes the leftover
    // keys, so the next start does not meet the same fault again.
    void storedKeysThatDescribeNoTimerGiveIdleAndALogLine()
    {
        QFETCH(QString, fault);
        MosaSharedPreferences &preferences = account_->preferences.preferences();
        const QStringList keys = runningTimerKeys(QStringLiteral("u1"));
        storeKeys(preferences, QStringLiteral("u1"), kKit, timerDay(9, 0), std::nullopt, 0ms);
        if (fault == QLatin1String("no kit"))
            preferences.remove(keys[0]);
        else if (fault == QLatin1String("kit is a number"))
            preferences.setValue(keys[0], qint64(7));
        else if (fault == QLatin1String("start is text"))
            preferences.setValue(keys[1], QStringLiteral("yesterday"));
        else if (fault == QLatin1String("start out of range"))
            preferences.setValue(keys[1], std::numeric_limits<qint64>::max());
        else if (fault == QLatin1String("empty session"))
            preferences.setValue(keys[5], QString());
        else
            preferences.setValue(keys[0], QStringLiteral("deleted-kit"));
        // Capturing starts before the cubit is made because the restore, and with it the warning,
        // happens inside makeTimer().
        test::LogCapture log;

        const RunningTimerCubit &timer = account_->makeTimer();

        QVERIFY2(isIdle(timer.state()), qPrintable(toString(timer.state())));
        QCOMPARE(log.count(test::LogCapture::Level::warning, QStringLiteral("running timer")), 1);
        QCOMPARE(account_->keysOf(), QStringList());
    }

    void aRestoredTimerIsCheckedAgainstTheKitsOnceTheyAreLoaded_data()
    {
        QTest::addColumn<QString>("kitId");
        QTest::addColumn<bool>("kept");
        QTest::newRow("kit arrives with the first list") << "kit" << true;
        QTest::newRow("kit is gone") << "deleted-kit" << false;
    }

    // Until the repository has published both lists, a kit that is not found proves nothing, so
    // the restored timer runs even for deleted-kit. The publication settles it: the timer stays if
    // its kit is there, otherwise it stops running and its keys are removed.
    void aRestoredTimerIsCheckedAgainstTheKitsOnceTheyAreLoaded()
    {
        QFETCH(QString, kitId);
        QFETCH(bool, kept);
        storeKeys(account_->preferences.preferences(),
            QStringLiteral("u1"),
            kitId,
            timerDay(9, 0),
            std::nullopt,
            0ms);
        // A repository that has not read its lists yet, as at the start of a session.
        PowerSyncProjectsRepository loading(account_->database.database());
        QVERIFY(!loading.hasPublishedBothLists());
        RunningTimerCubit timer(account_->preferences.preferences(),
            loading,
            *account_->analytics.manager,
            QStringLiteral("u1"));
        QVERIFY(std::holds_alternative<RunningTimerRunning>(timer.state()));

        // The event loop runs here until the lists arrive. The two checks after it do not wait, so
        // the cubit must already have acted on the publication by then.
        QTRY_VERIFY(loading.hasPublishedBothLists());
        QCOMPARE(std::holds_alternative<RunningTimerRunning>(timer.state()), kept);
        QCOMPARE(account_->keysOf().isEmpty(), !kept);
        timer.close();
        loading.close();
    }

    void eachAccountKeepsItsOwnTimer()
    {
        const QString other = QStringLiteral("other");
        // A pause without a session id, so four keys. u1 must not see it, and neither u1's stop
        // nor the removal of u1's keys may change that count.
        storeKeys(account_->preferences.preferences(),
            QStringLiteral("u2"),
            other,
            timerDay(8, 0),
            timerDay(9, 0),
            1h);

        RunningTimerCubit &mine = account_->makeTimer(QStringLiteral("u1"));
        QVERIFY(isIdle(mine.state()));
        mine.startTimer(kKit);
        account_->clock->set(timerDay(10, 20));
        QVERIFY(test::awaitTask(mine.stopTimer()));
        QCOMPARE(account_->keysOf(QStringLiteral("u1")), QStringList());
        QCOMPARE(account_->keysOf(QStringLiteral("u2")).size(), qsizetype(4));

        const RunningTimerCubit &theirs = account_->makeTimer(QStringLiteral("u2"));
        QCOMPARE(toString(theirs.state()),
            toString(RunningTimerPaused { other, timerDay(8, 0), timerDay(9, 0), 1h, {} }));

        // Deleting an account removes its own timer only.
        account_->makeTimer(QStringLiteral("u1")).startTimer(kKit);
        account_->preferences.preferences().clearAccountScopedPrefs(QStringLiteral("u1"));
        QCOMPARE(account_->keysOf(QStringLiteral("u1")), QStringList());
        QCOMPARE(account_->keysOf(QStringLiteral("u2")).size(), qsizetype(4));
    }

    // Work under a second is not recorded. The 900 ms up to the first pause write no record and
    // give no session id, but they are kept: with 10:01 to 10:03 added, the record has 2 min + 900
    // ms and still starts at 10:00. A stop after 999 ms returns nothing, clears the keys and sends
    // no stop event.
    void sittingsUnderASecondLeaveNoRecord()
    {
        RunningTimerCubit &timer = account_->makeTimer();
        timer.startTimer(kKit);
        account_->clock->set(timerDay(10, 0, 0, 900));
        test::awaitTask(timer.pauseTimer());
        QCOMPARE(sessionIdOf(timer.state()), std::optional<QString>());
        QVERIFY(account_->logOf(kKit).isEmpty());

        account_->clock->set(timerDay(10, 1));
        timer.resumeTimer();
        account_->clock->set(timerDay(10, 3));
        test::awaitTask(timer.pauseTimer());
        const QList<WorkLogRecord> log = account_->storedLogOf(kKit);
        QCOMPARE(log.size(), qsizetype(1));
        QCOMPARE(textOf(log.first()),
            textOf(WorkLogRecord {
                log.first().recordId, timerDay(10, 0), timerDay(10, 3), 2min + 900ms }));

        account_->analytics.sink->calls.clear();
        timer.startTimer(QStringLiteral("other"));
        account_->clock->set(timerDay(10, 3, 0, 999));
        QCOMPARE(textOf(test::awaitTask(timer.stopTimer())), textOf(std::nullopt));
        QVERIFY(isIdle(timer.state()));
        QVERIFY(account_->storedLogOf(QStringLiteral("other")).isEmpty());
        QCOMPARE(account_->analytics.sink->calls, QStringList { "time_track_timer_started()" });
        QCOMPARE(account_->keysOf(), QStringList());
    }

    // With no pause behind it, a chosen start moves the start of the record and no active duration
    // is set. After a resume at 10:40 with 20 min done, a chosen start of 10:45 shortens just the
    // last stretch: 15 min are added and the record still starts at 10:00. An end of 10:30 lies
    // before that stretch, so it is raised to 10:40 and the stretch adds nothing. The 999 ms row
    // expects an empty text, meaning no record.
    void theSittingRecordOfARunningTimer_data()
    {
        QTest::addColumn<bool>("resumed");
        QTest::addColumn<QDateTime>("start"); // invalid: the stretch's own start
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("expected");
        const auto record = [](const QDateTime &from,
                                const QDateTime &to,
                                std::optional<std::chrono::milliseconds> active) {
            return WorkLogRecord { QStringLiteral("x"), from, to, active }.toString();
        };
        QTest::newRow("never paused") << false << QDateTime() << timerDay(11, 0)
                                      << record(timerDay(10, 0), timerDay(11, 0), {});
        QTest::newRow("never paused, start chosen")
            << false << timerDay(10, 30) << timerDay(11, 0)
            << record(timerDay(10, 30), timerDay(11, 0), {});
        QTest::newRow("never paused, under a second")
            << false << QDateTime() << timerDay(10, 0, 0, 999) << QString();
        QTest::newRow("resumed, start chosen")
            << true << timerDay(10, 45) << timerDay(11, 0)
            << record(timerDay(10, 0), timerDay(11, 0), 20min + 15min);
        QTest::newRow("resumed, end before the stretch")
            << true << QDateTime() << timerDay(10, 30)
            << record(timerDay(10, 0), timerDay(10, 40), 20min);
    }

    void theSittingRecordOfARunningTimer()
    {
        QFETCH(bool, resumed);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, expected);
        RunningTimerRunning running { kKit, timerDay(10, 0), std::nullopt, 0ms, std::nullopt };
        if (resumed) {
            running.resumedAt = timerDay(10, 40);
            running.workedBefore = 20min;
            running.sessionId = QStringLiteral("x");
        }
        // The last argument is the id for the record. It equals the session id of the resumed
        // rows, so the expected records can share the id x.
        const auto record = sittingRecord(running,
            end,
            start.isValid() ? std::optional(start) : std::nullopt,
            QStringLiteral("x"));
        QCOMPARE(record ? record->toString() : QString(), expected);
    }

    // 500 ids hold 5000 letters, so a generator that uses both cases has practically no chance of
    // missing one. An id that differs from its own upper-case form contains a lower-case letter,
    // and the other way round.
    void newRecordIdsAreTenAsciiLetters()
    {
        bool sawLower = false;
        bool sawUpper = false;
        for (int i = 0; i < 500; ++i) {
            const QString id = newWorkLogRecordId();
            QVERIFY2(kRecordId.match(id).hasMatch(), qPrintable(id));
            sawLower = sawLower || id != id.toUpper();
            sawUpper = sawUpper || id != id.toLower();
        }
        QVERIFY(sawLower && sawUpper);
    }

    // The start at 10:05 must not touch the sitting that began at 10:00. After the pause a start
    // does take over, with no earlier work and no session id, so the new sitting cannot overwrite
    // the paused one's record.
    void startIsIgnoredWhileRunningAndReplacesAPause()
    {
        RunningTimerCubit &timer = account_->makeTimer();
        timer.startTimer(kKit);
        account_->clock->set(timerDay(10, 5));
        timer.startTimer(QStringLiteral("other"));
        QCOMPARE(projectIdOf(timer.state()), std::optional(kKit));
        QCOMPARE(startedAtOf(timer.state()), std::optional(timerDay(10, 0)));

        test::awaitTask(timer.pauseTimer());
        account_->clock->set(timerDay(10, 6));
        timer.startTimer(QStringLiteral("other"));
        QCOMPARE(toString(timer.state()),
            toString(RunningTimerRunning {
                QStringLiteral("other"), timerDay(10, 6), std::nullopt, 0ms, std::nullopt }));
        QCOMPARE(account_->storedLogOf(kKit).size(), qsizetype(1)); // the pause's record stays
        // Two events for three calls: the ignored start sends none.
        QCOMPARE(int(account_->analytics.sink->calls.count("time_track_timer_started()")), 2);
    }

    void aResumeMoreThanTwelveHoursAfterThePauseStartsANewSitting_data()
    {
        QTest::addColumn<qint64>("pauseMs");
        QTest::addColumn<bool>("sameSitting");
        QTest::newRow("exactly 12 h") << qint64(12 * 3'600'000) << true;
        QTest::newRow("12 h and 1 ms") << qint64(12 * 3'600'000 + 1) << false;
    }

    // The limit on a pause is the same as at a restore. From a pause at 10:10, a resume at 22:10
    // continues the sitting with its 10 minutes and its session id. One millisecond later the old
    // start, work and session id are dropped and a new sitting begins at the moment of the resume.
    void aResumeMoreThanTwelveHoursAfterThePauseStartsANewSitting()
    {
        QFETCH(qint64, pauseMs);
        QFETCH(bool, sameSitting);
        RunningTimerCubit &timer = account_->makeTimer();
        timer.startTimer(kKit);
        account_->clock->set(timerDay(10, 10));
        test::awaitTask(timer.pauseTimer());
        const QDateTime resumed = timerDay(10, 10).addMSecs(pauseMs);
        account_->clock->set(resumed);
        timer.resumeTimer();

        const auto &running = std::get<RunningTimerRunning>(timer.state());
        if (sameSitting) {
            QCOMPARE(running.startedAt, timerDay(10, 0));
            QCOMPARE(running.resumedAt, std::optional(resumed));
            QCOMPARE(running.workedBefore, 10min);
            QVERIFY(running.sessionId);
        } else {
            QCOMPARE(toString(running),
                toString(RunningTimerRunning { kKit, resumed, std::nullopt, 0ms, std::nullopt }));
        }
    }

    // Discards after 20 minutes and takes it back 5 minutes later. The timer returns paused at
    // 10:20, the moment of the discard, so those 5 minutes are not counted. Its record is written
    // as well, although no pause had saved one before.
    void undoOfADiscardBringsBackThePausedTimerWithItsRecord()
    {
        RunningTimerCubit &timer = account_->makeTimer();
        timer.startTimer(kKit);
        account_->clock->set(timerDay(10, 20));
        const auto discarded = test::awaitTask(timer.discardTimer());
        QVERIFY(discarded);
        QVERIFY(isIdle(timer.state()));
        QVERIFY(account_->storedLogOf(kKit).isEmpty());
        QCOMPARE(account_->keysOf(), QStringList());

        account_->clock->set(timerDay(10, 25));
        test::awaitTask(timer.undoDiscard(*discarded));

        // value(0) gives a default record if the log is empty, so a missing record fails the
        // comparison instead of indexing past the end.
        const WorkLogRecord record = account_->storedLogOf(kKit).value(0);
        QCOMPARE(textOf(record),
            textOf(WorkLogRecord { record.recordId, timerDay(10, 0), timerDay(10, 20), {} }));
        QCOMPARE(toString(timer.state()),
            toString(RunningTimerPaused {
                kKit, timerDay(10, 0), timerDay(10, 20), 20min, record.recordId }));
        // One key more than storeKeys() writes for a pause, since the session id is stored too.
        QCOMPARE(account_->keysOf().size(), qsizetype(5));
    }

    // undoStop() gets the state before the stop, the record saved at the last pause and the record
    // the stop wrote, so the first two have to be copied before stopTimer() is called. Undoing
    // would replace the timer that has started since, so neither that timer nor the stopped
    // sitting's record may change.
    void undoOfAStopDoesNothingOnceAnotherTimerStarted()
    {
        RunningTimerCubit &timer = account_->makeTimer();
        timer.startTimer(kKit);
        account_->clock->set(timerDay(10, 10));
        test::awaitTask(timer.pauseTimer());
        account_->clock->set(timerDay(10, 15));
        timer.resumeTimer();
        const RunningTimerState before = timer.state();
        const std::optional<WorkLogRecord> savedBefore = timer.savedSession();
        QVERIFY(savedBefore);
        account_->clock->set(timerDay(10, 30));
        const auto stopped = test::awaitTask(timer.stopTimer());
        timer.startTimer(QStringLiteral("other"));
        const RunningTimerState other = timer.state();

        test::awaitTask(timer.undoStop(before, savedBefore, stopped));

        QCOMPARE(toString(timer.state()), toString(other));
        QCOMPARE(test::textsOf(account_->storedLogOf(kKit)), textOf(stopped));
    }

    void aFailedWritePutsTheTimerBack_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("pause") << "pause";
        QTest::newRow("stop") << "stop";
        QTest::newRow("discard") << "discard";
    }

    // The pause at 10:10 comes before updates are refused, so the sitting already has a record and
    // a session id. The operation must then throw and leave state and keys as they were before the
    // call. A second cubit over the same keys shows that a restart would find the same running
    // timer.
    void aFailedWritePutsTheTimerBack()
    {
        QFETCH(QString, operation);
        RunningTimerCubit &timer = account_->makeTimer();
        timer.startTimer(kKit);
        account_->clock->set(timerDay(10, 10));
        test::awaitTask(timer.pauseTimer());
        account_->clock->set(timerDay(10, 20));
        timer.resumeTimer();
        const RunningTimerState running = timer.state();
        const QStringList keys = account_->keysOf();
        refuseKitWrites(true);

        account_->clock->set(timerDay(10, 40));
        bool failed = false;
        try {
            if (operation == QLatin1String("pause"))
                test::awaitTask(timer.pauseTimer());
            else if (operation == QLatin1String("stop"))
                (void)test::awaitTask(timer.stopTimer());
            else
                (void)test::awaitTask(timer.discardTimer());
        } catch (const std::exception &) {
            failed = true;
        }

        QVERIFY(failed);
        QCOMPARE(toString(timer.state()), toString(running));
        QCOMPARE(account_->keysOf(), keys);
        RunningTimerCubit &restarted = account_->makeTimer();
        QCOMPARE(toString(restarted.state()), toString(running));

        // Once the store takes writes again, the whole sitting is kept.
        refuseKitWrites(false);
        account_->clock->set(timerDay(10, 50));
        const auto stopped = test::awaitTask(restarted.stopTimer());
        QVERIFY(stopped);
        // 10 min before the pause plus the 30 from 10:20 to 10:50. Had the failed call at 10:40
        // ended the stretch, the sum would be smaller.
        QCOMPARE(stopped->activeDuration, std::optional(40min));
        QCOMPARE(test::textsOf(account_->storedLogOf(kKit)), textOf(stopped));
    }

private:
    // Makes the database itself refuse updates of the table, so the error comes up through the
    // real repository. RAISE(ABORT) undoes the statement and reports an error. The calls must
    // alternate, beginning with true: SQLite rejects creating a trigger that exists and dropping
    // one that does not.
    void refuseKitWrites(bool refuse)
    {
        const QString sql = refuse
            ? QStringLiteral("CREATE TRIGGER refuse_kit_updates BEFORE UPDATE ON ps_data__projects "
                             "BEGIN SELECT RAISE(ABORT, 'updates refused'); END")
            : QStringLiteral("DROP TRIGGER refuse_kit_updates");
        test::awaitTask(account_->database.database()->execute(sql));
    }

    std::unique_ptr<test::TimerTestAccount> account_;
};

MOSALO_TEST(RunningTimerCubitTest)

#include "running_timer_cubit_test.moc"
