#pragma once

#include "blocs/state_holder.h"
#include "desktop/update/desktop_update_state.h"
#include "services/preference.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace mosalo {

class MosaSharedPreferences;
class TimerHandle;
class TimerSource;

// The urgency the policy last gave, with the version it was given for: "<version> <urgency>".
// One version is cached at a time.
inline const Preference<std::optional<QString>> kCachedUpdateUrgency { QStringLiteral(
    "desktop_update_urgency") };
// The urgency cached for exactly `version`; absent for another version or a damaged value.
[[nodiscard]] std::optional<QString> cachedUpdateUrgency(
    const MosaSharedPreferences &preferences, const QString &version);
void cacheUpdateUrgency(
    MosaSharedPreferences &preferences, const QString &version, const QString &urgency);

// The policy address of this build: the maker's API host (MOSALO_API_HOST) followed by
// "/api/desktop-updates/<platform word>/policy".
[[nodiscard]] QString desktopUpdatePolicyUrl();

// Asks the maker's API how urgently this version should be updated: GET the policy address
// with "version=<version>" added, the header "X-Mosalo-Install" and, while signed in,
// "X-Mosalo-Uid"; 10 s for the whole request. Never fails: anything but status 200 with a JSON
// object whose "update" names an urgency gives none, with a warning in the log.
class DesktopUpdatePolicyClient final {
public:
    DesktopUpdatePolicyClient(QNetworkAccessManager *network, const QString &policyUrl);

    QCoro::Task<std::optional<DesktopUpdateUrgency>> fetch(
        QString installationId, std::optional<QString> userId, QString appVersion);

    // The limit for a whole request, 10 s unless changed.
    void setTimeout(std::chrono::milliseconds timeout);

private:
    QNetworkAccessManager *network_;
    QUrl policyUrl_;
    std::chrono::milliseconds timeout_ { 10000 };
};

// The urgency of updating the running version: the cached answer for this version at once,
// then the service's answer at start and every 30 minutes. An answer is stored in
// "desktop_update_urgency" before it is published; no answer changes nothing. While the
// running version is unknown nothing is asked or published.
class DesktopUpdatePolicyCubit final : public StateHolder<DesktopUpdateUrgency> {
    Q_OBJECT
public:
    struct Sources {
        // The running version; none when it cannot be read.
        std::function<QCoro::Task<std::optional<QString>>()> appVersion;
        std::function<QCoro::Task<QString>()> installationId;
        std::function<std::optional<QString>()> userId;
    };

    DesktopUpdatePolicyCubit(DesktopUpdatePolicyClient &client,
        MosaSharedPreferences &preferences,
        Sources sources,
        TimerSource &timers,
        QObject *parent = nullptr);
    ~DesktopUpdatePolicyCubit() override;

    QCoro::Task<> start();
    QCoro::Task<> refresh();
    void close() override;

private:
    DesktopUpdatePolicyClient &client_;
    MosaSharedPreferences &preferences_;
    Sources sources_;
    TimerSource &timers_;
    std::unique_ptr<TimerHandle> periodic_;
    std::optional<QString> version_;
};

} // namespace mosalo
