/*
 * Drives the update cubit through whole runs against a scripted host, with timers that the test
 * moves by hand. start() asks the host for its status; if an updater is installed, the first check
 * follows after 20 seconds and others periodically, and a found release is downloaded until it is
 * ready to restart. The tests queue the host's answers before the step that uses them, then
 * compare the published states, the host's calls and the analytics events.
 */
#include "desktop/update/desktop_update_cubit.h"
#include "desktop/update/desktop_updater.h"
#include "platform/channel_registry.h"
#include "scripted_updater_host.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/metatypes.h"
#include "support/recording_analytics_sink.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "utils/timer_source.h"

#include <QTest>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;
using test::awaitTask;
using Answer = test::ScriptedUpdaterHost::Answer;
using S = DesktopUpdateState;
using Level = test::LogCapture::Level;

// Needed so that the data tables can carry both types through addColumn and QFETCH. The macro must
// stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(std::optional<mosalo::test::ScriptedUpdaterHost::Answer>)
Q_DECLARE_METATYPE(mosalo::DesktopUpdateState)

namespace {
// A cubit over a scripted host, real analytics into a recording sink, and timers that move
// only when the test says.
struct Machine {
    // Connected before any test calls start(), so published holds each state change from the first
    // on.
    Machine()
    {
        setAppClock(clock);
        QObject::connect(&cubit, &DesktopUpdateCubit::stateChanged, &cubit, [this] {
            published << cubit.state();
        });
    }
    ~Machine()
    {
        // The body runs while every member is still alive, so the cubit closes before the parts it
        // uses go. Putting the app clock back to null keeps this clock out of the next test.
        cubit.close();
        setAppClock(nullptr);
    }

    // The update events the analytics sink received, in order.
    [[nodiscard]] QStringList events() const
    {
        return sink->calls.filter(QStringLiteral("desktop_update_"));
    }
    void start() { awaitTask(cubit.start()); }

    // Members are built from top to bottom, and later ones take earlier ones: the timers the
    // clock, the host and updater the channels, the cubit the updater, analytics and timers. Keep
    // that order.
    std::shared_ptr<ManualClock> clock
        = std::make_shared<ManualClock>(QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC));
    ManualTimerSource timers { clock.get() };
    ChannelRegistry channels;
    test::ScriptedUpdaterHost host { channels };
    DesktopUpdater updater { QStringLiteral("http://127.0.0.1:1/appcast.xml"), &channels };
    std::shared_ptr<test::RecordingAnalyticsSink> sink
        = std::make_shared<test::RecordingAnalyticsSink>();
    AnalyticsManager analytics { sink,
        std::make_unique<AnalyticsCollectorClient>(
            test::quietCollectorSettings(), test::offlineCollectorSources()) };
    std::optional<QString> uid;
    // The account is read through the lambda at the time of use, so a test may set uid after the
    // machine is built.
    DesktopUpdateCubit cubit { updater, analytics, [this] { return uid; }, timers };
    QList<DesktopUpdateState> published;
};
} // namespace

