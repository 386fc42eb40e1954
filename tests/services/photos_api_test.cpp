/*
 * Checks PhotosApi's upload and release calls, and thumbnailUrlFor on its own. An upload first
 * posts the sizes to get two upload addresses, then PUTs the photo and the thumbnail to them; a
 * release sends a DELETE. A QHttpServer in the test's own thread plays both the API and the
 * storage, recording requests in members and answering from others that a test sets before its
 * call. Requests are served while awaitTask waits, so records are read after it returns. Tests
 * about broken connections use a plain QTcpServer or a port with no listener instead.
 */
#include "services/photo_encoder.h"
#include "services/photos_api.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>

using namespace mosalo;
using test::awaitTask;
using test::LogCapture;
using Status = QHttpServerResponder::StatusCode;

namespace {
// The sizes are 3 + 300000 = 300003 and 3 + 40000 = 40003 bytes. The tests expect these numbers in
// the address request and in the content-length header, so changing them here means changing them
// there.
PhotoRenditions renditions()
{
    QByteArray photo("\xFF\xD8\xFF");
    photo.append(300'000, 'p');
    QByteArray thumbnail("\xFF\xD8\xFF");
    thumbnail.append(40'000, 't');
    return { photo, thumbnail, QStringLiteral("image/jpeg") };
}

// A nullopt token stands for a signed-out user.
PhotosApi::TokenFunction photosTokenOf(std::optional<QString> token)
{
    // A copy on every call: co_return of an lvalue moves from it in this QCoro version.
    return [token]() -> QCoro::Task<std::optional<QString>> { co_return std::optional(token); };
}

PhotosApi::ClientHeadersFunction fixedClientHeaders()
{
    return []() -> QCoro::Task<std::shared_ptr<const ClientHeaderMap>> {
        co_return std::make_shared<const ClientHeaderMap>(
            ClientHeaderMap { { "x-mosalo-platform", "linux" }, { "x-mosalo-build", "45" } });
    };
}

// Awaits the upload and hands back the exception it threw, so that a test can compare its parts.
// If the upload succeeds, the result has the stage "no failure", which no test expects, so the
// caller's next comparison fails.
PhotoUploadException uploadFailure(QCoro::Task<QString> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const PhotoUploadException &error) {
        return error;
    }
    return PhotoUploadException("no failure", std::nullopt, std::nullopt);
}
} // namespace

// The photo API against a small server on a loopback port whose answers each test chooses.
class PhotosApiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test uses one object for all the tests, so members changed by an earlier test or data row
    // must be reset here. The routes capture this and read the members when a request arrives,
    // which lets a test change the answers after init has run.
    void init()
    {
        server_ = std::make_unique<QHttpServer>();
        targetRequests_ = 0;
        photoPuts_.clear();
        thumbnailPuts_.clear();
        putStatuses_.clear();
        targetsAnswer_ = {};
        releaseStatus_ = Status::NoContent;
        lastReleaseBody_.clear();
        server_->route("/api/photos/uploads",
            QHttpServerRequest::Method::Post,
            [this](const QHttpServerRequest &request) {
                // Counted before the answer is built, so the first request gets addresses ending
                // in -1 and the second gets -2.
                ++targetRequests_;
                lastTargetsHeaders_ = request.headers();
                lastTargetsBody_ = request.body();
                // An empty function means the normal answer; a test that sets one replaces the
                // whole response, status included.
                if (targetsAnswer_)
                    return targetsAnswer_();
                return QHttpServerResponse("application/json", targets(targetRequests_));
            });
        server_->route("/store/<arg>",
            QHttpServerRequest::Method::Put,
            [this](const QString &name, const QHttpServerRequest &request) {
                (name.startsWith("photo") ? photoPuts_ : thumbnailPuts_).append(request);
                // Names without an entry are answered with 200, so a test lists just the uploads
                // it wants refused. The append above turns the request into a Received through its
                // implicit constructor.
                const Status status = putStatuses_.value(name, Status::Ok);
                return QHttpServerResponse(status);
            });
        server_->route("/api/photos",
            QHttpServerRequest::Method::Delete,
            [this](const QHttpServerRequest &request) {
                lastReleaseBody_ = request.body();
                lastReleaseHeaders_ = request.headers();
                return QHttpServerResponse(releaseStatus_);
            });
        // No port is given, so the system picks a free one, and 0 signals failure. Addresses built
        // by base() are valid from here on.
        port_ = server_->listen(QHostAddress::LocalHost);
        QVERIFY(port_ != 0);
    }

