/*
 * Runs the photo routes of a development server that keeps its files in a temporary folder, over
 * real HTTP requests. A test first posts the announced sizes with requestTargets(), which returns
 * one JSON target for the photo and one for the thumbnail. put() uploads to such a target, send()
 * reads the public address back, and release() deletes it for a named account. Checks look at the
 * status code and then often at the number of files below the photo folder, so a refusal also has
 * to leave the disk as it was.
 */
#include "dev_server.h"
#include "support/await_task.h"
#include "support/files_below.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::awaitTask;

namespace {
struct PhotoAnswer {
    // Stays 0 when no HTTP answer arrives, because the missing status attribute converts to 0; no
    // expected code matches that.
    int status = 0;
    QByteArray body;
};
} // namespace

// The stand-in's photo API and storage, spoken to as raw HTTP.
class PhotoRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        // The data folder is a child of the temporary one, so a test can place files beside it
        // that the server should leave alone.
        server_ = std::make_unique<devserver::DevServer>(dir_->filePath("data"));
        QVERIFY(server_->listen() != 0);
    }

    void cleanup()
    {
        // The server goes first, because destroying the QTemporaryDir deletes the folder that
        // holds its data.
        server_.reset();
        dir_.reset();
    }

    void storesServesAndReleasesAPhoto()
    {
        // The sizes 5 and 3 announced here are the lengths of "12345" and "abc" uploaded below.
        const Json targets = requestTargets("alice", 5, 3);
        const QString photoUrl = text(targets["photo"]["url"]);
        QVERIFY(photoUrl.startsWith(server_->baseUrl() + "/photos/alice/"));
        // Chopping four characters removes ".jpg", so an address ending in "1f.jpg" has its
        // thumbnail at "1f_t.jpg".
        QCOMPARE(text(targets["thumbnail"]["url"]), photoUrl.chopped(4) + "_t.jpg");
        QCOMPARE(put(targets["photo"], "12345").status, 200);
        QCOMPARE(put(targets["thumbnail"], "abc").status, 200);
        const PhotoAnswer served = send("GET", photoUrl);
        QCOMPARE(served.status, 200);
        QCOMPARE(served.body, QByteArray("12345"));
        QCOMPARE(storedFiles(), 2);

        // Bob's token is valid, so the answer is 403 and not 401: the account is known but does
        // not own the photo.
        QCOMPARE(release("bob", photoUrl).status, 403);
        QCOMPARE(storedFiles(), 2);
        // Only the photo's address is released, yet the count drops from 2 to 0, so the thumbnail
        // has to go along with its photo.
        QCOMPARE(release("alice", photoUrl).status, 204);
        QCOMPARE(storedFiles(), 0);
        QCOMPARE(send("GET", photoUrl).status, 404);
    }

    void uploadAddressesAreForOneUseOfTheAnnouncedBytes()
    {
        const Json targets = requestTargets("alice", 5, 3);
        // A refused upload must not use up the address: the next line sends the right five bytes
        // to the same one and succeeds.
        QCOMPARE(put(targets["photo"], "1234").status, 400); // not the announced size
        QCOMPARE(put(targets["photo"], "12345").status, 200);
        QCOMPARE(put(targets["photo"], "12345").status, 403); // used
        // The thumbnail address is still unused, and the body has the announced 3 bytes, so the
        // replaced grant is what the 403 is about.
        QUrl forged(text(targets["thumbnail"]["uploadUrl"]));
        forged.setQuery("grant=guessed");
        QCOMPARE(send("PUT", forged.toString(), "abc", { { "content-type", "image/jpeg" } }).status,
            403);
    }

    void addressRequestsNeedAnAccountAndSaneSizes_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Both 401 rows use this acceptable body, which leaves the token as the only reason for a
        // refusal.
        const QByteArray sane = R"({"contentType":"image/jpeg","size":10,"thumbnailSize":5})";
        QTest::newRow("no token") << QByteArray() << sane << 401;
        QTest::newRow("forged token") << QByteArray("Bearer someone") << sane << 401;
        QTest::newRow("unknown type")
            << QByteArray("alice")
            << QByteArray(R"({"contentType":"image/gif","size":10,"thumbnailSize":5})") << 400;
        QTest::newRow("too large")
            << QByteArray("alice")
            << QByteArray(R"({"contentType":"image/jpeg","size":9000000,"thumbnailSize":5})")
            << 400;
        QTest::newRow("no sizes") << QByteArray("alice")
                                  << QByteArray(R"({"contentType":"image/jpeg"})") << 400;
        QTest::newRow("not json") << QByteArray("alice") << QByteArray("size=10") << 400;
    }

    void addressRequestsNeedAnAccountAndSaneSizes()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QList<QPair<QByteArray, QByteArray>> headers { { "content-type", "application/json" } };
        // Qt Test calls the _data function before init(), when no server exists to issue a token.
        // The row therefore carries the marker "alice", and the real token is made here.
        if (authorization == "alice")
            headers.append(
                { "authorization", "Bearer " + server_->auth().tokenFor("alice").toUtf8() });
        else if (!authorization.isEmpty())
            headers.append({ "authorization", authorization });
        QCOMPARE(
            send("POST", server_->baseUrl() + "/api/photos/uploads", body, headers).status, status);
    }

    void pathsOutsideThePhotoFolderAreNeverTouched_data()
    {
        QTest::addColumn<QString>("path");
        // "%2F" is an escaped slash, so the route sees a climb out of the folder only if it
        // decodes the name.
        QTest::newRow("parent folder") << "/photos/alice/..%2F..%2Fsecret.jpg";
        QTest::newRow("dot dot name") << "/photos/../00000000-0000-0000-0000-000000000000.jpg";
        QTest::newRow("not an id") << "/photos/alice/preferences.ini";
        QTest::newRow("odd account") << "/photos/al%20ice/00000000-0000-0000-0000-000000000000.jpg";
    }

    void pathsOutsideThePhotoFolderAreNeverTouched()
    {
        QFETCH(QString, path);
        QFile secret(dir_->filePath("secret.jpg"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("keep");
        secret.close();
        const PhotoAnswer put
            = send("PUT", server_->baseUrl() + path, "x", { { "content-type", "image/jpeg" } });
        // Either code counts as a refusal, since the path may fail to match a route or the missing
        // grant may be noticed first.
        QVERIFY(put.status == 404 || put.status == 403);
        QVERIFY(send("GET", server_->baseUrl() + path).status >= 400);
        QCOMPARE(storedFiles(), 0);
    }

    void releaseOfAForeignAddressIsRefused()
    {
        // Alice's token is valid here and in the next line, so 400 is the verdict on the address
        // itself: first a foreign host, then a climb from her folder into bob's.
        QCOMPARE(release("alice", "https://elsewhere.example/photos/alice/x.jpg").status, 400);
        QCOMPARE(release("alice", server_->baseUrl() + "/photos/alice/../bob/x.jpg").status, 400);
        // Without a token the answer is 401 although "x" is no photo address either, so the
        // account is checked before the address.
        QCOMPARE(send("DELETE", server_->baseUrl() + "/api/photos", R"({"url":"x"})").status, 401);
    }

private:
    static QString text(const Json &value)
    {
        return QString::fromStdString(value.get<std::string>());
    }

    PhotoAnswer send(const QByteArray &verb,
        const QString &url,
        const QByteArray &body = {},
        const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        // The coroutine reaches the arguments through references held in this lambda object. Both
        // have to outlive it, which works because awaitTask() hands back the finished result
        // before send() returns.
        auto task = [&]() -> QCoro::Task<PhotoAnswer> {
            QNetworkRequest request { QUrl(url) };
            for (const auto &[name, value] : headers)
                request.setRawHeader(name, value);
            // A custom request lets DELETE carry a body, which release() needs. The caller owns
            // the reply, hence the unique_ptr.
            std::unique_ptr<QNetworkReply> reply(network_.sendCustomRequest(request, verb, body));
            co_await reply.get();
            PhotoAnswer answer;
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.body = reply->readAll();
            co_return answer;
        };
        return awaitTask(task());
    }

    Json requestTargets(const QString &uid, int size, int thumbnailSize)
    {
        const Json body {
            { "contentType", "image/jpeg" }, { "size", size }, { "thumbnailSize", thumbnailSize }
        };
        const PhotoAnswer answer = send("POST",
            server_->baseUrl() + "/api/photos/uploads",
            QByteArray::fromStdString(body.dump()),
            { { "authorization", "Bearer " + server_->auth().tokenFor(uid).toUtf8() },
                { "content-type", "application/json" } });
        if (answer.status != 200)
            qWarning("Upload addresses answered %d", answer.status);
        return Json::parse(answer.body.toStdString());
    }

    PhotoAnswer put(const Json &target, const QByteArray &bytes)
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        // The headers come from the server's own answer, so an upload sends what the target asks
        // for and not a list fixed in the test.
        for (const auto &[name, value] : target["uploadHeaders"].items())
            headers.append({ QByteArray::fromStdString(name),
                QByteArray::fromStdString(value.get<std::string>()) });
        return send("PUT", text(target["uploadUrl"]), bytes, headers);
    }

    PhotoAnswer release(const QString &uid, const QString &url)
    {
        const Json body { { "url", url.toStdString() } };
        return send("DELETE",
            server_->baseUrl() + "/api/photos",
            QByteArray::fromStdString(body.dump()),
            { { "authorization", "Bearer " + server_->auth().tokenFor(uid).toUtf8() },
                { "content-type", "application/json" } });
    }

    int storedFiles() const { return test::filesBelow(dir_->filePath("data/photos")); }

    QNetworkAccessManager network_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<devserver::DevServer> server_;
};

// The class has Q_OBJECT inside a .cpp file, so its generated .moc has to be included after the
// class definition.
MOSALO_TEST(PhotoRoutesTest)
#include "photo_routes_test.moc"
