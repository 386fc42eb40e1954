/*
 * Keeps the desktop program's update state and moves it from checking through downloading to ready
 * for restart, or to failed. start() must find an installed updater first: until then the state is
 * unavailable and check() refuses to run. After that a first timer, a periodic timer and
 * checkNow() all lead into check(), where busy_ lets one run at a time. Each coroutine may outlive
 * the cubit while it waits, so it asks its LifeGuard before touching members again.
 */
#include "desktop_update_cubit.h"

#include "desktop/update/desktop_updater.h"
#include "platform/channel_registry.h"
#include "repos/background_write.h"
#include "services/analytics_manager.h"
#include "utils/logger.h"
#include "utils/timer_source.h"

#include <QPointer>
#include <QScopeGuard>

#include <chrono>

namespace mosalo {

namespace {
constexpr std::chrono::seconds kFirstCheckDelay { 20 };
constexpr std::chrono::seconds kCheckPeriod { 1800 };
// The wait before the single retry of a timed check that failed.
constexpr std::chrono::seconds kRetryDelay { 60 };

// The error's code and message, leaving out either when absent, joined with ": ".
QString describe(const ChannelCallError &error)
{
    QStringList parts;
    if (!error.code().isEmpty())
        parts << error.code();
    const QString message = QString::fromUtf8(error.what());
    if (!message.isEmpty())
        parts << message;
    return parts.join(QStringLiteral(": "));
}
} // namespace

DesktopUpdateCubit::DesktopUpdateCubit(DesktopUpdater &updater,
    AnalyticsManager &analytics,
    std::function<std::optional<QString>()> userId,
    TimerSource &timers,
    QObject *parent)
    : StateHolder(DesktopUpdateState::unavailable(), parent)
    , updater_(updater)
    , analytics_(analytics)
    , userId_(std::move(userId))
    , timers_(timers)
{
}

DesktopUpdateCubit::~DesktopUpdateCubit() = default;

QCoro::Task<> DesktopUpdateCubit::start()
{
    LifeGuard guard(this);
    DesktopUpdaterStatus status;
    try {
        auto asking = updater_.status(userId_());
        status = co_await std::move(asking);
    } catch (const ChannelCallError &error) {
        logger().e(QStringLiteral("Desktop updater status failed: ") + describe(error));
        co_return;
    } catch (const ChannelNotImplemented &error) {
        // No host handler at all: the same as a host whose updater is not there.
        logger().e(
            QStringLiteral("Desktop updater status failed: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // With no installed updater the state stays unavailable and no timer is started, so the cubit
    // remains idle.
    if (!status.installed || !guard.alive())
        co_return;
    // Must come before any check, because check() returns at once while the state is unavailable.
    emitState(DesktopUpdateState::upToDate());
    // Each tick runs on by itself; a check that finds another running returns at once.
    const auto timedCheck = [this] {
        finishInBackground(check(true), QStringLiteral("A timed update check failed: "));
    };
    // Counted from here, checks fall due after 20 seconds and then after 30 minutes, 60 minutes
    // and so on.
    firstCheck_ = timers_.start(kFirstCheckDelay, false, timedCheck);
    periodic_ = timers_.start(kCheckPeriod, true, timedCheck);
}

// A check outside the timetable. A failure is reported to the analytics straight away and
// schedules no retry.
QCoro::Task<> DesktopUpdateCubit::checkNow()
{
    auto checking = check(false);
    co_await std::move(checking);
}

QCoro::Task<> DesktopUpdateCubit::check(bool timed)
{
    // A failed state is not in this list, so a later check can recover from it. A version ready to
    // restart is, because a new check would replace that state and take the restart away.
    if (busy_ || isClosed() || state().is<DesktopUpdateState::Unavailable>()
        || state().is<DesktopUpdateState::ReadyToRestart>())
        co_return;
    LifeGuard guard(this);
    // Set before the first wait, so a timer that fires while this check is suspended finds it.
    busy_ = true;
    // Cleared however the check ends, also when an unexpected error escapes.
    const auto clearBusy = qScopeGuard([self = QPointer(this)] {
        // The cubit may be destroyed while the check is suspended, and this still runs when the
        // coroutine's frame ends.
        if (self)
            self->busy_ = false;
    });
    QString stage = QStringLiteral("check");
    emitState(DesktopUpdateState::checking());
    try {
        auto checking = updater_.check(userId_());
        const std::optional<QString> version = co_await std::move(checking);
        if (!guard.alive())
            co_return;
        if (!version) {
            emitState(DesktopUpdateState::upToDate());
            co_return;
        }
        analytics_.desktopUpdateFound(*version);
        // Changed before the download begins, so the handler below names the right step and does
        // not treat a download failure as one to retry.
        stage = QStringLiteral("download");
        emitState(DesktopUpdateState::downloading(*version, 0));
        auto downloading = updater_.download(
            [this, guard, v = *version](int percent) {
                // Progress can arrive after the cubit is gone, so the callback carries its own
                // copies of the guard and the version.
                if (guard.alive())
                    emitState(DesktopUpdateState::downloading(v, percent));
            },
            userId_());
        co_await std::move(downloading);
        if (!guard.alive())
            co_return;
        analytics_.desktopUpdateDownloaded(*version);
        emitState(DesktopUpdateState::readyToRestart(*version));
    } catch (const ChannelCallError &error) {
        if (!guard.alive())
            co_return;
        logger().w(QStringLiteral("Desktop update %1 failed: %2 %3")
                       .arg(stage, error.code(), QString::fromUtf8(error.what())));
        // A timed check that fails before any download is tried again after 60 seconds without
        // being reported. The retry goes through checkNow(), so `timed` is then false: a second
        // failure is reported and the chain ends until the next periodic check.
        if (timed && stage == QLatin1String("check")) {
            retry_.reset();
            retry_ = timers_.start(kRetryDelay, false, [this] {
                finishInBackground(checkNow(), QStringLiteral("A retried update check failed: "));
            });
        } else {
            analytics_.desktopUpdateFailed(stage, describe(error));
        }
        emitState(DesktopUpdateState::failed(stage));
    }
}

QCoro::Task<> DesktopUpdateCubit::restartToUpdate(bool forced)
{
    const auto *ready = state().as<DesktopUpdateState::ReadyToRestart>();
    // A second call while the first waits for the analytics to leave would ask the host for a
    // restart it has already begun, and report a failure while the program is restarting.
    if (!ready || restarting_ || isClosed())
        co_return;
    restarting_ = true;
    // Copied because `ready` points into the state, which may be replaced during the waits below.
    const QString version = ready->version;
    LifeGuard guard(this);
    analytics_.desktopUpdateRestart(version, forced);
    // The restart ends this process, so the event just recorded is sent first.
    auto flushing = analytics_.flushCollector();
    co_await std::move(flushing);
    if (!guard.alive())
        co_return;
    try {
        auto restarting = updater_.restart(userId_());
        co_await std::move(restarting);
    } catch (const ChannelCallError &error) {
        if (!guard.alive())
            co_return;
        // Cleared only on failure. After a successful request it stays set, so the host is not
        // asked twice.
        restarting_ = false;
        logger().e(QStringLiteral("Desktop update restart failed: ") + describe(error));
        analytics_.desktopUpdateFailed(QStringLiteral("restart"), describe(error));
        emitState(DesktopUpdateState::failed(QStringLiteral("restart")));
    }
}

// Drops the timers before the base class closes, so no further tick starts a check on a closed
// cubit.
void DesktopUpdateCubit::close()
{
    firstCheck_.reset();
    periodic_.reset();
    retry_.reset();
    StateHolder::close();
}

} // namespace mosalo
