/*
 * Checks over HTTP how an account's desktop access status is read, requested, stored and
 * forgotten. Each data row gets its own SyncTestServer, on which a test first sets the default for
 * new accounts, then obtains tokens by account name and sends requests with them. statusOf()
 * reduces an answer to one text, so that a status and an HTTP error can be compared in the same
 * way. What must outlast a request is checked by restarting the server or by reading its JSON
 * file.
 */
#include "desktop_access_routes.h"
#include "dev_server.h"
#include "support/test_registry.h"
#include "sync_test_client.h"
#include "utils/json.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
const QString kCheck = QStringLiteral("/api/desktop-access");
const QString kRequest = QStringLiteral("/api/desktop-access/request");
// Holds the three texts that a request must carry; the rows of the rejection test each spoil this
// shape.
const QByteArray kRequestBody
    = R"({"platform":"linux","osVersion":"Ubuntu 24.04.1 LTS","appVersion":"1.4.0+45"})";

// The "status" of an answer, or its HTTP status when it has none.
QString statusOf(const test::HttpAnswer &answer)
{
    // Gives a text such as "HTTP 401", so a failed comparison shows what the server answered.
    if (answer.status != 200)
        return QStringLiteral("HTTP %1").arg(answer.status);
    const Json body = answer.json();
    // Keeps the lookup below from running on an array or on an object without the key. No test
    // expects this text, so it fails the comparison.
    if (!body.is_object() || !body.contains("status"))
        return QStringLiteral("no status");
    return QString::fromStdString(body["status"].get<std::string>());
}
} // namespace

