#pragma once

#include "blocs/state_holder.h"
#include "desktop/update/desktop_update_state.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace mosalo {

class AnalyticsManager;
class DesktopUpdater;
class TimerHandle;
class TimerSource;

// Decides when the program looks for an update, downloads it and restarts into it, and
// publishes one DesktopUpdateState. Made once per run and started at once; while the host's
// updater is missing it stays unavailable for the whole run. A timed check 20 s after start and
// every 30 minutes; a timed check that fails at the check stage is tried once more, untimed,
// 60 s later, without an analytics event. A check or download never overlaps another: a call
// that finds one running is dropped.
class DesktopUpdateCubit final : public StateHolder<DesktopUpdateState> {
    Q_OBJECT
public:
    // `userId` is asked afresh at every call to the host.
    DesktopUpdateCubit(DesktopUpdater &updater,
        AnalyticsManager &analytics,
        std::function<std::optional<QString>()> userId,
        TimerSource &timers,
        QObject *parent = nullptr);
    ~DesktopUpdateCubit() override;

    QCoro::Task<> start();
    // An untimed check; does nothing while busy, unavailable or ready to restart.
    QCoro::Task<> checkNow();
    // Installs the downloaded update by restarting; `forced` when the forced-update dialog
    // asked for it. Does nothing unless ready to restart; calls after the first are dropped.
    QCoro::Task<> restartToUpdate(bool forced);
    // Stops the timers and closes the holder.
    void close() override;

private:
    QCoro::Task<> check(bool timed);

    DesktopUpdater &updater_;
    AnalyticsManager &analytics_;
    std::function<std::optional<QString>()> userId_;
    TimerSource &timers_;
    std::unique_ptr<TimerHandle> firstCheck_;
    std::unique_ptr<TimerHandle> periodic_;
    std::unique_ptr<TimerHandle> retry_;
    bool busy_ = false;
    bool restarting_ = false;
};

} // namespace mosalo
