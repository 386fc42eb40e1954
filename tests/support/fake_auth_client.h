#pragma once

#include "platform/auth/auth_client.h"

#include <QList>

#include <functional>

namespace mosalo::test {

// A sign-in client that signs in whoever the test says and hands out a new token on every
// request: "token-1", "token-2", … It remembers whether each request forced a renewal.
class FakeAuthClient final : public AuthClient {
    Q_OBJECT
public:
    using AuthClient::AuthClient;

    void signIn(const QString &uid);
    void signOut();

    [[nodiscard]] std::optional<AuthUser> currentUser() const override { return user_; }
    QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool forceRefresh = false) override;

    // The forceRefresh flag of every token request, in order.
    QList<bool> tokenRequests;
    // The token request gives no token although someone is signed in.
    bool withholdToken = false;
    // Runs inside each token request before it answers (to change the user meanwhile, say).
    std::function<void()> duringTokenRequest;
    QDateTime expiry = QDateTime::fromMSecsSinceEpoch(1'900'000'000'000, Qt::UTC);

private:
    std::optional<AuthUser> user_;
    int issued_ = 0;
};

} // namespace mosalo::test
