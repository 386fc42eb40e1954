#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace mosalo {

// The guest account may sign in again with this token.
struct RecoveryToken {
    QString token;
    bool operator==(const RecoveryToken &) const = default;
};
// The guest account has become a registered account; it signs in with its e-mail.
struct RecoveryRegistered {
    bool operator==(const RecoveryRegistered &) const = default;
};
// The API will not recover the guest account.
struct RecoveryRefused {
    QString reason;
    bool operator==(const RecoveryRefused &) const = default;
};
// No usable answer: transport, time limit, another status or an answer it could not read.
struct RecoveryUnreachable {
    bool operator==(const RecoveryUnreachable &) const = default;
};
using RecoveryAnswer
    = std::variant<RecoveryToken, RecoveryRegistered, RecoveryRefused, RecoveryUnreachable>;

struct GuestRecoverySettings {
    // The maker's API host, without a trailing slash.
    QString apiHost;
    // The platform word the API is told ("linux", "macos").
    QString platform;
    std::chrono::milliseconds timeout { 10000 };

    [[nodiscard]] static GuestRecoverySettings fromBuild();
};

// Asks the maker's API to give a guest account that lost its session back to this
// installation. The phone layout's session retries a pending recovery with it; the desktop
// start-up signs guests out before that point, so the desktop never sends the request. It never
// fails: every failure is logged and answers RecoveryUnreachable.
class GuestRecoveryService final : public QObject {
    Q_OBJECT
public:
    // Each gives its text, or none when there is none; a throw counts as a failed request.
    using TextProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    // The request header that carries the attestation token, when there is one.
    static constexpr const char *kAttestationHeader = "x-mosalo-attestation";

    // Without providers, the installation identifier and the attestation token are none, as
    // in this build, which has neither an analytics device identifier nor an attestation
    // service.
    explicit GuestRecoveryService(
        GuestRecoverySettings settings = GuestRecoverySettings::fromBuild(),
        TextProvider installationId = {},
        TextProvider attestationToken = {},
        QObject *parent = nullptr);
    ~GuestRecoveryService() override;

    QCoro::Task<RecoveryAnswer> requestRecovery(QString appVersion, QString uid);

private:
    QCoro::Task<RecoveryAnswer> exchange(QString appVersion, QString uid);

    GuestRecoverySettings settings_;
    TextProvider installationId_;
    TextProvider attestationToken_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace mosalo
