/*
 * Drives a development server over HTTP to check which ID tokens it stops accepting once an
 * account is deleted or its password changes. QtTest runs init() and cleanup() around each data
 * row, so each run has a server object and a signed-up account of its own. The usual path is to
 * show that a token works, cause the revocation through a route, then present the old token again
 * and look at the refusal. The last test leaves HTTP out and asks RequestAuth directly, because it
 * needs exact issue times.
 */
#include "dev_server.h"
#include "request_auth.h"
#include "support/test_registry.h"
#include "sync_service_routes.h"
#include "sync_test_client.h"
#include "token_revocations.h"
#include "utils/json.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

const QString kEmail = QStringLiteral("owner@example.org");
const QString kOwnerPassword = QStringLiteral("secret-11");

// A well-formed batch that the upload route answers with 200 while the token is good, so a 401 for
// the same body comes from the token. It writes the same row each time and can be sent repeatedly.
QByteArray uploadBody()
{
    return R"({"batch":[{"op":"PUT","table":"tags","id":"t1","data":{"label":"x"}}]})";
}

} // namespace

// Tokens of deleted accounts, and tokens issued before an account's last password change, are
// refused on every route, as the real identity service refuses them.
class TokenRevocationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        sync_ = std::make_unique<test::SyncTestServer>();
        account_ = sync_->signUp(kEmail, kOwnerPassword);
        // An empty uid would mean that the sign-up failed. A failed check in init() makes QtTest
        // skip the test function, so none runs without an account.
        QVERIFY(!account_.uid.isEmpty());
    }
    void cleanup() { sync_.reset(); }

    void refusesADeletedAccountsTokenOnEveryRoute_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("sync upload") << QByteArray("POST") << "/api/sync/upload" << uploadBody();
        QTest::newRow("write checkpoint")
            << QByteArray("GET") << "/sync/write-checkpoint2.json?client_id=c" << QByteArray();
        QTest::newRow("photo upload addresses")
            << QByteArray("POST") << "/api/photos/uploads"
            << QByteArray(R"({"contentType":"image/jpeg","size":10,"thumbnailSize":5})");
        QTest::newRow("photo release")
            << QByteArray("DELETE") << "/api/photos" << QByteArray(R"({"url":"x"})");
        // A second deletion with the same token has to be refused as well, not answered with 200
        // again.
        QTest::newRow("account deletion") << QByteArray("DELETE") << "/api/account" << QByteArray();
    }
    void refusesADeletedAccountsTokenOnEveryRoute()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Shows that the token was good before the deletion; otherwise the 401 below would prove
        // nothing.
        QCOMPARE(
            sync_->send("POST", "/api/sync/upload", account_.idToken, uploadBody()).status, 200);

        QCOMPARE(sync_->send("DELETE", "/api/account", account_.idToken).status, 200);

        QCOMPARE(sync_->send(method, path, account_.idToken, body).status, 401);
        // A token minted later for the same account is refused too.
        QCOMPARE(sync_->send(method, path, sync_->tokenFor(account_.uid), body).status, 401);
    }

    void theSignInServiceAnswersADeletedAccountsTokenAsTheRealOneDoes()
    {
        QCOMPARE(sync_->send("DELETE", "/api/account", account_.idToken).status, 200);

        // This service takes the token in the JSON body, so no bearer token is passed. Its refusal
        // is a 400 with a named error, where the data routes answer 401.
        const auto lookup = sync_->send("POST",
            test::SyncTestServer::authPath("v1/accounts:lookup"),
            std::nullopt,
            QByteArray::fromStdString(
                Json { { "idToken", account_.idToken.toStdString() } }.dump()));
        QCOMPARE(lookup.status, 400);
        QCOMPARE(lookup.json()["error"]["message"].get<std::string>(), "USER_NOT_FOUND");
        // The refresh token is refused with the same error, so a client can't trade it for a new
        // ID token after the deletion.
        const auto renewal = sync_->send("POST",
            test::SyncTestServer::tokenPath(),
            std::nullopt,
            "grant_type=refresh_token&refresh_token=" + account_.refreshToken.toUtf8());
        QCOMPARE(renewal.status, 400);
        QCOMPARE(renewal.json()["error"]["message"].get<std::string>(), "USER_NOT_FOUND");
    }

    void refusesTokensIssuedBeforeAPasswordChange()
    {
        // Issue times count whole seconds, and a token issued in the very second of the change
        // stays good. The sign-up token could fall into that second, so one dated 60 seconds back
        // is minted: with now = 1000 it carries 940 and is surely older than the change.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString earlier = sync_->server().auth().tokenFor(account_.uid, now - 60, kEmail);
        QCOMPARE(sync_->send("POST", "/api/sync/upload", earlier, uploadBody()).status, 200);

        const QString renewed = changePassword();

        QCOMPARE(sync_->send("POST", "/api/sync/upload", earlier, uploadBody()).status, 401);
        QCOMPARE(
            sync_->send("GET", "/sync/write-checkpoint2.json?client_id=c", earlier).status, 401);
        QCOMPARE(sync_->send("POST", "/api/sync/upload", renewed, uploadBody()).status, 200);
        const auto lookup = sync_->send("POST",
            test::SyncTestServer::authPath("v1/accounts:lookup"),
            std::nullopt,
            QByteArray::fromStdString(Json { { "idToken", earlier.toStdString() } }.dump()));
        // The account still exists here, so the error differs from the USER_NOT_FOUND of a deleted
        // account.
        QCOMPARE(lookup.json()["error"]["message"].get<std::string>(), "TOKEN_EXPIRED");
        // The refresh token from the sign-up ends with the old password too.
        const auto renewal = sync_->send("POST",
            test::SyncTestServer::tokenPath(),
            std::nullopt,
            "grant_type=refresh_token&refresh_token=" + account_.refreshToken.toUtf8());
        QCOMPARE(renewal.status, 400);
    }

    void endsTheStreamsWhoseTokenWasRevoked_data()
    {
        QTest::addColumn<bool>("isDeletion");
        QTest::newRow("account deleted") << true;
        QTest::newRow("password changed") << false;
    }
    void endsTheStreamsWhoseTokenWasRevoked()
    {
        QFETCH(bool, isDeletion);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Three streams tell the cases apart: a token older than the change, one dated after it,
        // and one of another account.
        const auto revoked
            = sync_->openStream(sync_->server().auth().tokenFor(account_.uid, now - 60, kEmail));
        // Issued after the moment of the change: a password change leaves it alone.
        const auto later
            = sync_->openStream(sync_->server().auth().tokenFor(account_.uid, now + 60, kEmail));
        const auto stranger = sync_->openStream(sync_->tokenFor(QStringLiteral("stranger")));
        // Reading up to the first complete checkpoint shows that each stream is running and takes
        // its opening messages out of the way, so what arrives later was caused by the revocation.
        for (test::NdjsonStream *stream : { revoked.get(), later.get(), stranger.get() })
            QVERIFY(!stream->readThrough("checkpoint_complete").empty());

        if (isDeletion)
            QCOMPARE(sync_->send("DELETE", "/api/account", account_.idToken).status, 200);
        else
            changePassword();

        // The server says goodbye with a lifetime of 0 before it closes the stream. The matching
        // line is the last one read, hence back().
        const auto end = revoked->readThrough("token_expires_in");
        QVERIFY(!end.empty());
        QCOMPARE(test::jsonText(end.back()), R"({"token_expires_in":0})");
        QTRY_VERIFY(revoked->isFinished());
        // A deletion ends both streams of the account and leaves the stranger's: 1. A password
        // change ends just the older one and leaves 2. The checks below don't wait, so they come
        // after this count has settled.
        QTRY_COMPARE(sync_->server().syncService().openStreamCount(), isDeletion ? 1 : 2);
        QCOMPARE(later->isFinished(), isDeletion);
        QVERIFY(!stranger->isFinished());
        // Another account's stream stays open and hears nothing of the revocation.
        QVERIFY(stranger->unread().empty());
    }

    void keepsRevocationsAcrossARestart()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString earlier = sync_->server().auth().tokenFor(account_.uid, now - 60, kEmail);
        const QString renewed = changePassword();
        // The deletion needs a second account, as the first must stay alive for its renewed token
        // to be accepted after the restart.
        const auto other = sync_->signUp(QStringLiteral("other@example.org"), kOwnerPassword);
        QCOMPARE(sync_->send("DELETE", "/api/account", other.idToken).status, 200);

        sync_->restart();

        QCOMPARE(sync_->send("POST", "/api/sync/upload", earlier, uploadBody()).status, 401);
        // The renewed token must survive the restart. Without this check, a server that refused
        // all earlier tokens after restarting would pass too.
        QCOMPARE(sync_->send("POST", "/api/sync/upload", renewed, uploadBody()).status, 200);
        QCOMPARE(sync_->send("POST", "/api/sync/upload", other.idToken, uploadBody()).status, 401);
    }

    void neverMovesTheMomentBackNorUndoesADeletion()
    {
        QTemporaryDir dir;
        devserver::RequestAuth auth(dir.path());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // With now = 1000, the moment is set to 1000 and the later call with 900 must not lower
        // it. A token from 950 is therefore still refused; had the moment moved back, it would
        // pass.
        auth.revocations().revokeIssuedBefore(QStringLiteral("u"), now);
        auth.revocations().revokeIssuedBefore(QStringLiteral("u"), now - 100);
        QCOMPARE(auth.revocationOf(QStringLiteral("u"), now - 50),
            std::optional(devserver::TokenRefusal::revoked));
        // The comparison is strict: a token issued exactly at the moment is kept.
        QVERIFY(auth.revocationOf(QStringLiteral("u"), now) == std::nullopt);
        // An account without any revocation is never held to a moment, even for issue time 0.
        QVERIFY(auth.revocationOf(QStringLiteral("never-seen"), 0) == std::nullopt);

        auth.revocations().revokeForDeletedAccount(QStringLiteral("u"));
        // If this call replaced the deletion with a moment of now + 100, the token from now + 200
        // would be let through.
        auth.revocations().revokeIssuedBefore(QStringLiteral("u"), now + 100);
        QCOMPARE(auth.revocationOf(QStringLiteral("u"), now + 200),
            std::optional(devserver::TokenRefusal::accountDeleted));
    }

private:
    // Changes the account's password and returns the ID token the service answered with.
    QString changePassword()
    {
        // Signs the request with the sign-up token, so that token must still be good. account_
        // keeps the old tokens; the new ID token is found only in the return value.
        const Json request { { "idToken", account_.idToken.toStdString() },
            { "password", "secret-22" },
            { "returnSecureToken", true } };
        const auto answer = sync_->send("POST",
            test::SyncTestServer::authPath("v1/accounts:update"),
            std::nullopt,
            QByteArray::fromStdString(request.dump()));
        // QtTest's checks return without a value and can't be used in a function that returns a
        // string. A failure is logged, and an answer without an idToken yields an empty string,
        // which the caller's later requests then run into.
        if (answer.status != 200)
            qWarning("The password change answered %d", answer.status);
        return QString::fromStdString(answer.json().value("idToken", std::string()));
    }

    std::unique_ptr<test::SyncTestServer> sync_;
    test::SyncTestServer::Account account_;
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the class
// definition.
MOSALO_TEST(TokenRevocationsTest)
#include "token_revocations_test.moc"
