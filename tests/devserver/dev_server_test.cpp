#include "dev_server.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

class DevServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersHealthCheckOnAFreeLoopbackPort()
    {
        QTemporaryDir dir;
        devserver::DevServer server(dir.filePath("data"));
        QVERIFY(server.listen() != 0);
        QVERIFY(QDir(dir.filePath("data")).exists());

        QNetworkAccessManager network;
        auto task = [&]() -> QCoro::Task<QByteArray> {
            std::unique_ptr<QNetworkReply> reply(
                network.get(QNetworkRequest(QUrl(server.baseUrl() + "/healthz"))));
            co_await reply.get();
            co_return reply->readAll();
        };
        const Json body = Json::parse(test::awaitTask(task()).toStdString());
        QCOMPARE(body["status"].get<std::string>(), "ok");
    }
};

MOSALO_TEST(DevServerTest)
#include "dev_server_test.moc"