    void cleanup() { server_.reset(); }

    void uploadsBothRenditionsToTheirAddresses()
    {
        PhotosApi api = makeApi();
        const PhotoRenditions sent = renditions();
        const QString url = awaitTask(api.upload(sent));
        // The caller receives the photo's public address, not the one the bytes were sent to.
        QCOMPARE(url, base() + "/public/photo-1.jpg");

        QCOMPARE(header(lastTargetsHeaders_, "authorization"), QByteArray("Bearer token-1"));
        QCOMPARE(header(lastTargetsHeaders_, "content-type"), QByteArray("application/json"));
        QCOMPARE(header(lastTargetsHeaders_, "x-mosalo-platform"), QByteArray("linux"));
        QCOMPARE(header(lastTargetsHeaders_, "x-mosalo-build"), QByteArray("45"));
        // Parsing and dumping again removes differences in spacing before the comparison with the
        // compact text.
        const Json body = Json::parse(lastTargetsBody_.toStdString());
        QCOMPARE(QString::fromStdString(body.dump()),
            QStringLiteral(R"({"contentType":"image/jpeg","size":300003,"thumbnailSize":40003})"));

        QCOMPARE(photoPuts_.size(), 1);
        QCOMPARE(thumbnailPuts_.size(), 1);
        QCOMPARE(photoPuts_[0].body, sent.photo);
        QCOMPARE(thumbnailPuts_[0].body, sent.thumbnail);
        // This header comes from the uploadHeaders of the address answer, so its arrival shows
        // that they are passed on with the PUT.
        QCOMPARE(header(photoPuts_[0].headers, "x-upload-grant"), QByteArray("grant-photo-1"));
        QCOMPARE(header(photoPuts_[0].headers, "content-type"), QByteArray("image/jpeg"));
        QCOMPARE(header(photoPuts_[0].headers, "content-length"), QByteArray("300003"));
        // The account's token belongs to the API and must not be sent along to the storage
        // address.
        QVERIFY(header(photoPuts_[0].headers, "authorization").isEmpty());
    }

    void progressRisesToTheWhole()
    {
        PhotosApi api = makeApi();
        QList<double> fractions;
        awaitTask(api.upload(renditions(), [&](double f) { fractions.append(f); }));
        // Also guards the first() and last() calls below, which need a non-empty list.
        QVERIFY(!fractions.isEmpty());
        // Repeated values are allowed, but a step back is not.
        for (qsizetype i = 1; i < fractions.size(); ++i)
            QVERIFY(fractions[i] >= fractions[i - 1]);
        QCOMPARE(fractions.last(), 1.0);
        QVERIFY(fractions.first() > 0 && fractions.first() <= 1.0);
    }

    void refusedUploadAddressIsAnsweredWithFreshAddressesOnce()
    {
        // Refuses the thumbnail of the first attempt alone; the second attempt uses the name
        // thumbnail-2 and gets through.
        putStatuses_.insert("thumbnail-1", Status::Forbidden);
        PhotosApi api = makeApi();
        LogCapture log;
        QList<double> fractions;
        const QString url
            = awaitTask(api.upload(renditions(), [&](double f) { fractions.append(f); }));
        // The result must come from the second pair of addresses. The photo had already been
        // stored under photo-1, yet it is sent again, which is why both lists hold two entries.
        QCOMPARE(url, base() + "/public/photo-2.jpg");
        QCOMPARE(targetRequests_, 2);
        QCOMPARE(photoPuts_.size(), 2);
        QCOMPARE(thumbnailPuts_.size(), 2);
        QCOMPARE(log.count(LogCapture::Level::warning,
                     "Photo upload URL rejected, requesting new ones: "
                     "PhotoUploadException(put_thumbnail, status: 403, cause: null)"),
            1);
        // Checks the end value alone, since this upload restarts partway.
        QCOMPARE(fractions.last(), 1.0);
    }

