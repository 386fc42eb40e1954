#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace mosalo {
class AuthClient;
struct AuthUser;

// The device's push token and its renewals. This desktop has no push service, so the program
// uses this class itself: no token, and no renewal is ever announced.
class PushTokenSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual std::optional<QString> currentToken() const { return std::nullopt; }

Q_SIGNALS:
    void tokenRefreshed(const QString &token);
};

struct TokensRepositorySettings {
    // The maker's API host, without a trailing slash.
    QString apiHost;
    std::chrono::milliseconds registerTimeout { 10000 };
    std::chrono::milliseconds unregisterTimeout { 5000 };
    [[nodiscard]] static TokensRepositorySettings fromBuild();
};

// Registers and removes the device's push token at the maker's "/api/fcm/token". Without a
// token it sends nothing. It never fails: a refusal, a transport failure or a time-out is
// logged and dropped.
class TokensRepository final : public QObject {
    Q_OBJECT
public:
    TokensRepository(AuthClient &auth,
        PushTokenSource &tokens,
        TokensRepositorySettings settings = TokensRepositorySettings::fromBuild(),
        QObject *parent = nullptr);
    ~TokensRepository() override;

    QCoro::Task<> registerToken(AuthUser user);
    QCoro::Task<> unregisterToken(AuthUser user);

    // What UserRepository::setTokenUnregisterHook takes.
    [[nodiscard]] std::function<QCoro::Task<>(const AuthUser &)> unregisterHook();

private:
    QCoro::Task<> call(QByteArray method, QByteArray body, std::chrono::milliseconds timeout);

    AuthClient &auth_;
    PushTokenSource &tokens_;
    TokensRepositorySettings settings_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace mosalo
