#pragma once

#include "blocs/state_holder.h"
#include "models/promotion.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace mosalo {
class RemoteConfigClient;

// The remotely set values the application acts on: the two update thresholds and the
// promotions. All absent until the first mapping.
struct RemoteAppConfigurationData {
    std::optional<QString> versionNudgeUpdate;
    std::optional<QString> versionForceUpdate;
    std::optional<QList<Promotion>> promotions;
    std::optional<Promotion> currentPromotion;

    bool operator==(const RemoteAppConfigurationData &) const = default;

    // Keys and defaults registered before the first read; renaming a key loses its value.
    [[nodiscard]] static QHash<QString, QString> defaults();
    // The values of `config`; std::invalid_argument for malformed promotion JSON.
    [[nodiscard]] static RemoteAppConfigurationData fromRemoteConfig(
        const RemoteConfigClient &config);
};

// Application-wide holder of the remote configuration: publishes the cached or default values,
// fetches and publishes again when new values became active.
class RemoteConfigurationCubit final : public StateHolder<RemoteAppConfigurationData> {
    Q_OBJECT
public:
    explicit RemoteConfigurationCubit(RemoteConfigClient *config, QObject *parent = nullptr);

    // Completes with the final values once the start-up fetch has finished (a failed fetch is
    // logged and leaves the cached or default values). Fails when the values themselves are
    // malformed (std::invalid_argument), and with std::runtime_error when the cubit is closed
    // or destroyed, or the client destroyed, before the fetch ends.
    QCoro::Task<RemoteAppConfigurationData> init();

private:
    QPointer<RemoteConfigClient> config_;
};

} // namespace mosalo
