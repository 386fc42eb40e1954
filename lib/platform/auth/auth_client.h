#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace mosalo {

// The signed-in account as the sign-in service describes it.
struct AuthUser {
    QString uid;
    std::optional<QString> email;
    bool isAnonymous = false;
    bool operator==(const AuthUser &) const = default;
};

// A guest: anonymous, or an account without e-mail address (the only provider an account can
// have here is e-mail and password).
[[nodiscard]] bool isGuest(const AuthUser &user);

struct IdTokenResult {
    QString token;
    QDateTime expirationTime;
    bool operator==(const IdTokenResult &) const = default;
};

// E-mail and password accounts of the sign-in service. Failures of the service arrive as
// AuthException (platform/auth/auth_exception.h) carrying the service's error code. The account
// operations fail with "operation-not-allowed" unless a client offers them, so that a client
// that only hands out tokens implements just the first two members.
class AuthClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual std::optional<AuthUser> currentUser() const = 0;
    // The current user's ID token; renewed first when it is about to expire or when asked to.
    // Absent when nobody is signed in.
    virtual QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool forceRefresh = false) = 0;

    // Creates an e-mail and password account and signs it in.
    virtual QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password);
    virtual QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password);
    // Succeeds once the service accepted the request, whether or not the address has an account.
    virtual QCoro::Task<> sendPasswordResetEmail(QString email, QString languageCode = {});
    // Proves the current user's password again; "user-mismatch" when it signs in someone else.
    virtual QCoro::Task<> reauthenticateWithPassword(QString email, QString password);
    // Sets the current user's password; the service answers with a new token pair, kept here.
    virtual QCoro::Task<> updatePassword(QString newPassword);
    // Reads the current user from the service again ("user-not-found" once it is deleted).
    virtual QCoro::Task<AuthUser> reload();
    // Deletes the current user at the sign-in service and signs it out.
    virtual QCoro::Task<> deleteUser();
    // Forgets the current user here; the service is not asked.
    virtual QCoro::Task<> signOutLocally();

    // Guest accounts of the phone layout.
    virtual QCoro::Task<AuthUser> signInAnonymously();
    virtual QCoro::Task<AuthUser> signInWithCustomToken(QString token);
    // Turns the current guest into an e-mail and password account under the same user id.
    virtual QCoro::Task<AuthUser> linkWithEmailAndPassword(QString email, QString password);

Q_SIGNALS:
    // The signed-in user changed (signed in, signed out, another account).
    void authStateChanged(const std::optional<mosalo::AuthUser> &user);
};

} // namespace mosalo
