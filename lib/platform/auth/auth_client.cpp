/*
 * Supplies the fallback for each optional account operation: a client that does not override one
 * ends up in a shared helper that throws operationNotAllowed. The fallbacks contain no co_await or
 * co_return, so they are plain functions and throw at the call itself, before a task exists to
 * await.
 */
#include "platform/auth/auth_client.h"

#include "platform/auth/auth_exception.h"

namespace mosalo {

namespace {
// [[noreturn]] lets the callers, which promise a task, end without a return statement.
[[noreturn]] void notOffered(const char *operation)
{
    throw AuthException(auth_codes::operationNotAllowed,
        QStringLiteral("This sign-in client does not offer %1.").arg(QLatin1String(operation)));
}
} // namespace

bool isGuest(const AuthUser &user)
{
    // The has_value() test must precede the dereference; an empty address counts as none.
    return user.isAnonymous || !user.email.has_value() || user.email->isEmpty();
}

QCoro::Task<AuthUser> AuthClient::createUserWithEmailAndPassword(QString, QString)
{
    notOffered("sign-up");
}

QCoro::Task<AuthUser> AuthClient::signInWithEmailAndPassword(QString, QString)
{
    notOffered("e-mail sign-in");
}

QCoro::Task<> AuthClient::sendPasswordResetEmail(QString, QString)
{
    notOffered("password reset e-mails");
}

QCoro::Task<> AuthClient::reauthenticateWithPassword(QString, QString)
{
    notOffered("re-authentication");
}

QCoro::Task<> AuthClient::updatePassword(QString)
{
    notOffered("password changes");
}

QCoro::Task<AuthUser> AuthClient::reload()
{
    notOffered("reloading the user");
}

QCoro::Task<> AuthClient::deleteUser()
{
    notOffered("account deletion");
}

QCoro::Task<> AuthClient::signOutLocally()
{
    notOffered("sign-out");
}

QCoro::Task<AuthUser> AuthClient::signInAnonymously()
{
    notOffered("guest accounts");
}

QCoro::Task<AuthUser> AuthClient::signInWithCustomToken(QString)
{
    notOffered("custom-token sign-in");
}

// An override must not delegate to this base version, which throws whatever the arguments.
QCoro::Task<AuthUser> AuthClient::linkWithEmailAndPassword(QString, QString)
{
    notOffered("linking an e-mail account");
}

} // namespace mosalo
