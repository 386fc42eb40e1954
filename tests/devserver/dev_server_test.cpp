/*
 * Checks the server inside the test process. One test fetches the health answer from a DevServer
 * over HTTP; the other sends extremely deep JSON to a table of routes through SyncTestServer. For
 * each of those it expects a refusal with status 400, no stored events or sync operations, and a
 * server that still answers afterwards.
 */
#include "dev_server.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "sync_store.h"
#include "sync_test_client.h"
#include "utils/json.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

namespace {
// Far deeper than any stack walks: printing or copying it recursively overflows the stack.
constexpr int kFarTooDeep = 100000;
} // namespace

class DevServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersHealthCheckOnAFreeLoopbackPort()
    {
        QTemporaryDir dir;
        devserver::DevServer server(dir.filePath("data"));
        // Called without a port, so the server ends up on a free one and returns it; zero counts
        // as failure here.
        QVERIFY(server.listen() != 0);
        // The temporary directory supplies only the parent, so the data folder exists only if the
        // server made it.
        QVERIFY(QDir(dir.filePath("data")).exists());

        QNetworkAccessManager network;
        // The coroutine reaches network and server through the lambda's captures. Keeping the
        // lambda in a variable lets it outlive the task that awaitTask() runs to its end.
        auto task = [&]() -> QCoro::Task<QByteArray> {
            // The caller owns the reply that get() returns, so a unique_ptr deletes it when the
            // coroutine finishes.
            std::unique_ptr<QNetworkReply> reply(
                network.get(QNetworkRequest(QUrl(server.baseUrl() + "/healthz"))));
            co_await reply.get();
            co_return reply->readAll();
        };
        const Json body = Json::parse(test::awaitTask(task()).toStdString());
        QCOMPARE(body["status"].get<std::string>(), "ok");
    }

    // %1 in the body stands for the deep value.
    void refusesJsonNestedTooDeepOnEveryRoute_data()
    {
        // Apart from the deep value each body is small and well formed, and rows with withToken
        // set are sent as alice. That way a refusal comes from the depth and not from a syntax
        // error or a missing token.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("analytics events") << QByteArray("POST") << "/api/events" << false
                                          << QByteArray(R"({"surface":"linux","sessionId":"s",)"
                                                        R"("deviceId":"d","events":[{"name":"n",)"
                                                        R"("time":1,"properties":{"p":%1}}]})");
        QTest::newRow("sync upload")
            << QByteArray("POST") << "/api/sync/upload" << true
            << QByteArray(
                   R"({"batch":[{"op":"PUT","table":"tags","id":"t1","data":{"label":%1}}]})");
        QTest::newRow("sync stream") << QByteArray("POST") << "/sync/sync/stream" << true
                                     << QByteArray(R"({"client_id":"c","buckets":%1})");
        QTest::newRow("sign-up") << QByteArray("POST")
                                 << test::SyncTestServer::authPath("v1/accounts:signUp") << false
                                 << QByteArray(R"({"returnSecureToken":true,"tenant":%1})");
        QTest::newRow("account lookup")
            << QByteArray("POST") << test::SyncTestServer::authPath("v1/accounts:lookup") << false
            << QByteArray(R"({"idToken":%1})");
        QTest::newRow("photo upload addresses")
            << QByteArray("POST") << "/api/photos/uploads" << true
            << QByteArray(R"({"contentType":"image/jpeg","size":10,"thumbnailSize":5,"x":%1})");
        QTest::newRow("photo release")
            << QByteArray("DELETE") << "/api/photos" << true << QByteArray(R"({"url":"x","x":%1})");
    }
    // The server shares the test's process, so a stack overflow in any route would end the whole
    // test run instead of failing one row.
    void refusesJsonNestedTooDeepOnEveryRoute()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, withToken);
        QFETCH(QByteArray, body);
        test::SyncTestServer sync;
        const auto token = withToken ? std::optional(sync.tokenFor("alice")) : std::nullopt;

        // The placeholder stands unquoted in the body, so {"idToken":%1} becomes
        // {"idToken":[[...]]} with 100000 lists. The text is replaced in a copy of the fetched
        // body.
        const auto answer = sync.send(
            method, path, token, QByteArray(body).replace("%1", test::nestedLists(kFarTooDeep)));

        QCOMPARE(answer.status, 400);
        // An error may be an object or plain text depending on the route, and both are accepted.
        QVERIFY(answer.json()["error"].is_object() || answer.json()["error"].is_string());
        // The side effects are checked for every row, whichever route it used: no event log was
        // created, and alice's bucket still stands at operation 0.
        QVERIFY(!QFile::exists(QDir(sync.dataFolder()).filePath("events.ndjson")));
        QCOMPARE(sync.server().syncStore().bucketState("alice").lastOpId, 0);
        // A last request shows that the server keeps serving after the refusal.
        QCOMPARE(sync.send("GET", "/healthz", std::nullopt).status, 200);
    }
};

MOSALO_TEST(DevServerTest)
#include "dev_server_test.moc"
