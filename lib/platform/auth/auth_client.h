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

struct IdTokenResult {
    QString token;
    QDateTime expirationTime;
    bool operator==(const IdTokenResult &) const = default;
};

// E-mail and password accounts of the sign-in service. The real client and the operations that
// change the account (sign-in, sign-up, password change, deletion …) build on this base.
class AuthClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual std::optional<AuthUser> currentUser() const = 0;
    // The current user's ID token; renewed first when it is about to expire or when asked to.
    // Absent when nobody is signed in.
    virtual QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool forceRefresh = false) = 0;

signals:
    // The signed-in user changed (signed in, signed out, another account).
    void authStateChanged(const std::optional<mosalo::AuthUser> &user);
};

} // namespace mosalo
