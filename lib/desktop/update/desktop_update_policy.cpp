#include "desktop_update_policy.h"

#include "utils/timer_source.h"

namespace mosalo {

// Placeholder until the policy lands.
QString desktopUpdatePolicyUrl()
{
    return {};
}

DesktopUpdatePolicyClient::DesktopUpdatePolicyClient(
    QNetworkAccessManager *network, const QString &policyUrl)
    : network_(network)
    , policyUrl_(policyUrl)
{
}

QCoro::Task<std::optional<DesktopUpdateUrgency>> DesktopUpdatePolicyClient::fetch(
    QString, std::optional<QString>, QString)
{
    co_return std::nullopt;
}

DesktopUpdatePolicyCubit::DesktopUpdatePolicyCubit(DesktopUpdatePolicyClient &client,
    MosaSharedPreferences &preferences,
    Sources sources,
    TimerSource &timers,
    QObject *parent)
    : StateHolder(DesktopUpdateUrgency::none, parent)
    , client_(client)
    , preferences_(preferences)
    , sources_(std::move(sources))
    , timers_(timers)
{
}

DesktopUpdatePolicyCubit::~DesktopUpdatePolicyCubit() = default;

QCoro::Task<> DesktopUpdatePolicyCubit::start()
{
    co_return;
}

QCoro::Task<> DesktopUpdatePolicyCubit::refresh()
{
    co_return;
}

void DesktopUpdatePolicyCubit::close()
{
    StateHolder::close();
}

} // namespace mosalo