// Answers are used up in order per method. A check or download with nothing scripted gets a plain
// success: the check finds nothing new, the download completes, which is why some tests script
// just the check.
class DesktopUpdateCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void staysUnavailableWithoutAnInstalledUpdater_data()
    {
        // An empty status means the host's handler is removed altogether; an empty logged means
        // the log isn't looked at.
        QTest::addColumn<std::optional<Answer>>("status");
        QTest::addColumn<QString>("logged");
        QTest::newRow("not installed")
            << std::optional(Answer { QVariantMap { { "installed", false } }, {}, {}, false })
            << QString();
        QTest::newRow("no answer") << std::optional(Answer {}) << QString();
        QTest::newRow("status error") << std::optional(Answer::failing("Updater broke"))
                                      << "Desktop updater status failed: status: Updater broke";
        QTest::newRow("no host handler")
            << std::optional<Answer>()
            << "Desktop updater status failed: No implementation found for method status";
    }
    void staysUnavailableWithoutAnInstalledUpdater()
    {
        QFETCH(std::optional<Answer>, status);
        QFETCH(QString, logged);
        test::LogCapture log;
        Machine machine;
        if (status)
            machine.host.script("status", *status);
        else
            machine.channels.removeHostHandler(kUpdaterChannel);

        machine.start();
        // Past the first check's 20 seconds and a further half hour, then a check by hand: none of
        // them may reach the host.
        machine.timers.advance(20s);
        machine.timers.advance(30min);
        awaitTask(machine.cubit.checkNow());

        QCOMPARE(machine.cubit.state(), S::unavailable());
        // Unavailable is also the state before start(), so nothing is published.
        QVERIFY(machine.published.isEmpty());
        QCOMPARE(machine.host.count("check"), 0);
        QCOMPARE(machine.timers.activeCount(), 0);
        if (!logged.isEmpty())
            QCOMPARE(log.count(Level::error, logged), 1);
    }

    void timedCheckFailureIsRetriedOnceThenReported()
    {
        test::LogCapture log;
        Machine machine;
        machine.host.script("check", Answer::failing("Feed unreadable"));
        machine.host.script("check", Answer::failing("Feed unreadable"));
        machine.start();

        machine.timers.advance(20s);
        QCOMPARE(machine.published, (QList { S::upToDate(), S::checking(), S::failed("check") }));
        // The first failure is logged as a warning but not sent to analytics; the event waits for
        // the outcome of the retry.
        QVERIFY(machine.events().isEmpty());
        QCOMPARE(
            log.count(Level::warning, "Desktop update check failed: check Feed unreadable"), 1);

        // 59 seconds and then one more: the retry comes exactly a minute after the failure.
        machine.timers.advance(59s);
        QCOMPARE(machine.host.count("check"), 1);
        machine.timers.advance(1s);
        QCOMPARE(machine.host.count("check"), 2);
        QCOMPARE(machine.published.mid(3), (QList { S::checking(), S::failed("check") }));
        // The second failure in a row is the one reported, with the host's text in lower case.
        QCOMPARE(machine.events(),
            QStringList { "desktop_update_failed(stage=check,error=check: feed unreadable)" });

        // Only the periodic check is left.
        QCOMPARE(machine.timers.activeCount(), 1);
        machine.timers.advance(2min);
        QCOMPARE(machine.host.count("check"), 2);
    }

    void retriedCheckThatSucceedsIsUpToDate()
    {
        Machine machine;
        machine.host.script("check", Answer::failing("Feed unreadable"));
        machine.start();
        // 20 seconds to the first check plus 60 to the retry, in one step. The retry has no
        // scripted answer and so succeeds.
        machine.timers.advance(80s);
        QCOMPARE(machine.host.count("check"), 2);
        QCOMPARE(machine.cubit.state(), S::upToDate());
        QVERIFY(machine.events().isEmpty());
    }

    void foundUpdateIsDownloadedWithProgressThenReady()
    {
        Machine machine;
        machine.uid = "u1";
        machine.host.script("check", Answer::found("2.0.0"));
        // The numbers are the progress reports, and the final true holds the answer back until
        // release().
        machine.host.script("download", Answer { {}, {}, { 10, 10, 55 }, true });
        machine.start();

        machine.timers.advance(20s);
        // A download starts at 0, and the repeated 10 is published once.
        QCOMPARE(machine.published,
            (QList { S::upToDate(),
                S::checking(),
                S::downloading("2.0.0", 0),
                S::downloading("2.0.0", 10),
                S::downloading("2.0.0", 55) }));
        // Neither a check by hand nor a periodic one may start while the download runs.
        awaitTask(machine.cubit.checkNow());
        machine.timers.advance(30min);
        QCOMPARE(machine.host.count("check"), 1);

        machine.host.release();
        QTRY_COMPARE(machine.cubit.state(), S::readyToRestart("2.0.0"));
        QCOMPARE(machine.published.size(), 6);
        QCOMPARE(machine.events(),
            (QStringList { "desktop_update_found(version=2.0.0)",
                "desktop_update_downloaded(version=2.0.0)" }));
        QCOMPARE(machine.host.arguments.last().toMap().value("headers").toMap(),
            (QVariantMap { { "X-Mosalo-Uid", "u1" } }));

        awaitTask(machine.cubit.checkNow());
        machine.timers.advance(30min);
        QCOMPARE(machine.host.count("check"), 1);
        QCOMPARE(machine.cubit.state(), S::readyToRestart("2.0.0"));
    }

    void downloadFailureIsReportedAtOnce()
    {
        Machine machine;
        machine.host.script("check", Answer::found("2.0.0"));
        machine.host.script("download", Answer::failing("Disk full"));
        machine.start();

        machine.timers.advance(20s);
        QCOMPARE(machine.cubit.state(), S::failed("download"));
        QCOMPARE(machine.events(),
            (QStringList { "desktop_update_found(version=2.0.0)",
                "desktop_update_failed(stage=download,error=download: disk full)" }));
        // The one timer left is periodic; a failed download, unlike a failed check, has no retry,
        // so the two minutes bring no new check.
        QCOMPARE(machine.timers.activeCount(), 1);
        machine.timers.advance(2min);
        QCOMPARE(machine.host.count("check"), 1);
    }

    // Asks for a restart before start(), when up to date, while downloading and after a failure;
    // none may reach the host or leave an event.
    void restartOnlyFromReadyToRestart()
    {
        Machine machine;
        awaitTask(machine.cubit.restartToUpdate(false));
        machine.start();
        awaitTask(machine.cubit.restartToUpdate(false));
        machine.host.script("check", Answer::found("2.0.0"));
        machine.host.script("download", Answer { {}, "Disk full", {}, true });
        // Not awaited here: the download is held back, so the task can't finish before release().
        // The call still gets as far as downloading before it returns.
        auto checking = machine.cubit.checkNow();
        QCOMPARE(machine.cubit.state(), S::downloading("2.0.0", 0));
        awaitTask(machine.cubit.restartToUpdate(true));
        machine.host.release();
        awaitTask(std::move(checking));
        QCOMPARE(machine.cubit.state(), S::failed("download"));
        awaitTask(machine.cubit.restartToUpdate(true));

        QCOMPARE(machine.host.count("restart"), 0);
        QVERIFY(machine.events().filter("desktop_update_restart").isEmpty());
    }

    void restartRecordsTheEventBeforeAskingTheHost_data()
    {
        QTest::addColumn<std::optional<QString>>("hostError");
        QTest::addColumn<DesktopUpdateState>("state");
        QTest::addColumn<QString>("failedEvent");
        QTest::newRow("host restarts")
            << std::optional<QString>() << S::readyToRestart("2.0.0") << QString();
        QTest::newRow("host refuses")
            << std::optional<QString>("No downloaded release") << S::failed("restart")
            << "desktop_update_failed(stage=restart,error=restart: no downloaded release)";
    }
    void restartRecordsTheEventBeforeAskingTheHost()
    {
        QFETCH(std::optional<QString>, hostError);
        QFETCH(DesktopUpdateState, state);
        QFETCH(QString, failedEvent);
        test::LogCapture log;
        Machine machine;
        machine.host.script("check", Answer::found("2.0.0"));
        machine.start();
        awaitTask(machine.cubit.checkNow());
        QCOMPARE(machine.cubit.state(), S::readyToRestart("2.0.0"));
        if (hostError)
            machine.host.script("restart", Answer::failing(*hostError));
        QStringList eventsAtRestart;
        // Copies the events at the moment the host is asked. Comparing them afterwards would not
        // show which came first.
        machine.host.onCall = [&](const QString &method) {
            if (method == "restart")
                eventsAtRestart = machine.events();
        };

        awaitTask(machine.cubit.restartToUpdate(true));

        QCOMPARE(machine.host.count("restart"), 1);
        QCOMPARE(eventsAtRestart.last(),
            QStringLiteral("desktop_update_restart(version=2.0.0,forced=true)"));
        QCOMPARE(machine.cubit.state(), state);
        // Found, downloaded and restart make 3; a refusal adds the failed event as the fourth.
        QCOMPARE(machine.events().size(), failedEvent.isEmpty() ? 3 : 4);
        if (!failedEvent.isEmpty()) {
            QCOMPARE(machine.events().last(), failedEvent);
            QCOMPARE(log.count(Level::error,
                         "Desktop update restart failed: restart: No downloaded release"),
                1);
        }
    }

    // The dialog's "Restart now" and the sidebar's item pressed together: the host's first
    // restart is already under way, so a second would be refused and reported as a failure.
    void secondRestartDuringTheFlushIsDropped()
    {
        Machine machine;
        machine.host.script("check", Answer::found("2.0.0"));
        machine.start();
        awaitTask(machine.cubit.checkNow());
        // Only the first answer should be used. The queued refusal would turn a second call into a
        // failed state.
        machine.host.script("restart", Answer {});
        machine.host.script("restart", Answer::failing("No downloaded release"));

        auto first = machine.cubit.restartToUpdate(true);
        // The first call has paused before asking the host; the second one falls into that gap.
        QVERIFY(!first.isReady());
        QCOMPARE(machine.host.count("restart"), 0);
        auto second = machine.cubit.restartToUpdate(false);
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        // And a third once the host has begun restarting.
        awaitTask(machine.cubit.restartToUpdate(false));

        QCOMPARE(machine.host.count("restart"), 1);
        QCOMPARE(machine.cubit.state(), S::readyToRestart("2.0.0"));
        QCOMPARE(machine.events().filter("desktop_update_restart"),
            QStringList { "desktop_update_restart(version=2.0.0,forced=true)" });
        QVERIFY(machine.events().filter("desktop_update_failed").isEmpty());
    }

    void nothingChangesAfterClose()
    {
        Machine machine;
        // The second argument holds the answer back, so the check is still open when the cubit
        // closes.
        machine.host.script("check", Answer::found("2.0.0", true));
        machine.start();
        machine.timers.advance(20s);
        QCOMPARE(machine.cubit.state(), S::checking());

        machine.cubit.close();
        QCOMPARE(machine.timers.activeCount(), 0);
        const int published = machine.published.size();
        machine.host.release();
        QTest::qWait(0);
        machine.timers.advance(2h);

        QCOMPARE(machine.published.size(), published);
        // No download in the list, though the late answer names a new release.
        QCOMPARE(machine.host.calls, (QStringList { "status", "check" }));
        QVERIFY(machine.events().isEmpty());
    }
};

MOSALO_TEST(DesktopUpdateCubitTest)
#include "desktop_update_cubit_test.moc"