    void secondRefusalFailsAtTheThumbnail()
    {
        putStatuses_.insert("thumbnail-1", Status::Forbidden);
        putStatuses_.insert("thumbnail-2", Status::Forbidden);
        PhotosApi api = makeApi();
        const auto error = uploadFailure(api.upload(renditions()));
        QCOMPARE(error.stage(), QStringLiteral("put_thumbnail"));
        QCOMPARE(error.statusCode(), std::optional<int>(403));
        // Two address requests and no third: the fresh addresses are a single second chance, after
        // which the 403 reaches the caller.
        QCOMPARE(targetRequests_, 2);
        QCOMPARE(thumbnailPuts_.size(), 2);
    }

    void otherStorageRefusalsAreNotRetried()
    {
        putStatuses_.insert("photo-1", Status::InternalServerError);
        PhotosApi api = makeApi();
        const auto error = uploadFailure(api.upload(renditions()));
        // The photo's own upload has the stage "put", while the thumbnail's is "put_thumbnail". A
        // 500 does not suggest a stale address, so no new ones are requested.
        QCOMPARE(error.toString(),
            QStringLiteral("PhotoUploadException(put, status: 500, cause: null)"));
        QCOMPARE(targetRequests_, 1);
    }

    void refusedAddressRequestIsNotRetried_data()
    {
        QTest::addColumn<int>("status");
        // The same status brings a retry when the storage answers it, but not here, where the API
        // itself refuses to give addresses.
        QTest::newRow("forbidden") << 403;
        QTest::newRow("unauthorised") << 401;
        QTest::newRow("server error") << 500;
    }

    void refusedAddressRequestIsNotRetried()
    {
        QFETCH(int, status);
        // The status is captured by value because the function is stored in a member and outlives
        // this test's locals.
        targetsAnswer_ = [status] { return QHttpServerResponse(Status(status)); };
        PhotosApi api = makeApi();
        const auto error = uploadFailure(api.upload(renditions()));
        QCOMPARE(error.stage(), QStringLiteral("request_urls"));
        QCOMPARE(error.statusCode(), std::optional<int>(status));
        // With a status from the server, the cause stays empty; it is filled when there is no
        // usable status or the answer cannot be read.
        QCOMPARE(error.cause(), std::nullopt);
        QCOMPARE(targetRequests_, 1);
        QCOMPARE(photoPuts_.size(), 0);
    }

    void signedOutSendsNothing()
    {
        // Built by hand because makeApi always supplies a token.
        PhotosApi api(&network_, { base() }, photosTokenOf(std::nullopt), fixedClientHeaders());
        LogCapture log;
        const auto error = uploadFailure(api.upload(renditions()));
        QCOMPARE(error.toString(),
            QStringLiteral("PhotoUploadException(request_urls, status: null, cause: signed out)"));
        QCOMPARE(targetRequests_, 0);
        QCOMPARE(log.count(LogCapture::Level::warning, "retrying"), 0);
    }

