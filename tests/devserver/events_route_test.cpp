#include "dev_server.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

class EventsRouteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storesWellFormedBatchesAndRefusesTheRest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray good
            = "{\"surface\":\"linux\",\"sessionId\":\"s-1\",\"deviceId\":\"did-1\","
              "\"consent\":{\"analytics\":true},\"app\":{},\"events\":[{\"name\":"
              "\"tag_created\",\"time\":1,\"path\":\"\",\"properties\":{}}]}";
        QTest::newRow("batch") << good << 200;
        QTest::newRow("truncated") << good.left(40) << 400;
        QTest::newRow("no events") << QByteArray(good).replace("\"events\"", "\"other\"") << 400;
        QTest::newRow("event without name")
            << QByteArray(good).replace("\"name\"", "\"title\"") << 400;
        QTest::newRow("time as text")
            << QByteArray(good).replace("\"time\":1", "\"time\":\"1\"") << 400;
        QTest::newRow("properties as list")
            << QByteArray(good).replace("\"properties\":{}", "\"properties\":[]") << 400;
        QTest::newRow("not an object") << QByteArray("[]") << 400;
    }
    void storesWellFormedBatchesAndRefusesTheRest()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QTemporaryDir dir;
        devserver::DevServer server(dir.filePath("data"));
        QVERIFY(server.listen() != 0);
        QNetworkAccessManager network;
        auto send = [&]() -> QCoro::Task<int> {
            QNetworkRequest request { QUrl(server.baseUrl() + "/api/events") };
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            std::unique_ptr<QNetworkReply> reply(network.post(request, body));
            co_await reply.get();
            co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(test::awaitTask(send()), status);
        QFile stored(QDir(dir.filePath("data")).filePath("events.ndjson"));
        if (status != 200) {
            QVERIFY(!stored.exists());
            return;
        }
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const Json line = Json::parse(stored.readLine().toStdString());
        QCOMPARE(line["events"][0]["name"].get<std::string>(), "tag_created");
    }
};

MOSALO_TEST(EventsRouteTest)
#include "events_route_test.moc"
