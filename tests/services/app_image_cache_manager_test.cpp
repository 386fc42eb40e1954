/*
 * Drives the photo cache over real HTTP on loopback ports, counting the requests that go out and
 * looking at the files in the cache's folder. init() supplies a new photo server, network and
 * manual clock, but each test builds the cache itself through makeCache(), because the settings
 * and what already lies on the disk differ. Calling makeCache() again stands for the next run of
 * the program on the same folder. Several tests let the global thread pool finish before they move
 * the clock, so that background work started earlier still sees the old time.
 */
#include "services/app_image_cache_manager.h"
#include "support/await_task.h"
#include "support/counting_network.h"
#include "support/file_modes.h"
#include "support/photo_stand_in.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <QUuid>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;
using test::awaitTask;
using test::CountingNetwork;

namespace {
// A server that answers every connection with the raw bytes it is given (nothing at all when
// they are empty) and leaves the connection open, for answers the stand-in never gives.
class RawServer final : public QTcpServer {
public:
    explicit RawServer(QByteArray answer)
        : answer_(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes every waiting connection; the null pointer after the last one ends the loop.
            // The sockets are children of the server and go away with it.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request is thrown away unread, so every address and method gets the same
                    // answer. An empty answer leaves the client waiting.
                    socket->readAll();
                    if (answer_.isEmpty())
                        return;
                    socket->write(answer_);
                });
            }
        });
        // Without a port the system picks a free one, so url() is right only once the constructor
        // has run.
        listen(QHostAddress::LocalHost);
    }
    [[nodiscard]] QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/photo.jpg").arg(serverPort());
    }

private:
    QByteArray answer_;
};