    void unreadableAddressAnswerFails_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // A complete photo half, so the rows built on it can put the defect elsewhere in the
        // answer.
        const QByteArray photo
            = "\"photo\":{\"url\":\"u\",\"uploadUrl\":\"http://h/p\",\"uploadHeaders\":{}}";
        QTest::newRow("no thumbnail") << QByteArray("application/json") << "{" + photo + "}";
        QTest::newRow("url not a text")
            << QByteArray("application/json")
            << QByteArray("{\"photo\":{\"url\":5,\"uploadUrl\":\"http://h/"
                          "p\",\"uploadHeaders\":{}},\"thumbnail\":{}}");
        QTest::newRow("header not a text") << QByteArray("application/json")
                                           << "{" + photo
                + ",\"thumbnail\":{\"url\":\"t\",\"uploadUrl\":\"http://h/"
                  "t\",\"uploadHeaders\":{\"a\":1}}}";
        // The upload address must be absolute: "/t" has no host to send the bytes to.
        QTest::newRow("relative upload address")
            << QByteArray("application/json")
            << "{" + photo + R"(,"thumbnail":{"url":"t","uploadUrl":"/t","uploadHeaders":{}}})";
        QTest::newRow("not an object") << QByteArray("application/json") << QByteArray("[1,2]");
        QTest::newRow("truncated") << QByteArray("application/json") << "{" + photo.left(30);
        QTest::newRow("empty") << QByteArray("application/json") << QByteArray();
        QTest::newRow("wrong content type") << QByteArray("text/html") << "{" + photo + "}";
    }

    void unreadableAddressAnswerFails()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        targetsAnswer_ = [=] { return QHttpServerResponse(contentType, body); };
        PhotosApi api = makeApi();
        const auto error = uploadFailure(api.upload(renditions()));
        QCOMPARE(error.stage(), QStringLiteral("request_urls"));
        // The server did answer with 200, so the error keeps that status and the cause explains
        // what was wrong with the body.
        QCOMPARE(error.statusCode(), std::optional<int>(200));
        QVERIFY(error.cause().has_value() && !error.cause()->isEmpty());
        QCOMPARE(targetRequests_, 1);
    }

    void answerCutOffInTransferFails()
    {
        // Announces more bytes than it sends, then hangs up.
        QTcpServer cutting;
        // The sockets are children of the server, so they are destroyed with it when the test
        // ends.
        connect(&cutting, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = cutting.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Content-Length: 500\r\n\r\n{\"photo\":{\"url\":");
                // Flushing first hands the partial answer to the system before the connection is
                // closed, so the client sees headers and a start of the body.
                socket->flush();
                socket->disconnectFromHost();
            });
        });
        QVERIFY(cutting.listen(QHostAddress::LocalHost));
        PhotosApi api(&network_,
            { QStringLiteral("http://127.0.0.1:%1").arg(cutting.serverPort()) },
            photosTokenOf("token-1"),
            fixedClientHeaders());
        const auto error = uploadFailure(api.upload(renditions()));
        QCOMPARE(error.stage(), QStringLiteral("request_urls"));
        // The body stops well short of the announced 500 bytes, which has to count as a failure
        // even though the status line said 200.
        QVERIFY(error.cause().has_value());
    }

    void refusedConnectionIsRetriedOnce()
    {
        // Listening and closing again yields a port number that was free a moment ago, so
        // connecting to it is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        PhotosApi api(&network_, { host }, photosTokenOf("token-1"), fixedClientHeaders());
        LogCapture log;
        const auto error = uploadFailure(api.upload(renditions()));
        QCOMPARE(error.stage(), QStringLiteral("request_urls"));
        // No answer ever arrived, so there is no status and the cause carries the network error.
        QCOMPARE(error.statusCode(), std::nullopt);
        QCOMPARE(error.cause(), std::optional<QString>("Connection refused"));
        // The warning is counted once although both attempts are refused: it announces the retry,
        // and the second failure goes to the caller.
        QCOMPARE(log.count(LogCapture::Level::warning,
                     "Photo request_urls failed, retrying once: Connection refused"),
            1);
    }

    void timeOutIsNotRetried()
    {
        QTcpServer silent; // accepts and never answers
        int connections = 0;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            ++connections;
            // The connection is taken but neither read nor closed, so the client has nothing to
            // react to except its own time limit.
            silent.nextPendingConnection()->setParent(&silent);
        });
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        PhotosApi::Settings settings {
            QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())
        };
        // Short enough to keep the test quick; it is the only setting changed from its default
        // besides the address.
        settings.requestTimeoutMs = 200;
        PhotosApi api(&network_, settings, photosTokenOf("token-1"), fixedClientHeaders());
        LogCapture log;
        const auto error = uploadFailure(api.upload(renditions()));
        QCOMPARE(error.stage(), QStringLiteral("request_urls"));
        QCOMPARE(error.statusCode(), std::nullopt);
        QVERIFY(error.cause()->startsWith("Request timed out"));
        // Counted at the server, so a hidden second attempt would show up even if nothing were
        // logged.
        QCOMPARE(connections, 1);
        QCOMPARE(log.count(LogCapture::Level::warning, "retrying"), 0);
    }

    void releaseSendsTheAddressWithTheToken()
    {
        PhotosApi api = makeApi();
        LogCapture log;
        awaitTask(api.releasePhoto("https://photos.example/u/a.jpg"));
        QCOMPARE(lastReleaseBody_, QByteArray("{\"url\":\"https://photos.example/u/a.jpg\"}"));
        QCOMPARE(header(lastReleaseHeaders_, "authorization"), QByteArray("Bearer token-1"));
        QCOMPARE(header(lastReleaseHeaders_, "content-type"), QByteArray("application/json"));
        // The client headers accompany the address request of an upload but not a release.
        QVERIFY(header(lastReleaseHeaders_, "x-mosalo-platform").isEmpty());
        QCOMPARE(log.allLines().size(), 0);
    }

    void releaseAnswersAreLoggedByTheirMeaning_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<QString>("error");
        // Three outcomes are told apart: the 2xx statuses and 400 are silent, 403 gives a warning,
        // and other failures are logged as errors with their status.
        QTest::newRow("ok") << 200 << 0 << "";
        QTest::newRow("accepted") << 202 << 0 << "";
        QTest::newRow("no content") << 204 << 0 << "";
        // The photo is unknown to the server, so nothing is left to release and the answer is not
        // worth a log line.
        QTest::newRow("unknown photo") << 400 << 0 << "";
        QTest::newRow("another account") << 403 << 1 << "";
        QTest::newRow("server error")
            << 500 << 0 << "Photo release answered 500 for https://p/a.jpg";
        QTest::newRow("not found") << 404 << 0 << "Photo release answered 404 for https://p/a.jpg";
    }

    void releaseAnswersAreLoggedByTheirMeaning()
    {
        QFETCH(int, status);
        QFETCH(int, warnings);
        QFETCH(QString, error);
        releaseStatus_ = Status(status);
        PhotosApi api = makeApi();
        LogCapture log;
        awaitTask(api.releasePhoto("https://p/a.jpg"));
        QCOMPARE(log.count(LogCapture::Level::warning,
                     "Photo release refused, another account owns https://p/a.jpg"),
            warnings);
        // Compares the full list of error lines, so an unexpected extra one fails the row as well.
        QCOMPARE(log.lines(LogCapture::Level::error),
            error.isEmpty() ? QStringList() : QStringList { error });
    }

    // Neither call is wrapped in a try block: an exception escaping from releasePhoto would fail
    // the test by itself.
    void releaseNeverFails()
    {
        LogCapture log;
        PhotosApi signedOut(
            &network_, { base() }, photosTokenOf(std::nullopt), fixedClientHeaders());
        awaitTask(signedOut.releasePhoto("https://p/a.jpg"));
        QCOMPARE(log.count(LogCapture::Level::warning,
                     "Photo release skipped while signed out: https://p/a.jpg"),
            1);
        // The server is running and would have recorded a body, so an empty one shows that nothing
        // was sent without a token.
        QVERIFY(lastReleaseBody_.isEmpty());

        PhotosApi unreachable(
            &network_, { "http://127.0.0.1:1" }, photosTokenOf("token-1"), fixedClientHeaders());
        awaitTask(unreachable.releasePhoto("https://p/a.jpg"));
        // The counted text stops before the reason, because its wording depends on the network
        // error.
        QCOMPARE(
            log.count(LogCapture::Level::error, "Photo release failed for https://p/a.jpg: "), 1);
    }

    void thumbnailAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        const QString host = "https://photos.example/store";
        // The suffix _t goes before the last dot of the last path segment, so abc.jpg becomes
        // abc_t.jpg. An address outside the given store address, or one without such a dot, comes
        // back unchanged.
        QTest::newRow("photo") << host + "/u1/abc.jpg" << host + "/u1/abc_t.jpg";
        QTest::newRow("query kept") << host + "/u1/abc.jpg?v=2" << host + "/u1/abc_t.jpg?v=2";
        QTest::newRow("fragment kept") << host + "/u1/abc.webp#x" << host + "/u1/abc_t.webp#x";
        // With two dots the last one counts: abc.d.jpg becomes abc.d_t.jpg, not abc_t.d.jpg.
        QTest::newRow("last dot only") << host + "/u1/abc.d.jpg" << host + "/u1/abc.d_t.jpg";
        QTest::newRow("other host") << "https://elsewhere.example/u1/abc.jpg"
                                    << "https://elsewhere.example/u1/abc.jpg";
        // The host matches but the /store folder is missing, so comparing hosts alone would
        // wrongly accept this address.
        QTest::newRow("host without its folder") << "https://photos.example/u1/abc.jpg"
                                                 << "https://photos.example/u1/abc.jpg";
        QTest::newRow("no extension") << host + "/u1/abc" << host + "/u1/abc";
        // Searching the whole address for the last dot would find the one in "u.1" and damage the
        // folder name.
        QTest::newRow("dot in a folder only") << host + "/u.1/abc" << host + "/u.1/abc";
        // The query has to be set aside before the search, or the dot in 1.2 would be taken for
        // the start of an extension.
        QTest::newRow("dot in the query only") << host + "/u1/abc?v=1.2" << host + "/u1/abc?v=1.2";
    }

    void thumbnailAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(thumbnailUrlFor(url, "https://photos.example/store"), expected);
    }

