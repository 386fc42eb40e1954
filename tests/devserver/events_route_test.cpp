/*
 * Posts analytics batches to a server in the test process and reads back the log files it writes.
 * One test runs a table of good and damaged bodies: a good batch becomes a JSON line in
 * events.ndjson, and a refused one leaves no file at all. The other sends large batches until the
 * log has been moved aside, then reads the older file before the newer to show that exactly the
 * latest batches survive, in order.
 */
#include "dev_server.h"
#include "events_route.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "sync_test_client.h"
#include "utils/json.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

class EventsRouteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Most bad rows change one thing in the same good body, so each refusal can be traced to that
    // change. replace() edits in place, hence the copy of good in each row.
    void storesWellFormedBatchesAndRefusesTheRest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray good
            = "{\"surface\":\"linux\",\"sessionId\":\"s-1\",\"deviceId\":\"did-1\","
              "\"consent\":{\"analytics\":true},\"app\":{},\"events\":[{\"name\":"
              "\"tag_created\",\"time\":1,\"path\":\"\",\"properties\":{}}]}";
        QTest::newRow("batch") << good << 200;
        // Forty bytes end inside the key "deviceId", which leaves JSON that cannot be parsed.
        QTest::newRow("truncated") << good.left(40) << 400;
        // Renaming the key keeps the JSON valid, so only the missing field can cause the refusal.
        QTest::newRow("no events") << QByteArray(good).replace("\"events\"", "\"other\"") << 400;
        QTest::newRow("event without name")
            << QByteArray(good).replace("\"name\"", "\"title\"") << 400;
        QTest::newRow("time as text")
            << QByteArray(good).replace("\"time\":1", "\"time\":\"1\"") << 400;
        QTest::newRow("properties as list")
            << QByteArray(good).replace("\"properties\":{}", "\"properties\":[]") << 400;
        QTest::newRow("not an object") << QByteArray("[]") << 400;
        // The batch, its events, an event and its properties take four of the levels.
        QTest::newRow("properties nested as deep as allowed") << QByteArray(good).replace(
            "\"properties\":{}", "\"properties\":{\"p\":" + test::nestedLists(124) + "}")
                                                              << 200;
        // The four outer levels and 125 lists make 129, one more than the 128 accepted in the row
        // above.
        QTest::newRow("properties nested one level deeper") << QByteArray(good).replace(
            "\"properties\":{}", "\"properties\":{\"p\":" + test::nestedLists(125) + "}")
                                                            << 400;
    }
    void storesWellFormedBatchesAndRefusesTheRest()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // A new folder and server for each row, so a log file found later can only come from this
        // body.
        QTemporaryDir dir;
        devserver::DevServer server(dir.filePath("data"));
        QVERIFY(server.listen() != 0);
        QNetworkAccessManager network;
        auto send = [&]() -> QCoro::Task<int> {
            QNetworkRequest request { QUrl(server.baseUrl() + "/api/events") };
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            std::unique_ptr<QNetworkReply> reply(network.post(request, body));
            co_await reply.get();
            // Without an HTTP answer the attribute is empty and converts to 0, which matches no
            // expected status.
            co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(test::awaitTask(send()), status);
        QFile stored(QDir(dir.filePath("data")).filePath("events.ndjson"));
        if (status != 200) {
            // The file must be absent, not just empty: a refused batch may not even create it.
            QVERIFY(!stored.exists());
            return;
        }
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const Json line = Json::parse(stored.readLine().toStdString());
        QCOMPARE(line["events"][0]["name"].get<std::string>(), "tag_created");
    }

    void keepsItsLogWithinTheCap()
    {
        test::SyncTestServer sync;
        const QDir data(sync.dataFolder());
        // Each batch is larger than 921600 bytes, which is 900 times 1024. The division below
        // rounds down, so three more batches bring the total to over twice the cap, and two files
        // within the cap cannot hold them all.
        const std::string pad(900 * 1024, 'x');
        // Enough to fill the log more than twice over.
        const int batches = int(2 * devserver::kMaxEventsLogBytes / pad.size()) + 3;
        for (int index = 0; index < batches; ++index) {
            // The index in the name identifies the batch when the logs are read back.
            const Json event { { "name", "e" + std::to_string(index) },
                { "time", 1 },
                { "properties", { { "pad", pad } } } };
            // Json::array makes events a list with one element, while the pairs around it form an
            // object.
            const Json body { { "surface", "linux" },
                { "sessionId", "s" },
                { "deviceId", "d" },
                { "events", Json::array({ event }) } };
            QCOMPARE(
                sync.send(
                        "POST", "/api/events", std::nullopt, QByteArray::fromStdString(body.dump()))
                    .status,
                200);
            // Checked after every batch, because a log that grew past the cap and was moved aside
            // later would look fine at the end.
            QVERIFY(
                QFileInfo(data.filePath("events.ndjson")).size() <= devserver::kMaxEventsLogBytes);
        }

        // The log was moved aside and the oldest batches are gone; the newest are kept in order.
        QVERIFY(
            QFileInfo(data.filePath("events.ndjson.1")).size() <= devserver::kMaxEventsLogBytes);
        QStringList names;
        // The file moved aside holds the older batches, so reading it first gives the names in the
        // order they were sent.
        for (const char *file : { "events.ndjson.1", "events.ndjson" }) {
            QFile log(data.filePath(file));
            QVERIFY(log.open(QIODevice::ReadOnly));
            while (!log.atEnd()) {
                const Json line = Json::parse(log.readLine().toStdString());
                names << QString::fromStdString(line["events"][0]["name"].get<std::string>());
            }
        }
        // Fewer names than batches proves that some were dropped; more than one is needed for the
        // order to mean anything.
        QVERIFY(names.size() > 1 && names.size() < batches);
        // If 5 of 11 batches remained, first would be 6 and the names would have to run from e6 to
        // e10. A gap, a repeat or a lost newest batch breaks the match.
        const int first = batches - int(names.size());
        for (int index = 0; index < names.size(); ++index)
            QCOMPARE(names[index], QStringLiteral("e%1").arg(first + index));
    }
};

MOSALO_TEST(EventsRouteTest)
#include "events_route_test.moc"
