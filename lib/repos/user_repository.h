#pragma once

#include "platform/auth/auth_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace mosalo {
class AnalyticsManager;
class MosaSharedPreferences;

// The account could not be deleted at the maker's API.
class AccountDeletionException final : public std::runtime_error {
public:
    explicit AccountDeletionException(QString message);
    [[nodiscard]] const QString &message() const { return message_; }
    // "AccountDeletionException: " and the message.
    [[nodiscard]] QString toString() const;

private:
    QString message_;
};

struct UserRepositorySettings {
    // The maker's API host, without a trailing slash.
    QString apiHost;
    std::chrono::milliseconds deletionTimeout { 90000 };

    [[nodiscard]] static UserRepositorySettings fromBuild();
};

// The application's one view of the signed-in account: wraps the sign-in client (sign-in,
// sign-up, re-authentication, password change, reload, sign-out) and the maker's account
// endpoint (deletion). Every change of the signed-in user is published on userChanged, which
// does not replay: a new listener reads currentUser() first.
class UserRepository final : public QObject {
    Q_OBJECT
public:
    // Removes this installation's push token before a sign-out; the desktop has none.
    using TokenUnregisterHook = std::function<QCoro::Task<>(const AuthUser &user)>;

    UserRepository(AuthClient &auth,
        MosaSharedPreferences &preferences,
        AnalyticsManager &analytics,
        UserRepositorySettings settings = UserRepositorySettings::fromBuild(),
        QObject *parent = nullptr);
    ~UserRepository() override;

    [[nodiscard]] const std::optional<AuthUser> &currentUser() const { return currentUser_; }
    void setTokenUnregisterHook(TokenUnregisterHook hook) { unregisterToken_ = std::move(hook); }

    [[nodiscard]] std::optional<AuthUser> fetchLoggedInUser() const;
    QCoro::Task<std::optional<AuthUser>> signIn(QString email, QString password);
    QCoro::Task<AuthUser> createAccount(QString email, QString password);
    QCoro::Task<> sendResetPasswordEmail(QString email);
    QCoro::Task<> reauthenticateWithPassword(QString password);
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    // Never fails; signs out only when the service no longer knows the user.
    QCoro::Task<> validateUserExistsRemoteAndLogoutIfNot();
    QCoro::Task<> signOut(bool unregisterFcmToken = true);
    QCoro::Task<> deleteAccount();

    // Guest accounts of the phone layout.
    QCoro::Task<std::optional<AuthUser>> signInAnonymously();
    QCoro::Task<AuthUser> signInWithCustomToken(QString token);
    // Turns the current guest into an e-mail account with the same user id.
    QCoro::Task<> signUp(QString email, QString password);

Q_SIGNALS:
    void userChanged(const std::optional<mosalo::AuthUser> &user);

private:
    void onAuthStateChanged(const std::optional<AuthUser> &user);

    AuthClient &auth_;
    MosaSharedPreferences &preferences_;
    AnalyticsManager &analytics_;
    UserRepositorySettings settings_;
    std::unique_ptr<QNetworkAccessManager> network_;
    TokenUnregisterHook unregisterToken_;
    std::optional<AuthUser> currentUser_;
};

} // namespace mosalo