// GET /api/desktop-access and POST /api/desktop-access/request of the stand-in.
class DesktopAccessRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { server_ = std::make_unique<test::SyncTestServer>(); }
    void cleanup() { server_.reset(); }

    void answersOnlyAValidToken_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token");
        QTest::newRow("check without a token") << QByteArray("GET") << kCheck << QString();
        QTest::newRow("request without a token") << QByteArray("POST") << kRequest << QString();
        QTest::newRow("check with a forged token")
            << QByteArray("GET") << kCheck << "eyJhbGciOiJFZERTQSJ9.e30.c2ln";
        QTest::newRow("request with a forged token")
            << QByteArray("POST") << kRequest << "eyJhbGciOiJFZERTQSJ9.e30.c2ln";
    }
    void answersOnlyAValidToken()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, token);
        // An empty cell in the token column stands for no token and is passed as nullopt. A POST
        // carries a valid body, so only the token can be the reason for a refusal.
        const auto answer = server_->send(method,
            path,
            token.isEmpty() ? std::nullopt : std::optional<QString>(token),
            method == "POST" ? kRequestBody : QByteArray());
        QCOMPARE(answer.status, 401);
        // The server is new in each row, so the file would exist only if the refused request had
        // stored something.
        QCOMPARE(QFile::exists(storedStatusesPath()), false);
    }

    // An empty setBefore leaves the account at the default for new accounts. Only "none" changes
    // on a request; "requested" and "allowed" stay.
    void requestTurnsNoneIntoRequestedAndKeepsTheRest_data()
    {
        QTest::addColumn<bool>("newAccountsAllowed");
        QTest::addColumn<QString>("setBefore");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("new account") << true << QString() << "allowed"
                                     << "allowed";
        QTest::newRow("new account while new ones start without access")
            << false << QString() << "none"
            << "requested";
        // New accounts start without access in this row and the next, so the status must come from
        // setBefore and not from the default.
        QTest::newRow("already requested") << false << "requested"
                                           << "requested"
                                           << "requested";
        QTest::newRow("granted") << false << "allowed"
                                 << "allowed"
                                 << "allowed";
    }
    void requestTurnsNoneIntoRequestedAndKeepsTheRest()
    {
        QFETCH(bool, newAccountsAllowed);
        QFETCH(QString, setBefore);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Must come before the first check, since a new account takes its status from this
        // setting.
        server_->server().desktopAccess().setNewAccountsAllowed(newAccountsAllowed);
        // Statuses are kept under the same name that tokenFor() takes, and one can be set before
        // that account has a token.
        if (!setBefore.isEmpty())
            server_->server().desktopAccess().setStatus(QStringLiteral("painter"), setBefore);
        const QString token = server_->tokenFor(QStringLiteral("painter"));
        const QString other = server_->tokenFor(QStringLiteral("neighbour"));

        QCOMPARE(statusOf(server_->send("GET", kCheck, token)), before);
        QCOMPARE(statusOf(server_->send("POST", kRequest, token, kRequestBody)), after);
        QCOMPARE(statusOf(server_->send("GET", kCheck, token)), after);
        // Asking a second time changes nothing, so a client may repeat its request.
        QCOMPARE(statusOf(server_->send("POST", kRequest, token, kRequestBody)), after);
        // Another account keeps its own status.
        QCOMPARE(statusOf(server_->send("GET", kCheck, other)),
            newAccountsAllowed ? QStringLiteral("allowed") : QStringLiteral("none"));

        // A restarted stand-in, whose new accounts are allowed again, remembers both.
        server_->restart();
        // The tokens are obtained again from the restarted server.
        QCOMPARE(
            statusOf(server_->send("GET", kCheck, server_->tokenFor(QStringLiteral("painter")))),
            after);
        // The neighbour never sent a request. Its "none" survives although the default is now
        // "allowed", so a status given once is kept and not worked out anew.
        QCOMPARE(
            statusOf(server_->send("GET", kCheck, server_->tokenFor(QStringLiteral("neighbour")))),
            newAccountsAllowed ? QStringLiteral("allowed") : QStringLiteral("none"));
    }

    void rejectsARequestWithoutTheClientsTexts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("platform=linux");
        QTest::newRow("an array") << QByteArray(R"(["linux","24.04","1.4.0"])");
        QTest::newRow("app version missing")
            << QByteArray(R"({"platform":"linux","osVersion":"Ubuntu 24.04.1 LTS"})");
        QTest::newRow("platform not a text")
            << QByteArray(R"({"platform":1,"osVersion":"24.04","appVersion":"1.4.0"})");
        // Checks that 200 lists inside one another are refused with 400 like any other bad body.
        QTest::newRow("nested too deep") << test::nestedLists(200);
    }
    void rejectsARequestWithoutTheClientsTexts()
    {
        QFETCH(QByteArray, body);
        // Starting from "none" makes a wrongly accepted request visible, because an allowed
        // account would look the same before and after.
        server_->server().desktopAccess().setNewAccountsAllowed(false);
        const QString token = server_->tokenFor(QStringLiteral("painter"));

        QCOMPARE(server_->send("POST", kRequest, token, body).status, 400);
        QCOMPARE(statusOf(server_->send("GET", kCheck, token)), QStringLiteral("none"));
    }

    // Two accounts ask for access and one is deleted; the other shows that only the deleted one's
    // entry goes.
    void forgetsTheStatusOfADeletedAccount()
    {
        server_->server().desktopAccess().setNewAccountsAllowed(false);
        const QString gone = server_->tokenFor(QStringLiteral("gone"));
        const QString kept = server_->tokenFor(QStringLiteral("kept"));
        QCOMPARE(statusOf(server_->send("POST", kRequest, gone, kRequestBody)),
            QStringLiteral("requested"));
        QCOMPARE(statusOf(server_->send("POST", kRequest, kept, kRequestBody)),
            QStringLiteral("requested"));

        QCOMPARE(server_->send("DELETE", "/api/account", gone).status, 200);

        // The token was valid a moment ago and is refused now that its account is gone.
        QCOMPARE(server_->send("GET", kCheck, gone).status, 401);
        QFile stored(storedStatusesPath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Compares the whole file, so a leftover entry for the deleted account would show.
        QCOMPARE(test::jsonText(parseJson(stored.readAll().toStdString())),
            QStringLiteral(R"({"kept":"requested"})"));
    }

private:
    [[nodiscard]] QString storedStatusesPath() const
    {
        // The server writes this file itself, so the name here has to match the one it uses.
        return QDir(server_->dataFolder()).filePath(QStringLiteral("desktop_access.json"));
    }

    std::unique_ptr<test::SyncTestServer> server_;
};

MOSALO_TEST(DesktopAccessRoutesTest)
#include "desktop_access_routes_test.moc"
