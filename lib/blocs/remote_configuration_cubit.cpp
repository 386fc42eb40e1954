/*
 * Publishes the locally available configuration first, then fetches and publishes again only if
 * the fetch activated something. Both states and the returned value come from the same mapping of
 * the client's strings, so they differ only when the client's values do. The defaults have to be
 * registered before the first mapping reads a key.
 */
#include "blocs/remote_configuration_cubit.h"

#include "services/remote_config_client.h"
#include "utils/logger.h"

#include <stdexcept>

namespace mosalo {

QHash<QString, QString> RemoteAppConfigurationData::defaults()
{
    return { { QStringLiteral("version_nudge_update"), QStringLiteral("1.0.0") },
        { QStringLiteral("version_force_update"), QStringLiteral("1.0.0") },
        { QStringLiteral("promotions_repo"), QString() },
        { QStringLiteral("current_promotion"), QString() },
        { QStringLiteral("photos_on_hetzner"), QStringLiteral("false") } };
}

RemoteAppConfigurationData RemoteAppConfigurationData::fromRemoteConfig(
    const RemoteConfigClient &config)
{
    RemoteAppConfigurationData data;
    data.currentPromotion
        = Promotion::fromRemoteConfig(config.getString(QStringLiteral("current_promotion")));
    data.promotions
        = Promotion::fromRemoteConfigArray(config.getString(QStringLiteral("promotions_repo")));
    data.versionNudgeUpdate = config.getString(QStringLiteral("version_nudge_update"));
    data.versionForceUpdate = config.getString(QStringLiteral("version_force_update"));
    return data;
}

RemoteConfigurationCubit::RemoteConfigurationCubit(RemoteConfigClient *config, QObject *parent)
    : StateHolder(RemoteAppConfigurationData {}, parent)
    , config_(config)
{
}

QCoro::Task<RemoteAppConfigurationData> RemoteConfigurationCubit::init()
{
    // Must exist before the await, because the cubit can be destroyed while the fetch is
    // suspended. It is asked before config_ afterwards, since config_ is itself a member of the
    // cubit.
    LifeGuard guard(this);
    config_->setConfigSettings(RemoteConfigSettings { 60'000, 3'600'000 });
    config_->setDefaults(RemoteAppConfigurationData::defaults());
    // Outside the try blocks, so malformed promotions here fail init() before a fetch is started.
    emitState(RemoteAppConfigurationData::fromRemoteConfig(*config_));
    bool changed = false;
    try {
        changed = co_await config_->fetchAndActivate();
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Failed to fetch remote config: %1").arg(error.what()));
    }
    // Closed or gone while fetching: nothing of the cubit may be touched any more.
    if (!guard.alive() || !config_)
        throw std::runtime_error("Remote configuration closed during the fetch");
    if (changed) {
        // If the fetched promotions are malformed, the state published earlier stays; the mapping
        // in the final co_return then reports the error to the caller.
        try {
            emitState(RemoteAppConfigurationData::fromRemoteConfig(*config_));
        } catch (const std::exception &error) {
            logger().e(QStringLiteral("Failed to fetch remote config: %1").arg(error.what()));
        }
    }
    co_return RemoteAppConfigurationData::fromRemoteConfig(*config_);
}

} // namespace mosalo
