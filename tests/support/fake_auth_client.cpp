/*
 * Keeps one signed-in user in memory, announces each sign-in and sign-out, and answers token
 * requests from that state.
 */
#include "support/fake_auth_client.h"

namespace mosalo::test {

void FakeAuthClient::signIn(const QString &uid)
{
    user_ = AuthUser { uid, uid + QStringLiteral("@example.org"), false };
    Q_EMIT authStateChanged(user_);
}

void FakeAuthClient::signOut()
{
    user_.reset();
    Q_EMIT authStateChanged(user_);
}

QCoro::Task<std::optional<IdTokenResult>> FakeAuthClient::idTokenResult(bool forceRefresh)
{
    tokenRequests.append(forceRefresh);
    if (duringTokenRequest)
        duringTokenRequest();
    // Checked after the hook has run, so a sign-out made inside duringTokenRequest already yields
    // no token.
    if (!user_ || withholdToken)
        co_return std::nullopt;
    co_return IdTokenResult { QStringLiteral("token-%1").arg(++issued_), expiry };
}

} // namespace mosalo::test