AppImageCacheException failureOf(QCoro::Task<QString> task)
{
    try {
        const QString path = awaitTask(std::move(task));
        // A download that unexpectedly succeeds is also returned as an exception value. Its text
        // holds none of the expected reasons, so the caller's check fails and prints the path.
        // Exceptions of other types pass through.
        return AppImageCacheException({}, std::nullopt, "unexpectedly stored as " + path);
    } catch (const AppImageCacheException &error) {
        return error;
    }
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, so that a partial download under a dot name would not go
    // unnoticed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Sets the modification time, which these tests use as the moment an entry was last used. Opening
// read-only leaves the content as it is.
void setLastUse(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

// The photo cache against the stand-in's photo storage on a loopback port.
class AppImageCacheManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        standIn_ = std::make_unique<test::PhotoStandIn>();
        QVERIFY(standIn_->isListening());
        // Whole seconds: file times of every file system keep those.
        const QDateTime start = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        clock_ = std::make_shared<ManualClock>(start);
        setAppClock(clock_);
        network_ = std::make_unique<CountingNetwork>();
    }

    void cleanup()
    {
        // The order matters: the cache works with a plain pointer to the network, so it goes
        // first, then the pool runs empty, and only then do the network and the server go.
        cache_.reset();
        QThreadPool::globalInstance()->waitForDone();
        network_.reset();
        standIn_.reset();
        setAppClock(nullptr);
    }

    void downloadsOnceAndKeepsTheFileAcrossRuns()
    {
        const QByteArray bytes = QByteArray("\xFF\xD8\xFF") + QByteArray(5000, 'p');
        // The query tries to climb out of the folder, should any of the address end up in the file
        // name.
        const QString url = standIn_->storePhoto(bytes) + "?v=/../../escape";
        // Under this mask, files and folders made with the usual modes would come out as 0644 and
        // 0755, so the 0600 and 0700 checked below must have been set by the cache itself.
        const test::ScopedUmask mask(022);
        makeCache();

        const QString path = awaitTask(cache_->getSingleFile(url));
        QCOMPARE(network_->requests, 1);
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(folder()).absolutePath());
        // Named by a hash, never by the address's own text.
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(QFileInfo(path).fileName()).hasMatch());
        // Exactly one file may remain, so a temporary one left by the download would fail here.
        QCOMPARE(filesIn(folder()), QStringList { QFileInfo(path).fileName() });
        QCOMPARE(readAll(path), bytes);
        // Photos are for the person's eyes only, whatever the file creation mask.
        QCOMPARE(test::permissionBits(folder()), 0700);
        QCOMPARE(test::permissionBits(path), 0600);

        // Served from the disk from now on, also by the next run.
        QCOMPARE(awaitTask(cache_->getSingleFile(url)), path);
        makeCache();
        QCOMPARE(awaitTask(cache_->getSingleFile(url)), path);
        // Still the single request of the first ask. The counter belongs to the network object,
        // which outlives both caches.
        QCOMPARE(network_->requests, 1);
        QCOMPARE(readAll(path), bytes);
    }

    void concurrentAsksShareOneDownload()
    {
        const QString url = standIn_->storePhoto(QByteArray(3000, 'x'));
        makeCache();
        QString first;
        QString second;
        // The captures live in the lambda object and not in the coroutine, so ask has to outlive
        // both tasks.
        auto ask = [this, &url](QString &into) -> QCoro::Task<> {
            into = co_await cache_->getSingleFile(url);
        };
        // A QCoro task runs as soon as it is called, up to its first real wait. Both asks are
        // therefore under way before either one is awaited.
        auto one = ask(first);
        auto two = ask(second);
        awaitTask(std::move(one));
        awaitTask(std::move(two));
        QCOMPARE(network_->requests, 1);
        QVERIFY(!first.isEmpty());
        QCOMPARE(second, first);
    }

    void failuresStoreNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        // How many requests one ask may send. Addresses that are turned down before anything is
        // sent have 0. In the column above, -1 stands for an exception without a status code.
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing photo") << "404" << 404 << 1 << "answered 404";
        QTest::newRow("refused connection") << "refused" << -1 << 1 << "refused";
        QTest::newRow("announced body over the limit")
            << "large" << -1 << 1 << "larger than 4096 bytes";
        // Sent without a length and never ended: stopped at the limit, not at the time-out.
        QTest::newRow("unannounced body over the limit")
            << "large unannounced" << -1 << 1 << "larger than 4096 bytes";
        QTest::newRow("no answer") << "silent" << -1 << 1 << "timed out";
        QTest::newRow("answer cut short") << "short" << -1 << 1 << "timed out";
        QTest::newRow("file address") << "file:///etc/passwd" << -1 << 0 << "not an http(s)";
        QTest::newRow("ftp address") << "ftp://127.0.0.1/a.jpg" << -1 << 0 << "not an http(s)";
        QTest::newRow("no host") << "http:///a.jpg" << -1 << 0 << "not an http(s)";
        QTest::newRow("empty") << "" << -1 << 0 << "not an http(s)";
    }

    void failuresStoreNothing()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(int, requests);
        QFETCH(QString, reason);
        std::unique_ptr<RawServer> raw;
        // The rows that hold an address instead of a keyword match none of the branches below and
        // are used as they are.
        QString url = kind;
        if (kind == "404") {
            // A fresh random id, so the server cannot have a photo under this name.
            url = standIn_->photoHost() + "/alice/"
                + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".jpg";
        } else if (kind == "refused") {
            // The server is destroyed at the end of this branch, which frees a port that was open
            // a moment ago and leaves nobody listening on it.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url = QStringLiteral("http://127.0.0.1:%1/a.jpg").arg(closed.serverPort());
        } else if (kind == "large") {
            // One byte more than the limit of 4096 set below.
            url = standIn_->storePhoto(QByteArray(4097, 'x'));
        } else if (kind == "large unannounced") {
            // Without a Content-Length the size is unknown in advance, so the cache can find out
            // only by counting what arrives.
            raw = std::make_unique<RawServer>(
                "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(20'000, 'x'));
            url = raw->url();
        } else if (kind == "short") {
            // Promises 3000 bytes, sends 1000 and keeps the connection open, so the client waits
            // for the other 2000 until its time-out.
            raw = std::make_unique<RawServer>(
                "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + QByteArray(1000, 'x'));
            url = raw->url();
        } else if (kind == "silent") {
            raw = std::make_unique<RawServer>(QByteArray());
            url = raw->url();
        }
        AppImageCacheManager::Settings settings = defaultSettings();
        settings.maxFileBytes = 4096;
        // Failures other than the time-out must not wait for it.
        const bool waits = reason == "timed out";
        // Rows that expect a time-out get a short one. The others get 5 seconds, twice the 2.5
        // seconds allowed below, so a failure that wrongly waited for the time-out is caught.
        settings.requestTimeout = waits ? 300ms : 5000ms;
        makeCache(settings);

        QElapsedTimer elapsed;
        elapsed.start();
        const AppImageCacheException error = failureOf(cache_->getSingleFile(url));
        if (!waits)
            QVERIFY2(elapsed.elapsed() < 2500, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(error.url(), url);
        QCOMPARE(error.statusCode().value_or(-1), status);
        QVERIFY2(QString(error.what()).contains(reason, Qt::CaseInsensitive), error.what());
        QCOMPARE(network_->requests, requests);
        QVERIFY(filesIn(folder()).isEmpty());
        // A failure is not remembered by the cache: the next ask tries again.
        (void)failureOf(cache_->getSingleFile(url));
        // An address that reached the network is asked for a second time, 1 becoming 2, and a
        // rejected one stays at 0.
        QCOMPARE(network_->requests, requests * 2);
    }

    void leastRecentlyUsedGoBeyondTheLimit()
    {
        QStringList urls;
        for (int i = 0; i < 4; ++i)
            urls.append(standIn_->storePhoto(QByteArray(100 + i, 'a' + i)));
        AppImageCacheManager::Settings settings = defaultSettings();
        settings.maxEntries = 3;
        makeCache(settings);

        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths.append(awaitTask(cache_->getSingleFile(urls[i])));
            // Puts a minute between the uses, so that no two entries share a time. The first three
            // are used at minutes 0, 1 and 2.
            clock_->advanceMs(60'000);
        }
        // The first one is used again, so the second is now the least recently used.
        QCOMPARE(awaitTask(cache_->getSingleFile(urls[0])), paths[0]);
        // Lets the work of the repeated ask finish before the clock moves, so that this use counts
        // for minute 3. The fourth photo follows at minute 4, which leaves the second one, last
        // used at minute 1, as the oldest of four with room for three.
        QThreadPool::globalInstance()->waitForDone();
        clock_->advanceMs(60'000);
        paths.append(awaitTask(cache_->getSingleFile(urls[3])));

        // The fourth entry sets off a trim of its own.
        QTRY_VERIFY(!QFile::exists(paths[1]));
        QVERIFY(QFile::exists(paths[0]));
        QVERIFY(QFile::exists(paths[2]));
        QVERIFY(QFile::exists(paths[3]));
        // One request for each photo; the second ask for the first photo came from the disk.
        QCOMPARE(network_->requests, 4);
    }

    void staleEntriesGoAndAreFetchedAgain()
    {
        const QString staleUrl = standIn_->storePhoto("new bytes");
        const QString freshUrl = standIn_->storePhoto("fresh bytes");
        AppImageCacheManager::Settings settings = defaultSettings();
        settings.staleAfter = 24h;
        makeCache(settings);
        // This first cache only serves to learn the file names. It is gone again before the files
        // are planted, so its own start cannot remove them.
        const QString stalePath = cache_->filePathFor(staleUrl);
        const QString freshPath = cache_->filePathFor(freshUrl);
        cache_.reset();
        QVERIFY(QDir().mkpath(folder()));
        writeFile(stalePath, "old bytes");
        writeFile(freshPath, "fresh bytes");
        writeFile(folder() + "/notes.txt", "not an entry");
        // With a limit of 24 hours, 25 is stale and 23 is not. The text file is far older than
        // both but must stay, because its name is not that of a cache entry.
        setLastUse(stalePath, clock_->now().addSecs(-25 * 3600));
        setLastUse(freshPath, clock_->now().addSecs(-23 * 3600));
        setLastUse(folder() + "/notes.txt", clock_->now().addSecs(-99 * 3600));

        // A start removes what went stale while the program was not running.
        makeCache(settings);
        QTRY_VERIFY(!QFile::exists(stalePath));
        QVERIFY(QFile::exists(freshPath));
        QVERIFY(QFile::exists(folder() + "/notes.txt"));

        // An entry that goes stale during a run is fetched again rather than served.
        QCOMPARE(awaitTask(cache_->getSingleFile(freshUrl)), freshPath);
        // Served from the planted file, 23 hours old, without asking the server.
        QCOMPARE(network_->requests, 0);
        // Waits for pool work of that ask before the clock jumps, so that it cannot be dated after
        // the jump.
        QThreadPool::globalInstance()->waitForDone();
        clock_->advanceMs(25 * 3600 * 1000);
        // Changes the photo on the server under the same address, so that the content shows
        // whether the file was fetched again.
        writeFile(standIn_->server().dataFolder() + "/photos/alice/" + QUrl(freshUrl).fileName(),
            "renewed");
        QCOMPARE(awaitTask(cache_->getSingleFile(freshUrl)), freshPath);
        QCOMPARE(network_->requests, 1);
        QCOMPARE(readAll(freshPath), QByteArray("renewed"));
    }

    void outlivesItsCacheMidDownload()
    {
        const QString url = standIn_->storePhoto(QByteArray(2000, 'z'));
        makeCache();
        bool finished = false;
        auto ask = [&]() -> QCoro::Task<> {
            try {
                co_await cache_->getSingleFile(url);
            } catch (const AppImageCacheException &) {
            }
            // Reached after a result and after a failure alike. The test does not care which of
            // the two it is, only that the waiting coroutine is resumed at all.
            finished = true;
        };
        // The ask starts right here, so the cache is destroyed in the next line while its caller
        // is still waiting.
        auto asking = ask();
        cache_.reset();
        QTRY_VERIFY(finished);
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    [[nodiscard]] QString folder() const { return standIn_->filePath("cache/appImageCache"); }

    [[nodiscard]] AppImageCacheManager::Settings defaultSettings() const
    {
        AppImageCacheManager::Settings settings;
        settings.folder = folder();
        return settings;
    }

    void makeCache() { makeCache(defaultSettings()); }
    void makeCache(AppImageCacheManager::Settings settings)
    {
        // The old cache is destroyed and its pool work finished before the new one is built, so
        // two caches do not work on the same folder at once.
        cache_.reset();
        QThreadPool::globalInstance()->waitForDone();
        cache_ = std::make_unique<AppImageCacheManager>(network_.get(), std::move(settings));
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(bytes), bytes.size());
    }

    static QByteArray readAll(const QString &path)
    {
        QFile in(path);
        // A file that cannot be opened reads as empty, which then fails the caller's comparison.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    std::unique_ptr<test::PhotoStandIn> standIn_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<CountingNetwork> network_;
    // Declared last and therefore destroyed first, ahead of the network it points to.
    std::unique_ptr<AppImageCacheManager> cache_;
};

MOSALO_TEST(AppImageCacheManagerTest)
#include "app_image_cache_manager_test.moc"
