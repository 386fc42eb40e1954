/*
 * Checks the development server's account endpoints from both sides: through the real client class
 * and through hand-written HTTP requests whose raw answers can be inspected. Qt Test calls init()
 * before and cleanup() after each test function and each data row, so every run starts with a
 * server of its own and no accounts. The raw requests go through post(), whose coroutine
 * awaitTask() drives to its result, while url() and renewalUrl() supply addresses that carry an
 * API key. storedTexts() goes past the server and reads its database file directly.
 */
#include "auth_service.h"
#include "platform/auth/auth_exception.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <sqlite3.h>

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace mosalo;

namespace {
struct Answer {
    int status = 0;
    Json body;
};

// The url, body and content type are taken by value because a coroutine keeps only its own copies
// alive while it is suspended. The network manager is a reference and must outlive the task.
QCoro::Task<Answer> post(QNetworkAccessManager &network,
    QString url,
    QByteArray body,
    QByteArray contentType = "application/json")
{
    // With round brackets instead of braces this line would declare a function taking a QUrl named
    // url.
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    // Waits for the reply to finish. An HTTP error status is an ordinary result here and not an
    // exception, so tests can compare 400 or 404.
    co_await reply.get();
    Answer answer;
    // Without an HTTP response the attribute is missing and the status becomes 0, which matches no
    // expected status.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The last argument turns exceptions off: a body that is not JSON gives a discarded value, for
    // which is_object() is false.
    answer.body = Json::parse(reply->readAll().toStdString(), nullptr, false);
    co_return answer;
}

// Every text stored in the accounts file, column by column.
QStringList storedTexts(const QString &path)
{
    // The list stays empty when the file cannot be opened, so a caller must first look for a text
    // it knows to be stored.
    QStringList texts;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return texts;
    for (const char *sql : { "SELECT * FROM accounts", "SELECT * FROM refresh_tokens" }) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                // SQLite gives numbers and blobs as text too, so they are searched as well. A NULL
                // column gives a null pointer and is passed over.
                if (const auto *text = sqlite3_column_text(statement, column))
                    texts << QString::fromUtf8(reinterpret_cast<const char *>(text));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return texts;
}
} // namespace

class AuthServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A new fixture for each row lets several rows register the same address without meeting
        // an existing account.
        fixture_ = std::make_unique<test::AuthServerFixture>();
        QVERIFY(fixture_->isListening());
    }
    void cleanup() { fixture_.reset(); }

    // Creates an account, obtains a refresh token in clear text over raw HTTP, and then searches
    // the database for both secrets.
    void storesPasswordsAndRefreshTokensOnlyAsHashes()
    {
        auto client = fixture_->makeClient();
        test::awaitTask(client->createUserWithEmailAndPassword(
            QStringLiteral("a@example.org"), QStringLiteral("clear-secret-1")));
        const auto token = test::awaitTask(client->idTokenResult());
        QVERIFY(token.has_value());
        // Signs in by a raw request because its answer shows the refresh token itself, which the
        // search below needs.
        Answer signIn = test::awaitTask(post(network_,
            url("v1/accounts:signInWithPassword"),
            "{\"email\":\"a@example.org\",\"password\":\"clear-secret-1\",\"returnSecureToken\":"
            "true}"));
        QCOMPARE(signIn.status, 200);
        const QString refreshToken = QString::fromStdString(signIn.body["refreshToken"]);

        const QStringList texts = storedTexts(QDir(fixture_->dataFolder()).filePath("auth.sqlite"));
        // Proves that the accounts were really read. With an empty list the loop below would check
        // nothing and pass.
        QVERIFY(texts.contains(QStringLiteral("a@example.org")));
        bool hashSeen = false;
        for (const QString &text : texts) {
            QVERIFY2(!text.contains(QStringLiteral("clear-secret-1")), qPrintable(text));
            QVERIFY2(!text.contains(refreshToken), qPrintable(text));
            // An encoded Argon2id hash starts with its algorithm's name, so the prefix tells that
            // a password hash was stored and not merely that the clear text is absent.
            hashSeen = hashSeen || text.startsWith(QStringLiteral("$argon2id$"));
        }
        QVERIFY(hashSeen);
    }

    // Starts a second server on the first one's data folder and signs in there with the same
    // credentials.
    void accountsSurviveARestart()
    {
        auto client = fixture_->makeClient();
        const AuthUser user = test::awaitTask(client->createUserWithEmailAndPassword(
            QStringLiteral("b@example.org"), QStringLiteral("secret-22")));
        const QString folder = fixture_->dataFolder();
        // The first server ends before the second opens the same folder, so the account can only
        // come from what was stored there.
        fixture_->stop();
        devserver::DevServer again(folder);
        QVERIFY(again.listen() != 0);
        AuthServiceSettings settings = fixture_->authSettings();
        // The second server has another base address, so only the path of the old address is kept
        // and put behind the new base.
        settings.accountsUrl = again.baseUrl() + QUrl(settings.accountsUrl).path();
        settings.tokenUrl = again.baseUrl() + QUrl(settings.tokenUrl).path();
        // An empty secret store of its own keeps the second client from taking over a session of
        // the first; it has to sign in by password.
        IdentityToolkitAuthClient second(settings, std::make_shared<MemorySecretStore>());
        const AuthUser same = test::awaitTask(second.signInWithEmailAndPassword(
            QStringLiteral("b@example.org"), QStringLiteral("secret-22")));
        QCOMPARE(same.uid, user.uid);
    }

    // Each row holds a path, a body and the expected message. Most bodies have a single defect, so
    // that no other check can explain the answer: the bad e-mail, for instance, comes with a
    // password of 8 characters.
    void malformedRequestsGetTheProtocolsErrorBodies_data()
    {
        QTest::addColumn<QString>("path");
        // The rows must spell out QByteArray for this column, since Qt Test turns a plain string
        // literal into a QString.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::newRow("not json") << "v1/accounts:signUp" << QByteArray("{\"email\":")
                                  << "INVALID_JSON_PAYLOAD";
        QTest::newRow("array body")
            << "v1/accounts:signInWithPassword" << QByteArray("[]") << "INVALID_JSON_PAYLOAD";
        QTest::newRow("bad e-mail")
            << "v1/accounts:signUp"
            << QByteArray("{\"email\":\"nobody\",\"password\":\"secret-1\"}") << "INVALID_EMAIL";
        QTest::newRow("missing password")
            << "v1/accounts:signUp" << QByteArray("{\"email\":\"c@example.org\"}")
            << "MISSING_PASSWORD";
        // The password has 5 characters, one below the minimum of 6 that the message names. The
        // text after the code is part of the expected message.
        QTest::newRow("weak password")
            << "v1/accounts:signUp"
            << QByteArray("{\"email\":\"c@example.org\",\"password\":\"12345\"}")
            << "WEAK_PASSWORD : Password should be at least 6 characters";
        // The number has six digits, but a value that is not a text counts as missing and is not
        // converted.
        QTest::newRow("password of the wrong type")
            << "v1/accounts:signInWithPassword"
            << QByteArray("{\"email\":\"c@example.org\",\"password\":123456}")
            << "MISSING_PASSWORD";
        QTest::newRow("unknown e-mail")
            << "v1/accounts:signInWithPassword"
            << QByteArray("{\"email\":\"x@example.org\",\"password\":\"secret-1\"}")
            << "EMAIL_NOT_FOUND";
        QTest::newRow("lookup without token")
            << "v1/accounts:lookup" << QByteArray("{}") << "MISSING_ID_TOKEN";
        QTest::newRow("lookup with a forged token")
            << "v1/accounts:lookup" << QByteArray("{\"idToken\":\"dev-token:u1\"}")
            << "INVALID_ID_TOKEN";
        QTest::newRow("reset of another kind")
            << "v1/accounts:sendOobCode" << QByteArray("{\"requestType\":\"VERIFY_EMAIL\"}")
            << "INVALID_REQ_TYPE";
        QTest::newRow("custom token") << "v1/accounts:signInWithCustomToken"
                                      << QByteArray("{\"token\":\"t\"}") << "OPERATION_NOT_ALLOWED";
    }
    void malformedRequestsGetTheProtocolsErrorBodies()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        const Answer answer = test::awaitTask(post(network_, url(path), body));
        QCOMPARE(answer.status, 400);
        // Stops here for a body that is not an object; looking up a key in such a value would
        // throw instead of reporting a failed check.
        QVERIFY(answer.body.is_object());
        const Json &error = answer.body["error"];
        // The error object repeats the HTTP status, and the message stands both at the top and in
        // the first entry of the list.
        QCOMPARE(error["code"].get<int>(), 400);
        QCOMPARE(QString::fromStdString(error["message"]), code);
        QCOMPARE(QString::fromStdString(error["errors"][0]["message"]), code);
        QCOMPARE(error["errors"][0]["domain"].get<std::string>(), "global");
        QCOMPARE(error["errors"][0]["reason"].get<std::string>(), "invalid");
    }

    void tokenRenewalChecksItsForm_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QString>("code");
        // The token "abc" is unknown in this row and the next, yet the answer names the grant
        // type, so that is checked before the token.
        QTest::newRow("no grant type") << QByteArray("refresh_token=abc") << "MISSING_GRANT_TYPE";
        QTest::newRow("other grant type")
            << QByteArray("grant_type=password&refresh_token=abc") << "INVALID_GRANT_TYPE";
        QTest::newRow("no refresh token")
            << QByteArray("grant_type=refresh_token") << "MISSING_REFRESH_TOKEN";
        QTest::newRow("unknown refresh token")
            << QByteArray("grant_type=refresh_token&refresh_token=abc") << "INVALID_REFRESH_TOKEN";
    }
    void tokenRenewalChecksItsForm()
    {
        QFETCH(QByteArray, form);
        QFETCH(QString, code);
        // The renewal is sent as a form and not as JSON, while its errors come back as JSON.
        const Answer answer = test::awaitTask(
            post(network_, renewalUrl(), form, "application/x-www-form-urlencoded"));
        QCOMPARE(answer.status, 400);
        QCOMPARE(QString::fromStdString(answer.body["error"]["message"]), code);
    }

    // As at the real service, renewals have a host of their own: each address answers only
    // its own requests, so that a client mixing them fails here as it would there.
    void servesRenewalsAndAccountOperationsEachUnderItsOwnAddress_data()
    {
        QTest::addColumn<bool>("renewal");
        QTest::addColumn<bool>("atTokenAddress");
        QTest::addColumn<int>("status");
        // The status is 200 where both flags agree and 404 where they differ.
        QTest::newRow("renewal at the token service") << true << true << 200;
        QTest::newRow("renewal at the accounts address") << true << false << 404;
        QTest::newRow("sign-in at the accounts address") << false << false << 200;
        QTest::newRow("sign-in at the token service") << false << true << 404;
    }
    void servesRenewalsAndAccountOperationsEachUnderItsOwnAddress()
    {
        QFETCH(bool, renewal);
        QFETCH(bool, atTokenAddress);
        QFETCH(int, status);
        const QByteArray credentials = "{\"email\":\"f@example.org\",\"password\":\"secret-66\"}";
        // Each row has a fresh server, so the same address can be registered every time. The
        // answer also supplies the refresh token for the renewal rows.
        const Answer signUp
            = test::awaitTask(post(network_, url("v1/accounts:signUp"), credentials));
        QCOMPARE(signUp.status, 200);
        const auto settings = fixture_->authSettings();
        const QString base = atTokenAddress ? settings.tokenUrl : settings.accountsUrl;
        const QString path = renewal ? QStringLiteral("v1/token")
                                     : QStringLiteral("v1/accounts:signInWithPassword");
        const QByteArray body = renewal ? "grant_type=refresh_token&refresh_token="
                + QByteArray::fromStdString(signUp.body["refreshToken"].get<std::string>())
                                        : credentials;
        const Answer answer = test::awaitTask(post(network_,
            base + path + QStringLiteral("?key=test-key"),
            body,
            renewal ? "application/x-www-form-urlencoded" : "application/json"));
        QCOMPARE(answer.status, status);
        // A 404 is judged by its status alone. The two services name the token differently:
        // id_token for a renewal, idToken for a sign-in.
        if (status == 200)
            QVERIFY(answer.body.contains(renewal ? "id_token" : "idToken"));
    }

    void requestsWithoutAnApiKeyAreRefused()
    {
        // Built without url(), which would add the key. The empty object lacks an e-mail too, so
        // the expected message shows that the key is checked before the body.
        const Answer answer = test::awaitTask(
            post(network_, fixture_->authSettings().accountsUrl + "v1/accounts:signUp", "{}"));
        QCOMPARE(answer.status, 400);
        QVERIFY(
            answer.body["error"]["message"].get<std::string>().starts_with("API key not valid"));
    }

    // Ten wrong passwords are each answered as wrong; the eleventh attempt is refused although its
    // password is right.
    void repeatedWrongPasswordsAreThrottled()
    {
        auto client = fixture_->makeClient();
        test::awaitTask(client->createUserWithEmailAndPassword(
            QStringLiteral("d@example.org"), QStringLiteral("right-one")));
        const QByteArray wrong = "{\"email\":\"d@example.org\",\"password\":\"wrong-one\"}";
        for (int attempt = 0; attempt < 10; ++attempt) {
            const Answer answer
                = test::awaitTask(post(network_, url("v1/accounts:signInWithPassword"), wrong));
            QCOMPARE(QString::fromStdString(answer.body["error"]["message"]),
                QStringLiteral("INVALID_PASSWORD"));
        }
        // Using the right password shows that the block concerns the account's attempts and not
        // the password sent.
        const Answer throttled = test::awaitTask(post(network_,
            url("v1/accounts:signInWithPassword"),
            "{\"email\":\"d@example.org\",\"password\":\"right-one\"}"));
        QCOMPARE(QString::fromStdString(throttled.body["error"]["message"]),
            QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
    }

    void accountDeletionNeedsAValidBearerToken()
    {
        auto client = fixture_->makeClient();
        const AuthUser user = test::awaitTask(client->createUserWithEmailAndPassword(
            QStringLiteral("e@example.org"), QStringLiteral("secret-55")));
        // The coroutine holds its argument and the lambda's captures only by reference. That works
        // because awaitTask() finishes each call within the statement that made it, while the
        // temporary header text and the lambda still exist.
        auto remove = [&](const QByteArray &authorization) -> QCoro::Task<int> {
            QNetworkRequest request { QUrl(fixture_->baseUrl() + "/api/account") };
            // An empty text sends no header at all, which is the first case below.
            if (!authorization.isEmpty())
                request.setRawHeader("authorization", authorization);
            std::unique_ptr<QNetworkReply> reply(network_.deleteResource(request));
            co_await reply.get();
            co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(test::awaitTask(remove({})), 401);
        // Knowing the account's real uid is not enough without an issued token.
        QCOMPARE(test::awaitTask(remove("Bearer dev-token:" + user.uid.toUtf8())), 401);
        const auto token = test::awaitTask(client->idTokenResult());
        // Runs last because it removes the account; the two refusals before it must have left it
        // in place for this to give 200.
        QCOMPARE(test::awaitTask(remove("Bearer " + token->token.toUtf8())), 200);
        auto again = fixture_->makeClient();
        // The sign-in has to throw. Returning normally reaches QFAIL, and the code must say that
        // the user is unknown, not that the password is wrong.
        try {
            test::awaitTask(again->signInWithEmailAndPassword(
                QStringLiteral("e@example.org"), QStringLiteral("secret-55")));
            QFAIL("signed in to a deleted account");
        } catch (const AuthException &error) {
            QCOMPARE(error.code(), QStringLiteral("user-not-found"));
        }
    }

private:
    [[nodiscard]] QString url(const QString &path) const
    {
        // The path is appended as it is, so callers leave out the leading slash and the address in
        // the settings must end with one.
        return fixture_->authSettings().accountsUrl + path + QStringLiteral("?key=test-key");
    }
    [[nodiscard]] QString renewalUrl() const
    {
        return fixture_->authSettings().tokenUrl + QStringLiteral("v1/token?key=test-key");
    }

    std::unique_ptr<test::AuthServerFixture> fixture_;
    // Shared by all rows, while the fixture is replaced for each of them.
    QNetworkAccessManager network_;
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a source file and
// not in a header.
MOSALO_TEST(AuthServiceTest)
#include "auth_service_test.moc"
