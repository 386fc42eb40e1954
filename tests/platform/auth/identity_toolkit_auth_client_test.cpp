#include "platform/auth/auth_exception.h"
#include "platform/auth/identity_toolkit_auth_client.h"
#include "platform/auth/secret_store.h"
#include "support/auth_failure.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/recording_http_server.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace mosalo;

namespace {
const QString kEmail = QStringLiteral("painter@example.org");
const QString kPassword = QStringLiteral("diamonds-42");

// The AuthException that `run` fails with, if any.
template <class Run>
std::optional<AuthException> authFailure(Run run)
{
    // Any other exception type passes through to the caller, so an unexpected error is not
    // mistaken for a missing failure.
    try {
        run();
    } catch (const AuthException &error) {
        return error;
    }
    return std::nullopt;
}

// `url` with the host and port of `base`, keeping its path.
QString rebased(const QString &url, const QString &base)
{
    // `base` must not end in a slash, because the path brings its own. A query in `url` is
    // dropped.
    return base + QUrl(url).path();
}
} // namespace

class IdentityToolkitAuthClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before each test function and each data row, so accounts made by one
        // row are unknown to the next and kEmail can be signed up again.
        fixture_ = std::make_unique<test::AuthServerFixture>();
        QVERIFY(fixture_->isListening());
    }
    void cleanup()
    {
        // The clock is shared by the whole program. Qt Test runs cleanup even after a failed check
        // has left the test early, so a ManualClock cannot leak into later tests.
        setAppClock(nullptr);
        fixture_.reset();
    }

    void signsUpAndHandsOutATokenTheStandInAccepts()
    {
        auto client = fixture_->makeClient();
        // The spy has to exist before the sign-up, or the one expected signal would be missed.
        QSignalSpy changes(client.get(), &AuthClient::authStateChanged);
        const AuthUser user
            = test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
        QCOMPARE(user.email, std::optional<QString>(kEmail));
        QVERIFY(!isGuest(user));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(client->currentUser(), std::optional<AuthUser>(user));
        const auto token = test::awaitTask(client->idTokenResult());
        QVERIFY(token.has_value());
        // Asking the server who owns the token proves that it was issued for this user, which a
        // mere check for a non-empty token would not.
        QCOMPARE(fixture_->server().auth().userIdForToken(token->token),
            std::optional<QString>(user.uid));
    }

    void resumesTheSessionKeptInTheSecretStore()
    {
        auto secrets = std::make_shared<MemorySecretStore>();
        AuthUser user;
        {
            // The inner scope destroys the first client before the second one is made, so the
            // secret store is all that passes between them.
            auto client = fixture_->makeClient(secrets);
            user = test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
        }
        auto restarted = fixture_->makeClient(secrets);
        // Constructing a client does not load the kept session; there is no current user until
        // restoreSession has been awaited.
        QVERIFY(!restarted->currentUser());
        QSignalSpy changes(restarted.get(), &AuthClient::authStateChanged);
        test::awaitTask(restarted->restoreSession());
        QCOMPARE(restarted->currentUser(), std::optional<AuthUser>(user));
        QCOMPARE(changes.count(), 1);
        // The kept refresh token renews the ID token.
        const auto token = test::awaitTask(restarted->idTokenResult());
        QVERIFY(token.has_value());
        QCOMPARE(fixture_->server().auth().userIdForToken(token->token),
            std::optional<QString>(user.uid));

        // Signing out must also clear the store. The third client shares nothing but that store,
        // so a leftover entry would bring the user back.
        test::awaitTask(restarted->signOutLocally());
        auto third = fixture_->makeClient(secrets);
        test::awaitTask(third->restoreSession());
        QVERIFY(!third->currentUser());
    }

    void aRestartRenewsThroughTheBuildsTokenService()
    {
        auto secrets = std::make_shared<MemorySecretStore>();
        const AuthUser user = signUpAndQuit(secrets);
        // Only the hosts are replaced below. The paths stay those of the build, so a wrong path in
        // the build's settings would show up here as a failed renewal.
        const AuthServiceSettings build = AuthServiceSettings::fromBuild();
        // Where a client that mixed the two hosts would send the renewal: it must stay unasked.
        test::RecordingHttpServer accountsHost(QUrl(build.accountsUrl).path() + "v1/token");
        QVERIFY(accountsHost.isListening());
        AuthServiceSettings settings = build;
        settings.accountsUrl = rebased(build.accountsUrl, accountsHost.baseUrl());
        settings.tokenUrl = rebased(build.tokenUrl, fixture_->baseUrl());
        IdentityToolkitAuthClient restarted(settings, secrets);
        test::awaitTask(restarted.restoreSession());

        std::optional<IdTokenResult> token;
        // The token is assigned inside the lambda so that a failing renewal is reported by its
        // code in the comparison instead of escaping as an exception. "no failure" is the result
        // when nothing was thrown.
        QCOMPARE(test::authFailureCode([&] { token = test::awaitTask(restarted.idTokenResult()); }),
            QStringLiteral("no failure"));
        QVERIFY(token.has_value());
        QCOMPARE(fixture_->server().auth().userIdForToken(token->token),
            std::optional<QString>(user.uid));
        // A successful renewal alone would not show which hosts were asked; the empty request list
        // shows that the accounts host was left alone.
        QCOMPARE(accountsHost.requests.size(), 0);
    }

    void renewalsSentToTheAccountsAddressFailAndKeepTheSession()
    {
        auto secrets = std::make_shared<MemorySecretStore>();
        const AuthUser user = signUpAndQuit(secrets);
        AuthServiceSettings settings = fixture_->authSettings();
        // Sends renewals to the accounts address on purpose, where the client cannot get a usable
        // answer.
        settings.tokenUrl = settings.accountsUrl;
        IdentityToolkitAuthClient restarted(settings, secrets);
        test::awaitTask(restarted.restoreSession());

        QCOMPARE(test::authFailureCode([&] { test::awaitTask(restarted.idTokenResult()); }),
            QStringLiteral("internal-error"));
        // An internal-error says nothing about the account itself, so the user stays signed in.
        // Compare the deleted account further down, whose renewal does end the session.
        QCOMPARE(restarted.currentUser(), std::optional<AuthUser>(user));
    }

    void dropsAStoredSessionItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // The first row is cut off and does not parse. The others are valid JSON that fails later:
        // a missing refresh token, a number where the uid should be a string, and an array where
        // an object is expected.
        QTest::newRow("not json") << QByteArray("{\"uid\":");
        QTest::newRow("no refresh token") << QByteArray("{\"uid\":\"u1\"}");
        QTest::newRow("uid of the wrong type") << QByteArray("{\"uid\":7,\"refreshToken\":\"r\"}");
        QTest::newRow("a list") << QByteArray("[1]");
    }
    void dropsAStoredSessionItCannotRead()
    {
        QFETCH(QByteArray, stored);
        auto secrets = std::make_shared<MemorySecretStore>();
        // Planted under the client's own key before any client exists, as if an earlier run had
        // left it.
        test::awaitTask(secrets->write(IdentityToolkitAuthClient::sessionKey, stored));
        test::LogCapture log;
        auto client = fixture_->makeClient(secrets);
        test::awaitTask(client->restoreSession());
        QVERIFY(!client->currentUser());
        // The unreadable entry must be gone from the store too, or each later start would stumble
        // over it again.
        QVERIFY(!test::awaitTask(secrets->read(IdentityToolkitAuthClient::sessionKey)));
        QCOMPARE(log.count(test::LogCapture::Level::warning, "could not be read"), 1);
    }

    void renewsTheIdTokenOnlyWhenItNearsExpiry_data()
    {
        // A token lasts 60 minutes, so 54 minutes later 6 are left and 56 minutes later 4 are
        // left. The two rows bracket the renewal threshold without fixing it to the minute; at 61
        // the token has already expired.
        QTest::addColumn<int>("minutesLater");
        QTest::addColumn<bool>("renewed");
        QTest::newRow("six minutes left: kept") << 54 << false;
        QTest::newRow("four minutes left: renewed") << 56 << true;
        QTest::newRow("expired: renewed") << 61 << true;
    }
    void renewsTheIdTokenOnlyWhenItNearsExpiry()
    {
        QFETCH(int, minutesLater);
        QFETCH(bool, renewed);
        auto clock
            = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
        // Installed before the sign-up, because the expiry is worked out from the clock at the
        // time the token arrives.
        setAppClock(clock);
        auto client = fixture_->makeClient();
        test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
        const auto first = test::awaitTask(client->idTokenResult());
        QVERIFY(first.has_value());
        QCOMPARE(first->expirationTime, clock->now().addSecs(3600));

        // In the 56 minute row this adds 56 * 60 * 1000 = 3360000 ms, moving the clock from 10:00
        // to 10:56.
        clock->advanceMs(minutesLater * 60 * 1000LL);
        const auto later = test::awaitTask(client->idTokenResult());
        QVERIFY(later.has_value());
        // Differing expiry times are the sign of a renewal: a kept token still ends at 11:00,
        // while one renewed at 10:56 ends at 11:56.
        QCOMPARE(later->expirationTime != first->expirationTime, renewed);
        if (renewed)
            QCOMPARE(later->expirationTime, clock->now().addSecs(3600));
        QVERIFY(fixture_->server().auth().userIdForToken(later->token).has_value());
    }

    void forcedRefreshRenewsAtOnce()
    {
        auto clock
            = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
        setAppClock(clock);
        auto client = fixture_->makeClient();
        test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
        // Without this minute a renewed token would have the same expiry as the first and the test
        // could not tell them apart. With it, 11:01 proves the renewal, although the first token
        // had 59 minutes left.
        clock->advanceMs(60 * 1000);
        const auto token = test::awaitTask(client->idTokenResult(true));
        QVERIFY(token.has_value());
        QCOMPARE(token->expirationTime, clock->now().addSecs(3600));
    }

    void passwordChangeReplacesTheTokenPair()
    {
        auto secrets = std::make_shared<MemorySecretStore>();
        auto client = fixture_->makeClient(secrets);
        test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
        const auto before = test::awaitTask(secrets->read(IdentityToolkitAuthClient::sessionKey));
        test::awaitTask(client->reauthenticateWithPassword(kEmail, kPassword));
        test::awaitTask(client->updatePassword(QStringLiteral("rubies-and-pearls")));
        const auto after = test::awaitTask(secrets->read(IdentityToolkitAuthClient::sessionKey));
        QVERIFY(before && after);
        // The stored session holds the refresh token, so unchanged bytes would mean that a restart
        // resumes with the old pair.
        QVERIFY(*before != *after);
        // The old refresh token was revoked; the new one, kept by the client, still works.
        const auto token = test::awaitTask(client->idTokenResult(true));
        // The forced renewal has to go through the refresh token. Without the `true`, a cached ID
        // token could be handed back and would prove nothing about it.
        QVERIFY(token.has_value());

        // An empty store of its own makes this client depend on the password alone: the new one
        // must sign in and the old one must be refused.
        auto restarted = fixture_->makeClient(std::make_shared<MemorySecretStore>());
        test::awaitTask(
            restarted->signInWithEmailAndPassword(kEmail, QStringLiteral("rubies-and-pearls")));
        QCOMPARE(test::authFailureCode([&] {
            test::awaitTask(restarted->signInWithEmailAndPassword(kEmail, kPassword));
        }),
            QStringLiteral("wrong-password"));
    }

    void reauthenticationAsAnotherUserIsAMismatch()
    {
        auto client = fixture_->makeClient();
        // The other account has to exist with the same password. Its credentials are then valid,
        // and the failure can only come from its being a different user than the one signed in.
        test::awaitTask(
            client->createUserWithEmailAndPassword(QStringLiteral("other@example.org"), kPassword));
        test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
        QCOMPARE(test::authFailureCode([&] {
            test::awaitTask(
                client->reauthenticateWithPassword(QStringLiteral("other@example.org"), kPassword));
        }),
            QStringLiteral("user-mismatch"));
        // The refused attempt must not switch the session to the account whose password was just
        // accepted.
        QCOMPARE(client->currentUser()->email, std::optional<QString>(kEmail));
    }

    void guestAccountsAndTheirLimits()
    {
        auto client = fixture_->makeClient();
        const AuthUser guest = test::awaitTask(client->signInAnonymously());
        QVERIFY(guest.isAnonymous);
        QVERIFY(isGuest(guest));
        const AuthUser linked
            = test::awaitTask(client->linkWithEmailAndPassword(kEmail, kPassword));
        // Linking upgrades the guest in place. Whatever is filed under the guest's uid would be
        // orphaned if a new account were made instead.
        QCOMPARE(linked.uid, guest.uid);
        QVERIFY(!isGuest(linked));
        // reload asks the server, so this confirms that the address was stored there and not just
        // in the client's copy of the user.
        QCOMPARE(test::awaitTask(client->reload()).email, std::optional<QString>(kEmail));
        // The stand-in has no back end that mints custom tokens.
        QCOMPARE(test::authFailureCode([&] {
            test::awaitTask(client->signInWithCustomToken(QStringLiteral("custom")));
        }),
            QStringLiteral("operation-not-allowed"));
    }

    void isGuestFollowsAnonymityAndEmail_data()
    {
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("guest");
        QTest::newRow("anonymous") << true << QString() << true;
        QTest::newRow("no e-mail") << false << QString() << true;
        QTest::newRow("e-mail account") << false << kEmail << false;
    }
    void isGuestFollowsAnonymityAndEmail()
    {
        QFETCH(bool, anonymous);
        QFETCH(QString, email);
        QFETCH(bool, guest);
        // The table writes a missing address as an empty string, which becomes nullopt here. The
        // middle row shows that an account without an address is a guest even when it is not
        // marked anonymous.
        const AuthUser user { QStringLiteral("u1"),
            email.isEmpty() ? std::nullopt : std::optional<QString>(email),
            anonymous };
        QCOMPARE(isGuest(user), guest);
    }

    void serviceErrorsReachTheCallerWithTheirCodes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        // Builds the nested error body of the service. The message is inserted without JSON
        // escaping, so it must contain no quotes or backslashes.
        const auto errorBody = [](const char *message) {
            return QByteArray("{\"error\":{\"code\":400,\"message\":\"") + message
                + "\",\"errors\":[{\"message\":\"" + message
                + "\",\"domain\":\"global\",\"reason\":\"invalid\"}]}}";
        };
        QTest::newRow("weak password with its explanation")
            << 400 << QByteArray("application/json")
            << errorBody("WEAK_PASSWORD : Password should be at least 6 characters")
            << "weak-password";
        QTest::newRow("throttled")
            << 400 << QByteArray("application/json") << errorBody("TOO_MANY_ATTEMPTS_TRY_LATER")
            << "too-many-requests";
        QTest::newRow("disabled") << 400 << QByteArray("application/json")
                                  << errorBody("USER_DISABLED") << "user-disabled";
        QTest::newRow("recent login")
            << 400 << QByteArray("application/json") << errorBody("CREDENTIAL_TOO_OLD_LOGIN_AGAIN")
            << "requires-recent-login";
        QTest::newRow("wrong password") << 400 << QByteArray("application/json")
                                        << errorBody("INVALID_PASSWORD") << "wrong-password";
        QTest::newRow("enumeration protection")
            << 400 << QByteArray("application/json") << errorBody("INVALID_LOGIN_CREDENTIALS")
            << "invalid-credential";
        QTest::newRow("unknown code") << 400 << QByteArray("application/json")
                                      << errorBody("SOMETHING_NEW") << "something-new";
        // The status alone does not decide: a 200 answer with a top-level errorMessage is a
        // failure and goes through the same translation into codes.
        QTest::newRow("error inside a 200 answer")
            << 200 << QByteArray("application/json")
            << QByteArray("{\"errorMessage\":\"EMAIL_EXISTS\"}") << "email-already-in-use";
        QTest::newRow("html instead of json")
            << 200 << QByteArray("text/html") << QByteArray("<html>ok</html>") << "internal-error";
        QTest::newRow("truncated body")
            << 200 << QByteArray("application/json")
            << QByteArray("{\"idToken\":\"a.b.c\",\"refreshTo") << "internal-error";
        // Well-formed JSON with a user id is still no sign-in. Without tokens there would be a
        // session that could never be renewed.
        QTest::newRow("json without tokens")
            << 200 << QByteArray("application/json") << QByteArray("{\"localId\":\"u1\"}")
            << "internal-error";
        QTest::newRow("not an object")
            << 200 << QByteArray("application/json") << QByteArray("[1,2]") << "internal-error";
        // An error status whose body is not JSON offers no service code, so the answer falls back
        // to internal-error.
        QTest::newRow("proxy error page") << 502 << QByteArray("text/html")
                                          << QByteArray("<h1>Bad gateway</h1>") << "internal-error";
        QTest::newRow("error without code")
            << 400 << QByteArray("application/json") << QByteArray("{\"error\":{\"code\":400}}")
            << "internal-error";
    }
    void serviceErrorsReachTheCallerWithTheirCodes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        // This path must match what the client appends to accountsUrl: "/auth/" below plus
        // "v1/accounts:signInWithPassword".
        test::RecordingHttpServer odd(QStringLiteral("/auth/v1/accounts:signInWithPassword"));
        QVERIFY(odd.isListening());
        odd.status = status;
        odd.contentType = contentType;
        odd.body = body;
        AuthServiceSettings settings = fixture_->authSettings();
        settings.accountsUrl = odd.baseUrl() + QStringLiteral("/auth/");
        IdentityToolkitAuthClient client(settings, std::make_shared<MemorySecretStore>());
        QSignalSpy changes(&client, &AuthClient::authStateChanged);
        // authFailure returns the whole exception, since the message is checked below as well as
        // the code.
        const auto failure = authFailure(
            [&] { test::awaitTask(client.signInWithEmailAndPassword(kEmail, kPassword)); });
        QVERIFY(failure.has_value());
        QCOMPARE(failure->code(), code);
        // What a page shows is a sentence: never the service's code nor "[auth/…]".
        QVERIFY(!failure->message().isEmpty());
        QCOMPARE(QString::fromUtf8(failure->what()), failure->message());
        QVERIFY2(
            !failure->message().contains(QStringLiteral("[auth/")), qPrintable(failure->message()));
        // Matches capitals joined by an underscore, such as WEAK_PASSWORD, but not a plain
        // abbreviation like API. Being static, it is compiled once for all rows.
        static const QRegularExpression serviceCode(QStringLiteral("[A-Z]+_[A-Z_]+"));
        QVERIFY2(!failure->message().contains(serviceCode), qPrintable(failure->message()));
        QVERIFY(!client.currentUser());
        QCOMPARE(changes.count(), 0);
        // Exactly one request: a refused or garbled answer is not retried.
        QCOMPARE(odd.requests.size(), 1);
        QVERIFY(odd.requests[0].body.contains("\"returnSecureToken\":true"));
    }

    void unreachableServiceIsANetworkFailureThatKeepsTheSession()
    {
        auto client = fixture_->makeClient();
        const AuthUser user
            = test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
        // Stopped only after the sign-up, so that there is a session which the failures could
        // wrongly drop.
        fixture_->stop();
        // The `true` is needed to reach the network at all; the fresh token would otherwise be
        // answered from memory.
        QCOMPARE(test::authFailureCode([&] { test::awaitTask(client->idTokenResult(true)); }),
            QStringLiteral("network-request-failed"));
        QCOMPARE(test::authFailureCode([&] { test::awaitTask(client->reload()); }),
            QStringLiteral("network-request-failed"));
        QCOMPARE(client->currentUser(), std::optional<AuthUser>(user));
    }

    void aDeletedAccountEndsTheSessionAtTheNextRenewal()
    {
        auto client = fixture_->makeClient();
        const AuthUser user
            = test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
        // The account is deleted through a second client, so the first one knows nothing of it
        // until its own renewal is refused.
        auto other = fixture_->makeClient();
        test::awaitTask(other->signInWithEmailAndPassword(kEmail, kPassword));
        test::awaitTask(other->deleteUser());
        QVERIFY(!other->currentUser());

        // Created after the sign-up, so the single signal counted below is the one for the session
        // ending.
        QSignalSpy changes(client.get(), &AuthClient::authStateChanged);
        QCOMPARE(test::authFailureCode([&] { test::awaitTask(client->idTokenResult(true)); }),
            QStringLiteral("user-not-found"));
        QVERIFY(!client->currentUser());
        QCOMPARE(changes.count(), 1);
    }

    void neverLogsPasswordsOrTokens()
    {
        test::LogCapture log;
        auto client = fixture_->makeClient();
        test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
        const auto token = test::awaitTask(client->idTokenResult(true));
        test::awaitTask(client->updatePassword(QStringLiteral("second-secret")));
        QVERIFY(token.has_value());
        // With the server gone, the next renewal fails and whatever the client logs about failures
        // is captured too.
        fixture_->stop();
        // The code does not matter here; the wrapper just keeps the expected exception from ending
        // the test.
        test::authFailureCode([&] { test::awaitTask(client->idTokenResult(true)); });
        const QString all = log.allLines().join(QLatin1Char('\n'));
        QVERIFY(!all.contains(kPassword));
        QVERIFY(!all.contains(QStringLiteral("second-secret")));
        QVERIFY(!all.contains(token->token));
        // Looks for the part after the second dot on its own as well: from "a.b.c" that is "c". A
        // log line that shortens the token but shows its signature would slip past the check for
        // the whole text.
        QVERIFY(!all.contains(token->token.section(QLatin1Char('.'), 2)));
    }

private:
    // Signs up with a client that keeps its session in `secrets` and then goes, as at the end
    // of a run.
    AuthUser signUpAndQuit(const std::shared_ptr<SecretStore> &secrets)
    {
        // The client is destroyed on return, leaving the session in `secrets` and the account on
        // the fixture's server. A later client therefore has to use that same server to renew.
        auto client = fixture_->makeClient(secrets);
        return test::awaitTask(client->createUserWithEmailAndPassword(kEmail, kPassword));
    }

    std::unique_ptr<test::AuthServerFixture> fixture_;
};

MOSALO_TEST(IdentityToolkitAuthClientTest)
#include "identity_toolkit_auth_client_test.moc"
