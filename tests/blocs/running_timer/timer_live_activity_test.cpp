// The live activity's side of its channel, with the switch on, against a host that records
// what it is sent and hands out the taps it keeps; and with the switch off, as on the desktop.
#include "blocs/running_timer/timer_live_activity.h"
#include "blocs/running_timer/timer_test_account.h"
#include "platform/channel_registry.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;
using namespace std::chrono_literals;
using test::timerDay;

namespace {

// The id under which the test account stores the kit named "Ocean", which is why the expected
// kitName below is that name.
const QString kActivityKit = QStringLiteral("kit");
const QString kChannel = QString::fromLatin1(TimerLiveActivity::kChannel);

// The host of the channel: records the calls and answers "takePendingActions" with the taps
// it was given, once.
struct FakeHost {
    explicit FakeHost(ChannelRegistry &registry)
    {
        // The handler captures this host and is not taken back when the host goes. Whatever can
        // call the channel, above all the activity, must therefore be gone before the host is.
        registry.setHostHandler(kChannel, [this](QString method, QVariant arguments) {
            return answer(std::move(method), std::move(arguments));
        });
    }

    // Both arguments are taken by value, so the coroutine's frame owns them however long the
    // caller waits.
    QCoro::Task<QVariant> answer(QString method, QVariant arguments)
    {
        calls << method;
        if (method == QLatin1String("show"))
            shown << arguments.toMap();
        if (method != QLatin1String("takePendingActions"))
            co_return QVariant();
        // The exchange leaves a null variant behind, so a second pass gets no taps and cannot
        // apply the same ones twice.
        co_return std::exchange(taps, QVariant());
    }

    QStringList calls;
    QList<QVariantMap> shown;
    QVariant taps; // a list of maps, or null
};

// startedAt says which sitting the tap was made for, apart from the moment of the tap itself. The
// moment is a QVariant so that a test can also send one that is not a number.
QVariantMap tap(const char *action, const QVariant &at, const QDateTime &startedAt)
{
    return { { QStringLiteral("action"), QString::fromLatin1(action) },
        { QStringLiteral("atMillis"), at },
        { QStringLiteral("startedAtMillis"), startedAt.toMSecsSinceEpoch() } };
}

QVariant millis(const QDateTime &at)
{
    return at.toMSecsSinceEpoch();
}

const TimerLiveActivityTexts kTexts { "Timer Running", "Paused", "Pause", "Resume", "Stop" };

} // namespace

class TimerLiveActivityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so every case begins at 10:00
    // with an idle timer and an empty call list. The activity is left out, because the tests
    // differ in when they create it and with what switch.
    void init()
    {
        account_ = std::make_unique<test::TimerTestAccount>();
        registry_ = std::make_unique<ChannelRegistry>();
        host_ = std::make_unique<FakeHost>(*registry_);
        timer_ = &account_->makeTimer();
    }
    // Tears down users before what they use: the activity holds on to the timer, the repository
    // and the registry, and the host is called through the registry. timer_ only borrows from
    // account_, so it is cleared before its owner goes.
    void cleanup()
    {
        activity_.reset();
        host_.reset();
        registry_.reset();
        timer_ = nullptr;
        account_.reset();
    }

    void withTheSwitchOffNothingIsRegisteredSentOrFollowed()
    {
        // The last two constructor arguments are left at their defaults, so the switch takes the
        // platform's value, which the next check expects to be off.
        activity_
            = std::make_unique<TimerLiveActivity>(*timer_, *account_->repository, registry_.get());
        QVERIFY(!TimerLiveActivity::kSupportedOnThisPlatform);
        QVERIFY(!activity_->isSupported());
        timer_->startTimer(kActivityKit);
        account_->clock->set(timerDay(10, 5));
        test::awaitTask(timer_->pauseTimer());
        activity_->applicationResumed();
        // Turns the event loop for a moment, so that a call queued by the steps above would be
        // recorded before the list is checked for being empty.
        QTest::qWait(20);

        QCOMPARE(host_->calls, QStringList());
        // The registry throws this when the app side has no handler for the channel, which shows
        // that none was registered.
        QVERIFY_THROWS_EXCEPTION(ChannelNotImplemented,
            test::awaitTask(registry_->invokeApp(kChannel, QStringLiteral("actionsPending"), {})));
    }

    void mirrorsTheTimerSendingOnlyWhatChanged()
    {
        // The timer is still idle here, so the first pass takes the taps and then ends whatever
        // activity an earlier run might have left on show.
        start();
        QCOMPARE(host_->calls, (QStringList { "takePendingActions", "end" }));

        timer_->startTimer(kActivityKit);
        QCOMPARE(host_->shown.size(), qsizetype(1));
        // The whole map is compared, so an added or missing key fails too. Nothing has been paused
        // yet, hence countingFromMillis equals startedAtMillis, and pausedAtMillis is present but
        // null.
        const QVariantMap running {
            { "kitName", "Ocean" },
            { "label", "Timer Running" },
            { "pausedLabel", "Paused" },
            { "pauseLabel", "Pause" },
            { "resumeLabel", "Resume" },
            { "stopLabel", "Stop" },
            { "startedAtMillis", millis(timerDay(10, 0)) },
            { "countingFromMillis", millis(timerDay(10, 0)) },
            { "pausedAtMillis", QVariant() },
        };
        QCOMPARE(host_->shown.last(), running);

        // A kit list that changes nothing shown sends nothing; a new name is sent.
        Project other = *account_->repository->projectByDocumentId(QStringLiteral("other"));
        other.edit().projectName = QStringLiteral("Forest by night");
        test::awaitTask(account_->repository->modifyProjectData(other));
        QTest::qWait(300); // the store's own publication of the write comes too
        QCOMPARE(host_->shown.size(), qsizetype(1));
        Project kit = *account_->repository->projectByDocumentId(kActivityKit);
        kit.edit().projectName = QStringLiteral("Ocean at dusk");
        test::awaitTask(account_->repository->modifyProjectData(kit));
        // The new name arrives through the repository's publication, so the check has to poll
        // while the event loop runs.
        QTRY_COMPARE(
            host_->shown.last().value("kitName").toString(), QStringLiteral("Ocean at dusk"));
        QTest::qWait(300);

        account_->clock->set(timerDay(10, 20));
        test::awaitTask(timer_->pauseTimer());
        // Pausing at 10:20 sets the pause instant but leaves the counting origin at 10:00, which
        // gives 20 minutes of counted time.
        QCOMPARE(host_->shown.last().value("pausedAtMillis"), millis(timerDay(10, 20)));
        QCOMPARE(host_->shown.last().value("countingFromMillis"), millis(timerDay(10, 0)));

        (void)test::awaitTask(timer_->stopTimer());
        QCOMPARE(host_->calls.last(), QStringLiteral("end"));
        const qsizetype calls = host_->calls.size();
        other.edit().projectName = QStringLiteral("Forest at dawn");
        test::awaitTask(account_->repository->modifyProjectData(other));
        QCOMPARE(host_->calls.size(), calls); // idle: nothing more to end
    }

    // The timer runs before the activity exists, so the activity's first look finds a running
    // timer whose kit the repository does not hold. It has no name to show, yet the timer is not
    // idle, so neither "show" nor "end" may be sent.
    void aTimerWhoseKitIsMissingIsNeitherShownNorEnded()
    {
        timer_->startTimer(QStringLiteral("gone"));
        start();
        QCOMPARE(host_->calls, QStringList { "takePendingActions" });
    }

    void tapsMadeWhileAwayAreAppliedInOrderBeforeAnythingIsShown_data()
    {
        QTest::addColumn<QDateTime>("resumedAt");
        QTest::addColumn<bool>("sameSitting");
        // The limit counts from the pause at 10:30 and so falls at 22:30. A resume at 11:00 is
        // well inside it, and one at 22:31 is a minute past it.
        QTest::newRow("resumed within 12 h") << timerDay(11, 0) << true;
        QTest::newRow("resumed after 12 h") << timerDay(22, 31) << false;
    }

    void tapsMadeWhileAwayAreAppliedInOrderBeforeAnythingIsShown()
    {
        QFETCH(QDateTime, resumedAt);
        QFETCH(bool, sameSitting);
        timer_->startTimer(kActivityKit);
        // The stop comes at 11:30 in the first row and at 23:01 in the second. The clock is then
        // set to 23:30, later than both, so a result that used the current time instead of the
        // tap's would show.
        const QDateTime stoppedAt = resumedAt.addSecs(30 * 60);
        account_->clock->set(timerDay(23, 30));
        // Five taps, of which two must be skipped without holding up the rest: the pause whose
        // instant is text and the unknown action "wave". The taps are in place before the activity
        // is created, so its first pass finds them.
        host_->taps = QVariantList {
            tap("pause", millis(timerDay(10, 30)), timerDay(10, 0)),
            tap("pause", QStringLiteral("soon"), timerDay(10, 0)), // no integer instant
            tap("resume", millis(resumedAt), timerDay(10, 0)),
            tap("wave", millis(resumedAt), timerDay(10, 0)),
            tap("stop", millis(stoppedAt), timerDay(10, 0)),
        };
        QList<WorkLogRecord> told;
        QStringList toldKits;

        activity_ = std::make_unique<TimerLiveActivity>(
            *timer_,
            *account_->repository,
            registry_.get(),
            [&told, &toldKits](const WorkLogRecord &record, const QString &kit) {
                told << record;
                toldKits << kit;
            },
            true);
        activity_->setTexts(kTexts);
        QTRY_VERIFY(activity_->isReady());

        // Read back from the database by a separate repository, so this checks what was saved and
        // not just what is in memory.
        const QList<WorkLogRecord> log = account_->storedLogOf(kActivityKit);
        QCOMPARE(log.size(), qsizetype(1));
        if (sameSitting) {
            QVERIFY(isIdle(timer_->state()));
            // From 10:00 to 11:30 is 90 minutes, less the pause from 10:30 to 11:00, which leaves
            // the 60 minutes expected. The record id is copied from the result because the test
            // cannot know it beforehand.
            QCOMPARE(log.first().toString(),
                (WorkLogRecord { log.first().recordId, timerDay(10, 0), stoppedAt, 60min })
                    .toString());
            QCOMPARE(toldKits, QStringList { "Ocean" });
            QCOMPARE(told.first().toString(), log.first().toString());
            QCOMPARE(host_->calls, (QStringList { "takePendingActions", "end" }));
        } else {
            // The resume began a new sitting; the stop was tapped for the old one.
            QCOMPARE(toString(timer_->state()),
                toString(RunningTimerRunning {
                    kActivityKit, resumedAt, std::nullopt, 0ms, std::nullopt }));
            // The old sitting was logged as 10:00 to 10:30, ending at its pause. The stop still
            // names the 10:00 start, which no longer matches the sitting begun at 22:31, so it is
            // not applied and nobody is told of a stop.
            QCOMPARE(log.first().toString(),
                (WorkLogRecord { log.first().recordId, timerDay(10, 0), timerDay(10, 30), {} })
                    .toString());
            QVERIFY(told.isEmpty());
            QCOMPARE(host_->calls, (QStringList { "takePendingActions", "show" }));
        }
    }

    void theHostAnnouncingTapsStartsAPass()
    {
        start();
        timer_->startTimer(kActivityKit);
        host_->taps = QVariantList { tap("pause", millis(timerDay(10, 15)), timerDay(10, 0)) };
        // The clock stands at 10:40 while the tap was made at 10:15; the paused state must carry
        // the tap's time.
        account_->clock->set(timerDay(10, 40));

        test::awaitTask(registry_->invokeApp(kChannel, QStringLiteral("actionsPending"), {}));

        QTRY_VERIFY(std::holds_alternative<RunningTimerPaused>(timer_->state()));
        QCOMPARE(std::get<RunningTimerPaused>(timer_->state()).pausedAt, timerDay(10, 15));
        // One request came from the first pass in start() and one from the announcement.
        QCOMPARE(host_->calls.count(QStringLiteral("takePendingActions")), qsizetype(2));
    }

    void closingEndsWhatIsShownAndTakesNoMoreCalls()
    {
        start();
        timer_->startTimer(kActivityKit);
        activity_->close();
        QCOMPARE(host_->calls.last(), QStringLiteral("end"));
        QVERIFY_THROWS_EXCEPTION(ChannelNotImplemented,
            test::awaitTask(registry_->invokeApp(kChannel, QStringLiteral("actionsPending"), {})));
        account_->clock->set(timerDay(10, 5));
        test::awaitTask(timer_->pauseTimer());
        // A pause after closing would otherwise have sent another "show", which would now be the
        // last call.
        QCOMPARE(host_->calls.last(), QStringLiteral("end"));
    }

private:
    // Creates the activity with the switch on and waits until it is ready, that is, until its
    // first pass over the taps and the timer is done. Tests that need a timer already running must
    // start it before calling this.
    void start()
    {
        activity_ = std::make_unique<TimerLiveActivity>(*timer_,
            *account_->repository,
            registry_.get(),
            TimerLiveActivity::TellStopped(),
            true);
        activity_->setTexts(kTexts);
        QTRY_VERIFY(activity_->isReady());
    }

    // Declared so that members destroyed in reverse order also go users first, matching cleanup().
    std::unique_ptr<test::TimerTestAccount> account_;
    std::unique_ptr<ChannelRegistry> registry_;
    std::unique_ptr<FakeHost> host_;
    RunningTimerCubit *timer_ = nullptr;
    std::unique_ptr<TimerLiveActivity> activity_;
};

MOSALO_TEST(TimerLiveActivityTest)

#include "timer_live_activity_test.moc"