private:
    // Keeps copies of a request's body and headers, because the request object is available just
    // for the duration of the route handler.
    struct Received {
        QByteArray body;
        QVariantMap headers;
        Received(const QHttpServerRequest &request)
            : body(request.body())
        {
            // Names are stored in lower case, so lookups must use lower case too. If a name occurs
            // twice, the later value replaces the earlier one.
            for (const auto &[name, value] : request.headers())
                headers.insert(QString::fromUtf8(name).toLower(), value);
        }
    };

    // Ignores case and returns the first match. A missing header gives an empty array, so a header
    // that is present but empty looks the same.
    static QByteArray header(const QList<QPair<QByteArray, QByteArray>> &headers, const char *name)
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }

    // The map was filled with lower-case names, so the name given here must be in lower case to be
    // found.
    static QByteArray header(const QVariantMap &headers, const char *name)
    {
        return headers.value(QString::fromLatin1(name)).toByteArray();
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // Builds the normal answer to an address request. The attempt number is part of every address
    // and grant: attempt 2 gives photo-2, thumbnail-2 and grant-photo-2, which lets a test tell
    // which answer an upload used.
    QByteArray targets(int attempt) const
    {
        auto target = [&](const QString &name) {
            const QString id = QStringLiteral("%1-%2").arg(name).arg(attempt);
            Json json;
            // No route serves this address; it is just compared as text, while the uploadUrl below
            // leads to the /store route.
            json["url"] = (base() + "/public/" + id + ".jpg").toStdString();
            json["uploadUrl"] = (base() + "/store/" + id).toStdString();
            // A braced list of pairs that begin with a string becomes a JSON object, not an array.
            json["uploadHeaders"] = { { "content-type", "image/jpeg" },
                { "x-upload-grant", ("grant-" + id).toStdString() } };
            return json;
        };
        const Json answer { { "photo", target("photo") }, { "thumbnail", target("thumbnail") } };
        return QByteArray::fromStdString(answer.dump());
    }

    // A signed-in client for the local server. Call it after init has set the port, since the
    // address is fixed at this point.
    PhotosApi makeApi()
    {
        return PhotosApi(&network_, { base() }, photosTokenOf("token-1"), fixedClientHeaders());
    }

    // Lives as long as the test object and is lent to the clients by pointer, whereas the server
    // is replaced for every test.
    QNetworkAccessManager network_;
    std::unique_ptr<QHttpServer> server_;
    quint16 port_ = 0;
    int targetRequests_ = 0;
    QList<QPair<QByteArray, QByteArray>> lastTargetsHeaders_;
    QByteArray lastTargetsBody_;
    std::function<QHttpServerResponse()> targetsAnswer_;
    QList<Received> photoPuts_;
    QList<Received> thumbnailPuts_;
    // Keyed by the last part of the upload address, such as "thumbnail-1", so an answer can be
    // chosen for one picture of one attempt.
    QHash<QString, Status> putStatuses_;
    Status releaseStatus_ = Status::NoContent;
    QByteArray lastReleaseBody_;
    QList<QPair<QByteArray, QByteArray>> lastReleaseHeaders_;
};

MOSALO_TEST(PhotosApiTest)
#include "photos_api_test.moc"
