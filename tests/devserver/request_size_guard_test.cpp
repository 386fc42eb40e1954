/*
 * Sends bodies around and beyond the size limits and expects status 413 with no effect on the
 * stored data. Ordinary cases go through SyncTestServer::send(), while a raw QTcpSocket is used
 * where the test must control the framing, such as chunked bodies or a body that is announced but
 * not sent. JSON and form routes share a limit of 1048576 bytes; photo uploads have a larger one
 * of their own. The tests also check that the last permitted byte still passes and that the server
 * goes on answering afterwards.
 */
#include "dev_server.h"
#include "request_size_guard.h"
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
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// 2097152 bytes, twice the general limit of 1048576, so the bodies built from it are too large
// whatever text surrounds the padding.
constexpr qint64 kTwoMiB = 2 * 1024 * 1024;

// A well-formed analytics batch whose text is exactly `size` bytes long.
QByteArray eventsBatchOfSize(qint64 size)
{
    // The batch is first written with an empty pad to measure its fixed text. With 150 bytes of
    // fixed text and a size of 1000, the pad gets 850 characters. The size must not be smaller
    // than the fixed text.
    const Json event { { "name", "n" }, { "time", 1 }, { "properties", { { "pad", "" } } } };
    const Json batch { { "surface", "linux" },
        { "sessionId", "s" },
        { "deviceId", "d" },
        { "events", Json::array({ event }) } };
    const QByteArray text = QByteArray::fromStdString(batch.dump());
    // The pattern occurs once and is put back with the filler between its quotes, so the length
    // grows by exactly the missing number of bytes.
    return QByteArray(text).replace(
        "\"pad\":\"\"", "\"pad\":\"" + QByteArray(size - text.size(), 'x') + '"');
}

// `object` with a member "pad" of two MiB.
QByteArray padded(Json object)
{
    object["pad"] = std::string(kTwoMiB, 'x');
    return QByteArray::fromStdString(object.dump());
}

QByteArray padding()
{
    return QByteArray(kTwoMiB, 'x');
}

} // namespace

