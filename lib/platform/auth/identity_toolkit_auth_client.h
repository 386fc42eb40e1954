#pragma once

#include "platform/auth/auth_client.h"
#include "utils/json_fwd.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace mosalo {
class SecretStore;

// Where the sign-in service lives. Account calls go to accountsUrl + "v1/accounts:<op>", the
// token refresh to tokenUrl + "v1/token", each with "?key=" and the public API key.
struct AuthServiceSettings {
    QString accountsUrl;
    QString tokenUrl;
    QString apiKey;
    std::chrono::milliseconds requestTimeout { 30000 };
    // An ID token with less than this left is renewed before it is handed out.
    std::chrono::milliseconds refreshMargin { 5 * 60 * 1000 };

    // The build's addresses (the local stand-in unless configured otherwise).
    [[nodiscard]] static AuthServiceSettings fromBuild();
};

// The sign-in client over the public Identity Toolkit REST protocol: e-mail and password
// accounts, ID tokens renewed with the refresh token, the session kept in a SecretStore so that
// a restart resumes it. Tokens and passwords never reach the log.
class IdentityToolkitAuthClient final : public AuthClient {
    Q_OBJECT
public:
    IdentityToolkitAuthClient(AuthServiceSettings settings,
        std::shared_ptr<SecretStore> secrets,
        QObject *parent = nullptr);
    ~IdentityToolkitAuthClient() override;

    // Resumes the session kept in the secret store, if any; start-up awaits it before it asks
    // for the current user.
    QCoro::Task<> restoreSession();

    [[nodiscard]] std::optional<AuthUser> currentUser() const override;
    QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool forceRefresh = false) override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> sendPasswordResetEmail(QString email, QString languageCode = {}) override;
    QCoro::Task<> reauthenticateWithPassword(QString email, QString password) override;
    QCoro::Task<> updatePassword(QString newPassword) override;
    QCoro::Task<AuthUser> reload() override;
    QCoro::Task<> deleteUser() override;
    QCoro::Task<> signOutLocally() override;
    QCoro::Task<AuthUser> signInAnonymously() override;
    QCoro::Task<AuthUser> signInWithCustomToken(QString token) override;
    QCoro::Task<AuthUser> linkWithEmailAndPassword(QString email, QString password) override;

    // The key the session is stored under in the secret store.
    static inline const QString sessionKey = QStringLiteral("auth-session");

private:
    struct Session {
        AuthUser user;
        QString idToken;
        QString refreshToken;
        QDateTime expiresAt;
    };

    QCoro::Task<Json> postAccounts(QString operation, Json body, QString languageCode = {});
    QCoro::Task<Json> postToService(
        QString url, QByteArray body, QByteArray contentType, QString languageCode);
    QCoro::Task<QString> freshIdToken();
    QCoro::Task<> refresh();
    QCoro::Task<AuthUser> adoptSignIn(const Json &answer, bool announce);
    QCoro::Task<> persist();
    QCoro::Task<> forget();
    [[nodiscard]] Session sessionFrom(
        const Json &answer, const std::optional<AuthUser> &user) const;
    [[nodiscard]] const AuthUser &requireUser() const;

    AuthServiceSettings settings_;
    std::shared_ptr<SecretStore> secrets_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::optional<Session> session_;
};

} // namespace mosalo
