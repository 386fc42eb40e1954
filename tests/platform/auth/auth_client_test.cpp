/*
 * Exercises what AuthClient does by itself when a subclass overrides just the current user and the
 * token. Signing in, reloading and signing out locally must each fail with operation-not-allowed,
 * while the overridden token call goes on working.
 */
#include "platform/auth/auth_client.h"
#include "support/auth_failure.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

namespace {
// A client that only hands out tokens, as test doubles of other areas do.
class TokenOnlyClient final : public AuthClient {
public:
    [[nodiscard]] std::optional<AuthUser> currentUser() const override
    {
        return AuthUser { QStringLiteral("u1"), std::nullopt, false };
    }
    QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool) override
    {
        // The null QDateTime gives the token no expiry, so this client suits callers that look at
        // the token text alone.
        co_return IdTokenResult { QStringLiteral("t"), QDateTime() };
    }
};
} // namespace

class AuthClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operationsAClientDoesNotOfferAreNotAllowed()
    {
        TokenOnlyClient client;
        const QString notAllowed = QStringLiteral("operation-not-allowed");
        // Both the call and the wait sit inside the lambda, so authFailureCode sees the exception
        // wherever it is thrown.
        QCOMPARE(test::authFailureCode([&] {
            test::awaitTask(client.signInWithEmailAndPassword(QStringLiteral("a@b.c"), "secret"));
        }),
            notAllowed);
        QCOMPARE(test::authFailureCode([&] { test::awaitTask(client.reload()); }), notAllowed);
        QCOMPARE(
            test::authFailureCode([&] { test::awaitTask(client.signOutLocally()); }), notAllowed);
        QCOMPARE(test::awaitTask(client.idTokenResult(false))->token, QStringLiteral("t"));
    }
};

MOSALO_TEST(AuthClientTest)
#include "auth_client_test.moc"
