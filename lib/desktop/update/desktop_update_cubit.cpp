#include "desktop_update_cubit.h"

#include "utils/timer_source.h"

namespace mosalo {

// Placeholder until the state machine lands.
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
    co_return;
}

QCoro::Task<> DesktopUpdateCubit::checkNow()
{
    co_return;
}

QCoro::Task<> DesktopUpdateCubit::restartToUpdate(bool)
{
    co_return;
}

QCoro::Task<> DesktopUpdateCubit::check(bool)
{
    co_return;
}

void DesktopUpdateCubit::close()
{
    StateHolder::close();
}

} // namespace mosalo