// Every route of the stand-in takes a body of a bounded size, whatever it would make of it.
class RequestSizeGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row as well, so the checks for untouched data start from a fresh
    // server.
    void init() { sync_ = std::make_unique<test::SyncTestServer>(); }
    void cleanup() { sync_.reset(); }

    void refusesBodiesLargerThanTheirRouteTakes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Rows for routes that need an account get a valid token, so that a 401 cannot hide the
        // size check.
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("analytics events")
            << QByteArray("POST") << "/api/events" << false << eventsBatchOfSize(kTwoMiB);
        QTest::newRow("sync upload") << QByteArray("POST") << "/api/sync/upload" << true
                                     << padded(Json { { "batch",
                                            { { { "op", "PUT" },
                                                { "table", "tags" },
                                                { "id", "t1" },
                                                { "data", { { "label", "x" } } } } } } });
        QTest::newRow("sync stream") << QByteArray("POST") << "/sync/sync/stream" << true
                                     << padded(Json { { "client_id", 7 } });
        // A GET and, further down, a DELETE are given a body too: the bound also holds where the
        // route has no use for one.
        QTest::newRow("write checkpoint")
            << QByteArray("GET") << "/sync/write-checkpoint2.json?client_id=c" << true << padding();
        QTest::newRow("sign-up") << QByteArray("POST")
                                 << test::SyncTestServer::authPath("v1/accounts:signUp") << false
                                 << padded(Json {
                                        { "email", "a@example.org" }, { "password", "secret-1" } });
        // This body is form text and not JSON, and it falls under the same limit.
        QTest::newRow("token renewal")
            << QByteArray("POST") << test::SyncTestServer::tokenPath() << false
            << "grant_type=refresh_token&refresh_token=" + padding();
        QTest::newRow("photo upload addresses")
            << QByteArray("POST") << "/api/photos/uploads" << true
            << padded(Json {
                   { "contentType", "image/jpeg" }, { "size", 10 }, { "thumbnailSize", 5 } });
        QTest::newRow("legend scan outcome")
            << QByteArray("POST") << "/api/legend-scan/s1/outcome" << true
            << padded(Json { { "result", "closed" }, { "rows", Json::array() } });
        QTest::newRow("account deletion")
            << QByteArray("DELETE") << "/api/account" << true << padding();
        // The expected answer is 413 and not 404, so the size is judged even when no route
        // matches.
        QTest::newRow("no such route") << QByteArray("POST") << "/nowhere" << false << padding();
    }
    void refusesBodiesLargerThanTheirRouteTakes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, withToken);
        QFETCH(QByteArray, body);
        // The token is made here and not in the data function, because the server exists only once
        // init() has run.
        const auto token = withToken ? std::optional(sync_->tokenFor("alice")) : std::nullopt;

        const auto answer = sync_->send(method, path, token, body);

        QCOMPARE(answer.status, 413);
        QCOMPARE(answer.json()["error"]["status"].get<int>(), 413);
        QCOMPARE(answer.json()["error"]["message"].get<std::string>(),
            "The request body is larger than 1048576 bytes");
        // The analytics and sync bodies are otherwise well formed and would leave a trace if a
        // route handled them: an events file, or an op id above 0 for alice.
        QVERIFY(!QFile::exists(QDir(sync_->dataFolder()).filePath("events.ndjson")));
        QCOMPARE(sync_->server().syncStore().bucketState("alice").lastOpId, 0);
        // The account is still there.
        QCOMPARE(sync_->send("GET", "/sync/write-checkpoint2.json?client_id=c", token).status,
            withToken ? 200 : 401);
    }

    void takesAJsonBodyOfExactlyTheLimit()
    {
        // The limit is inclusive: 1048576 bytes pass, and 1048577 bytes, sent next, do not.
        const auto answer = sync_->send(
            "POST", "/api/events", std::nullopt, eventsBatchOfSize(devserver::kMaxJsonBodyBytes));
        QCOMPARE(answer.status, 200);
        const auto oneMore = sync_->send("POST",
            "/api/events",
            std::nullopt,
            eventsBatchOfSize(devserver::kMaxJsonBodyBytes + 1));
        QCOMPARE(oneMore.status, 413);
    }

    void refusesAnOversizedBodyThatAnnouncesNoLength()
    {
        // Chunked, so the size shows only in the body itself.
        QTcpSocket socket;
        QByteArray received;
        // The slot runs while the QTRY macros below spin the event loop; without them nothing
        // would be received.
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, sync_->server().port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write("POST /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray body = eventsBatchOfSize(kTwoMiB);
        // Each chunk is its length in hexadecimal, a line break, the bytes and another line break.
        // A full part of 65536 bytes is announced as "10000", and two MiB make 32 of them.
        for (qsizetype at = 0; at < body.size(); at += 64 * 1024) {
            const QByteArray part = body.mid(at, 64 * 1024);
            socket.write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
        }
        // A chunk of length zero ends the body, so this request is complete, unlike the chunked
        // one in the next test.
        socket.write("0\r\n\r\n");

        // The blank line after the headers is enough to wait for, as only the status line is
        // examined.
        QTRY_VERIFY_WITH_TIMEOUT(received.contains("\r\n\r\n"), 10000);
        QVERIFY2(received.startsWith("HTTP/1.1 413"), received.left(100).constData());
        QVERIFY(!QFile::exists(QDir(sync_->dataFolder()).filePath("events.ndjson")));
    }

    // The answer comes while the client is still to send most of the body: nothing waits for
    // (or keeps) more than the route takes.
    void refusesBeforeReadingPastTheLimit_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("bodyPart");
        const QByteArray chunks = [] {
            QByteArray sent;
            const QByteArray part(64 * 1024, 'x');
            // Seventeen parts of 65536 bytes are 1114112, just past the limit; sixteen would be
            // exactly 1048576 and still allowed. No zero-length chunk follows, so the server
            // cannot wait for the end.
            for (int i = 0; i < 17; ++i)
                sent += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
            return sent;
        }();
        // 314572800 is 300 * 1024 * 1024. Only the header is sent, so the answer has to follow
        // from the announced length.
        QTest::newRow("announced length of 300 MB, no body yet")
            << QByteArray("POST /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/json\r\nContent-Length: 314572800\r\n\r\n")
            << QByteArray();
        // 8388609 is 8 * 1024 * 1024 + 1, and just 1000 bytes of it are sent.
        QTest::newRow("photo announced beyond its own limit") << QByteArray(
            "PUT /photos/a/b.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Length: 8388609\r\n\r\n") << QByteArray(1000, 'p');
        QTest::newRow("chunked body past the limit, not ended")
            << QByteArray("POST /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")
            << chunks;
        // The five bytes of "hello" belong to the first request. They must be counted off exactly,
        // or the head of the second request, one byte over the limit, would not be recognised.
        QTest::newRow("after a request with a body on the same connection") << QByteArray(
            "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\n"
            "hello"
            "POST /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Length: 1048577\r\n\r\n") << QByteArray();
    }
    void refusesBeforeReadingPastTheLimit()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, bodyPart);
        QTcpSocket socket;
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, sync_->server().port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write(head + bodyPart);

        // The text is searched for anywhere in the input, because in the last row the answer to
        // /healthz may stand before it.
        QTRY_VERIFY_WITH_TIMEOUT(received.contains("HTTP/1.1 413 Payload Too Large"), 5000);
        // The connection ends; nothing of the request reached a route.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        received += socket.readAll();
        // Cuts off an earlier answer, so that the checks below apply to the 413 alone.
        const QByteArray answer = received.mid(received.indexOf("HTTP/1.1 413"));
        QVERIFY(answer.contains("Connection: close"));
        // The number is left out of the comparison, since the photo row has another limit than the
        // JSON rows.
        QVERIFY2(answer.contains("\"The request body is larger than "), answer.constData());
        QVERIFY(!QFile::exists(QDir(sync_->dataFolder()).filePath("events.ndjson")));
        // The stand-in serves the next connection as before.
        QCOMPARE(sync_->send("GET", "/healthz", std::nullopt).status, 200);
    }

    void takesAPhotoUpToItsOwnLimit()
    {
        // Three MiB lie above the general limit but below the one for photos, so success shows
        // that the upload route is measured by its own.
        const qint64 photoSize = 3 * 1024 * 1024;
        const Json request {
            { "contentType", "image/jpeg" }, { "size", photoSize }, { "thumbnailSize", 5 }
        };
        const Json targets = sync_
                                 ->send("POST",
                                     "/api/photos/uploads",
                                     sync_->tokenFor("alice"),
                                     QByteArray::fromStdString(request.dump()))
                                 .json();
        const QString uploadUrl
            = QString::fromStdString(targets["photo"]["uploadUrl"].get<std::string>());
        const QByteArray photo(photoSize, 'p');

        QCOMPARE(put(uploadUrl, photo), 200);
        // The address was used up by the line above, yet the answer is 413: the size is judged
        // before the address.
        QCOMPARE(put(uploadUrl, QByteArray(devserver::kMaxPhotoBodyBytes + 1, 'p')), 413);
        // send() is given a path, so the base address is cut off the front of the public URL.
        const auto served = sync_->send("GET",
            QString::fromStdString(targets["photo"]["url"].get<std::string>())
                .mid(sync_->server().baseUrl().size()),
            std::nullopt);
        QCOMPARE(served.status, 200);
        QCOMPARE(served.body.size(), photoSize);
    }

private:
    // Uploads to a complete address and returns the status, or 0 if no HTTP answer came. The
    // lambda's references to the arguments stay valid because awaitTask() returns only with the
    // finished result.
    int put(const QString &url, const QByteArray &bytes)
    {
        auto exchange = [&]() -> QCoro::Task<int> {
            QNetworkRequest request { QUrl(url) };
            request.setRawHeader("content-type", "image/jpeg");
            std::unique_ptr<QNetworkReply> reply(network_.put(request, bytes));
            co_await reply.get();
            co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        return test::awaitTask(exchange());
    }

    std::unique_ptr<test::SyncTestServer> sync_;
    QNetworkAccessManager network_;
};

MOSALO_TEST(RequestSizeGuardTest)
#include "request_size_guard_test.moc"
