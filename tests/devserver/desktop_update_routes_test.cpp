/*
 * Checks how the development server offers desktop updates: a signed feed, the release archive, an
 * update policy, the zip archives behind them and the program's command line options. The route
 * tests set a release, policy or seed directly on the server object and then look at the result
 * over HTTP. Feeds are read by readFeed() and archives by readZip(), with signatures checked
 * through libsodium, so the server's output is judged by independent libraries. The last class
 * starts the real program as a separate process and follows the same path from feed to archive to
 * contents.
 */
#include "build_settings.h"
#include "desktop_update_routes.h"
#include "dev_server.h"
#include "release_zip.h"
#include "support/test_registry.h"
#include "sync_test_client.h"
#include "utils/json.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <sodium.h>
#include <zip.h>

#include <sys/stat.h>

#include <memory>

using namespace mosalo;
using devserver::DesktopUpdateRoutes;
using devserver::StandInRelease;
using devserver::ZipEntry;

// Qt Test needs this to hold the type in a data column. It must stand outside any namespace, hence
// the full name.
Q_DECLARE_METATYPE(mosalo::devserver::StandInRelease)

namespace {

// A namespace name only has to match as text; nothing is loaded from it.
const QString kSparkle = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");
// Another key than the build's, for tests that change the signing key.
const QString kOtherSeed = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");

// A status of 0 means that no HTTP answer arrived.
struct UpdateAnswer {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

QString routePath(const QString &name)
{
    // On Linux the name "appcast.xml" gives /api/desktop-updates/linux/appcast.xml.
    return QStringLiteral("/api/desktop-updates/%1/%2")
        .arg(QString::fromUtf8(build::kPlatform), name);
}

// Sends a GET and waits for it, so that tests read as plain sequences of steps.
UpdateAnswer get(QNetworkAccessManager &network,
    const QUrl &url,
    const QList<std::pair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // qWaitFor() keeps handling events, so a server living in this thread can answer meanwhile.
    // After 10 seconds an empty answer with status 0 is returned, which fails the caller's
    // comparison.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return {};
    return UpdateAnswer { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
        reply->readAll() };
}

// The feed as a reader sees it: the channel's title and each item's title and enclosure
// attributes (namespaced ones as "sparkle:<name>").
struct Feed {
    bool wellFormed = false;
    QString channelTitle;
    struct Item {
        QString title;
        // The prefix is chosen by the namespace's address and not by the prefix written in the
        // XML.
        QHash<QString, QString> enclosure;
    };
    QList<Item> items;
};

Feed readFeed(const QByteArray &text)
{
    Feed feed;
    QXmlStreamReader xml(text);
    // Names of the currently open elements, outermost first. Joined, they tell the channel's title
    // from an item's title.
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        // Each start element pushes its name, and each end element must pop one. Reading a title's
        // text already moves the reader to its end, so that name is popped within this branch;
        // otherwise every later path would be wrong.
        if (xml.isStartElement()) {
            path << xml.name().toString();
            const QString where = path.join(QLatin1Char('/'));
            // The item is added when its element opens, so the branches for its title and
            // enclosure can rely on last().
            if (where == QLatin1String("rss/channel/item"))
                feed.items.append(Feed::Item {});
            else if (where == QLatin1String("rss/channel/title"))
                feed.channelTitle = xml.readElementText();
            else if (where == QLatin1String("rss/channel/item/title"))
                feed.items.last().title = xml.readElementText();
            else if (where == QLatin1String("rss/channel/item/enclosure")) {
                for (const auto &attribute : xml.attributes()) {
                    QString name = attribute.name().toString();
                    if (!attribute.namespaceUri().isEmpty()) {
                        // An attribute from a foreign namespace becomes "other:<name>", so it
                        // cannot pass for a Sparkle attribute.
                        name.prepend(attribute.namespaceUri() == kSparkle
                                ? QStringLiteral("sparkle:")
                                : QStringLiteral("other:"));
                    }
                    feed.items.last().enclosure.insert(name, attribute.value().toString());
                }
            }
            // readElementText() consumed the end element.
            if (xml.isEndElement())
                path.removeLast();
        } else if (xml.isEndElement()) {
            path.removeLast();
        }
    }
    // The loop also ends at a syntax error, so what was read until then is returned and only this
    // flag tells the difference.
    feed.wellFormed = !xml.hasError();
    return feed;
}

// True only if the detached Ed25519 signature fits exactly these bytes under this public key.
bool verifies(const QByteArray &data, const QString &signatureBase64, const QString &keyBase64)
{
    const QByteArray signature = QByteArray::fromBase64(signatureBase64.toLatin1());
    const QByteArray key = QByteArray::fromBase64(keyBase64.toLatin1());
    // libsodium takes the signature and the key without their lengths and reads a fixed number of
    // bytes, so the sizes must be right before the call. sodium_init() gives 1 when it was already
    // done, so only a negative result is an error.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES
        || key.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.data()),
               reinterpret_cast<const unsigned char *>(data.data()),
               static_cast<unsigned long long>(data.size()),
               reinterpret_cast<const unsigned char *>(key.data()))
        == 0;
}

// The entries of a zip archive as libzip reads them; none when it cannot open it.
std::optional<QList<ZipEntry>> readZip(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from bytes, which must exist
    // until the archive is closed.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &error);
    // ZIP_CHECKCONS makes opening fail when the archive's headers contradict one another, so a
    // sloppy writer does not pass.
    zip_t *archive
        = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        // Once opened, the archive owns the source; only after a failed opening must it be freed
        // here.
        if (source)
            zip_source_free(source);
        return std::nullopt;
    }
    QList<ZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t status;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_t *file = nullptr;
        // Any entry that cannot be read ends the loop early, and the count below then turns the
        // whole result into none. Entries must be marked as made on Unix, since only then do the
        // attributes hold a file mode.
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &status) != 0
            || zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0
            || system != ZIP_OPSYS_UNIX || (file = zip_fopen_index(archive, index, 0)) == nullptr)
            break;
        QByteArray data(static_cast<qsizetype>(status.size), '\0');
        // Also true for an empty entry, where 0 bytes are asked for and 0 are read.
        const bool read = zip_fread(file, data.data(), status.size) == zip_int64_t(status.size);
        zip_fclose(file);
        if (!read)
            break;
        // The upper 16 bits hold the Unix mode with the file type. A regular file gives 0100755,
        // for example: the mask 07777 leaves 0755, and the rest tells a file from a link.
        const auto mode = attributes >> 16;
        entries.append(ZipEntry {
            QString::fromUtf8(status.name), data, static_cast<int>(mode & 07777), S_ISLNK(mode) });
        // Marks folders and other kinds by a changed name, so a comparison with expected files
        // fails visibly.
        if (!S_ISLNK(mode) && !S_ISREG(mode))
            entries.last().name += QStringLiteral(" (not a file)");
    }
    zip_close(archive);
    // Fewer entries than the archive declares means that one of them could not be read.
    if (entries.size() != count)
        return std::nullopt;
    return entries;
}

// Gives each entry a line with its octal mode, such as "lib/run 777 -> ../mosalo" for a link or
// "mosalo 700 = program" for a file. Comparing these lists also checks the order of the entries.
QStringList describe(const QList<ZipEntry> &entries)
{
    QStringList lines;
    for (const auto &entry : entries) {
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(entry.name)
                     .arg(entry.mode, 0, 8)
                     .arg(entry.symlink ? QStringLiteral("->") : QStringLiteral("="))
                     .arg(QString::fromUtf8(entry.data));
    }
    return lines;
}

QByteArray sampleArchive()
{
    return devserver::makeZip({
        { QStringLiteral("mosalo"), QByteArrayLiteral("#!/bin/sh\n"), 0755, false },
        { QStringLiteral("mosalo-release.json"),
            QByteArrayLiteral(R"({"version":"9.1.0","platform":"linux"})"),
            0644,
            false },
    });
}

} // namespace

// The stand-in's update feed, release archives and update policy.
class DesktopUpdateRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { server_ = std::make_unique<test::SyncTestServer>(); }
    void cleanup() { server_.reset(); }

    void theDefaultKeyIsTheBuildsUpdateKey()
    {
        QCOMPARE(routes().publicKey(), QString::fromUtf8(build::kUpdatePublicKey));
        // With another seed the public key must change but keep the size of an Ed25519 key.
        routes().setSigningSeed(kOtherSeed);
        QVERIFY(routes().publicKey() != QString::fromUtf8(build::kUpdatePublicKey));
        QCOMPARE(QByteArray::fromBase64(routes().publicKey().toLatin1()).size(),
            qsizetype(crypto_sign_PUBLICKEYBYTES));
        // Eight Base64 characters with one padding sign hold 5 bytes, while an Ed25519 seed needs
        // 32. Signing then gives an empty text.
        QCOMPARE(devserver::signWithSeed("data", QStringLiteral("c2hvcnQ=")), QString());
    }

    // Follows an updater's way: read the feed, check the signature, resolve the archive's address
    // and download it.
    void feedOffersTheReleaseSignedWithTheKey()
    {
        const QByteArray archive = sampleArchive();
        QVERIFY(!archive.isEmpty());
        // The display version has quotes, angle brackets and an ampersand, which must come back
        // unchanged from both an element's text and an attribute. The plus sign must stay as it is
        // in the archive's name.
        routes().setRelease(StandInRelease { .version = QStringLiteral("9.1.0+12"),
            .displayVersion = QStringLiteral("9.1 \"Spring\" <&>"),
            .archive = archive });

        const QUrl feedUrl(server_->server().baseUrl() + routePath(QStringLiteral("appcast.xml")));
        const UpdateAnswer answer = get(network_, feedUrl, { { "X-Mosalo-Uid", "uid-3" } });
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, QByteArray("application/rss+xml"));
        const Feed feed = readFeed(answer.body);
        QVERIFY2(feed.wellFormed, answer.body.constData());
        QCOMPARE(feed.channelTitle, QStringLiteral("Mosalo"));
        QCOMPARE(feed.items.size(), 1);
        QCOMPARE(feed.items[0].title, QStringLiteral("Mosalo 9.1 \"Spring\" <&>"));
        const auto &enclosure = feed.items[0].enclosure;
        QCOMPARE(
            enclosure.value(QStringLiteral("url")), QStringLiteral("releases/mosalo-9.1.0+12.zip"));
        QCOMPARE(enclosure.value(QStringLiteral("length")), QString::number(archive.size()));
        QCOMPARE(enclosure.value(QStringLiteral("type")), QStringLiteral("application/zip"));
        QCOMPARE(enclosure.value(QStringLiteral("sparkle:version")), QStringLiteral("9.1.0+12"));
        QCOMPARE(enclosure.value(QStringLiteral("sparkle:shortVersionString")),
            QStringLiteral("9.1 \"Spring\" <&>"));
        QCOMPARE(enclosure.value(QStringLiteral("sparkle:os")), QStringLiteral("linux"));
        // The signature covers the archive's bytes, not the feed.
        QVERIFY(verifies(archive,
            enclosure.value(QStringLiteral("sparkle:edSignature")),
            QString::fromUtf8(build::kUpdatePublicKey)));

        const auto seen = routes().lastFeedRequest();
        QVERIFY(seen);
        QCOMPARE(seen->path, routePath(QStringLiteral("appcast.xml")));
        QCOMPARE(seen->headers.value(QStringLiteral("X-Mosalo-Uid")), QStringLiteral("uid-3"));

        // The archive's address is relative to the feed's.
        QCOMPARE(routes().archiveRequests(), 0);
        // Resolving replaces the last part of the feed's path, so "appcast.xml" gives way to
        // "releases/mosalo-9.1.0+12.zip" in the same folder.
        const UpdateAnswer download
            = get(network_, feedUrl.resolved(QUrl(enclosure.value(QStringLiteral("url")))));
        QCOMPARE(download.status, 200);
        QCOMPARE(download.contentType, QByteArray("application/zip"));
        QCOMPARE(download.body, archive);
        QCOMPARE(routes().archiveRequests(), 1);

        // Another key signs from then on.
        routes().setSigningSeed(kOtherSeed);
        // The release was not set again, so a new seed has to affect one that is already offered.
        const Feed resigned = readFeed(get(network_, feedUrl).body);
        QCOMPARE(resigned.items.size(), 1);
        const QString signature
            = resigned.items[0].enclosure.value(QStringLiteral("sparkle:edSignature"));
        QVERIFY(verifies(archive, signature, routes().publicKey()));
        // The old key must no longer fit, which shows that the signature really changed.
        QVERIFY(!verifies(archive, signature, QString::fromUtf8(build::kUpdatePublicKey)));
    }

    // Each row after the first changes one field of the same release and lists what the feed and
    // the download must then show. The other columns keep the plain values, so an override that
    // affects more than its own field is noticed.
    void feedAndArchiveTakeTheReleasesOverrides_data()
    {
        QTest::addColumn<StandInRelease>("release");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("os");
        QTest::addColumn<QByteArray>("served");

        const QByteArray archive = sampleArchive();
        // Ed25519 gives the same signature for the same seed and data, so the feed's value can be
        // compared as text.
        const QString realSignature
            = devserver::signWithSeed(archive, QString::fromUtf8(build::kDevServerUpdateSeed));
        // The empty display version makes the feed fall back to the version, here "9.2".
        const StandInRelease plain {
            .version = QStringLiteral("9.2"), .displayVersion = {}, .archive = archive
        };
        // Applies the change to a copy, so the rows do not influence one another.
        auto with = [&](auto change) {
            StandInRelease release = plain;
            change(release);
            return release;
        };
        QTest::newRow("none: display version from the version")
            << plain << QString::number(archive.size()) << realSignature << "9.2"
            << "linux" << archive;
        // A signature set to an empty text means that none is offered, unlike one left unset, for
        // which the server signs the archive itself.
        QTest::newRow("no signature") << with([](StandInRelease &r) { r.signature = QString(); })
                                      << QString::number(archive.size()) << QString() << "9.2"
                                      << "linux" << archive;
        QTest::newRow("another signature")
            << with([](StandInRelease &r) { r.signature = QStringLiteral("bm90IGl0"); })
            << QString::number(archive.size()) << "bm90IGl0"
            << "9.2"
            << "linux" << archive;
        // Only the announced length is wrong; the bytes and their signature stay right.
        QTest::newRow("another length")
            << with([](StandInRelease &r) { r.length = 7; }) << "7" << realSignature << "9.2"
            << "linux" << archive;
        // The length and signature still describe the original archive, so the download does not
        // match its own feed.
        QTest::newRow("other bytes served")
            << with([](StandInRelease &r) { r.servedArchive = QByteArray("tampered"); })
            << QString::number(archive.size()) << realSignature << "9.2"
            << "linux" << QByteArray("tampered");
        // Changes what the feed says, not where it is found: the test still asks under the build's
        // platform.
        QTest::newRow("another platform")
            << with([](StandInRelease &r) { r.platform = QStringLiteral("macos"); })
            << QString::number(archive.size()) << realSignature << "9.2"
            << "macos" << archive;
    }

    void feedAndArchiveTakeTheReleasesOverrides()
    {
        QFETCH(StandInRelease, release);
        QFETCH(QString, length);
        QFETCH(QString, signature);
        QFETCH(QString, shortVersion);
        QFETCH(QString, os);
        QFETCH(QByteArray, served);

        routes().setRelease(release);
        const Feed feed
            = readFeed(get(network_, url(routePath(QStringLiteral("appcast.xml")))).body);
        QCOMPARE(feed.items.size(), 1);
        const auto &enclosure = feed.items[0].enclosure;
        QCOMPARE(enclosure.value(QStringLiteral("length")), length);
        // value() gives an empty text for a missing attribute as well, so contains() is needed to
        // see that it was left out.
        QCOMPARE(enclosure.contains(QStringLiteral("sparkle:edSignature")), !signature.isEmpty());
        QCOMPARE(enclosure.value(QStringLiteral("sparkle:edSignature")), signature);
        QCOMPARE(enclosure.value(QStringLiteral("sparkle:shortVersionString")), shortVersion);
        QCOMPARE(enclosure.value(QStringLiteral("sparkle:os")), os);
        QCOMPARE(
            get(network_, url(routePath(QStringLiteral("releases/mosalo-9.2.zip")))).body, served);
    }

    // Goes through no release, a release and its withdrawal. Without one the feed is still a valid
    // document with status 200, so a client sees "no update" and not an error.
    void withoutAReleaseTheFeedIsEmptyAndNoArchiveIsServed()
    {
        const QString feedPath = routePath(QStringLiteral("appcast.xml"));
        const QString archivePath = routePath(QStringLiteral("releases/mosalo-9.3.zip"));
        UpdateAnswer answer = get(network_, url(feedPath));
        QCOMPARE(answer.status, 200);
        Feed feed = readFeed(answer.body);
        QVERIFY(feed.wellFormed);
        QCOMPARE(feed.channelTitle, QStringLiteral("Mosalo"));
        QCOMPARE(feed.items.size(), 0);
        QCOMPARE(get(network_, url(archivePath)).status, 404);

        routes().setRelease(StandInRelease {
            .version = QStringLiteral("9.3"), .displayVersion = {}, .archive = sampleArchive() });
        QCOMPARE(get(network_, url(archivePath)).status, 200);
        // A release is served only under its own version; 9.2 is not found while 9.3 is offered.
        QCOMPARE(
            get(network_, url(routePath(QStringLiteral("releases/mosalo-9.2.zip")))).status, 404);
        // Refused requests count too: 9.3 before the release (404), 9.3 after it (200) and 9.2
        // (404) make 3.
        QCOMPARE(routes().archiveRequests(), 3);

        routes().setRelease(std::nullopt);
        QCOMPARE(readFeed(get(network_, url(feedPath)).body).items.size(), 0);
        QCOMPARE(get(network_, url(archivePath)).status, 404);
    }

    void policyAnswersTheSetUrgencyAndRecordsTheRequest()
    {
        QCOMPARE(routes().lastPolicyRequest().has_value(), false);
        const QString path = routePath(QStringLiteral("policy"));

        UpdateAnswer answer = get(network_,
            url(path + QStringLiteral("?channel=main&version=1.4.0")),
            { { "X-Mosalo-Install", "install-1" }, { "X-Mosalo-Uid", "uid-7" } });
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, QByteArray("application/json"));
        // Before any policy is set the answer is "none".
        QCOMPARE(test::jsonText(parseJson(answer.body.toStdString())),
            QStringLiteral(R"({"update":"none"})"));
        const auto seen = routes().lastPolicyRequest();
        QVERIFY(seen);
        // The path is recorded without the query, which is kept separately.
        QCOMPARE(seen->path, path);
        QCOMPARE(seen->query.queryItemValue(QStringLiteral("version")), QStringLiteral("1.4.0"));
        QCOMPARE(seen->query.queryItemValue(QStringLiteral("channel")), QStringLiteral("main"));
        QCOMPARE(
            seen->headers.value(QStringLiteral("X-Mosalo-Install")), QStringLiteral("install-1"));
        QCOMPARE(seen->headers.value(QStringLiteral("X-Mosalo-Uid")), QStringLiteral("uid-7"));

        routes().setPolicy(QStringLiteral("required"));
        answer = get(network_, url(path));
        QCOMPARE(test::jsonText(parseJson(answer.body.toStdString())),
            QStringLiteral(R"({"update":"required"})"));
        // The second request had neither headers nor a query, so the record must have been
        // replaced and not merged with the first.
        QCOMPARE(
            routes().lastPolicyRequest()->headers.contains(QStringLiteral("X-Mosalo-Uid")), false);
        QCOMPARE(routes().lastPolicyRequest()->query.isEmpty(), true);

        // Sets status and body directly, which allows answers that no urgency would produce.
        routes().setPolicyAnswer(500, "not json");
        answer = get(network_, url(path));
        QCOMPARE(answer.status, 500);
        QCOMPARE(answer.body, QByteArray("not json"));

        // Setting an urgency again replaces the raw answer.
        routes().setPolicy(QStringLiteral("recommended"));
        answer = get(network_, url(path));
        QCOMPARE(answer.status, 200);
        QCOMPARE(test::jsonText(parseJson(answer.body.toStdString())),
            QStringLiteral(R"({"update":"recommended"})"));
    }

    // The variable is read while the routes are constructed, so it has to be set before that and
    // is removed right after, so that routes made later get the default key again.
    void signingSeedComesFromTheEnvironment()
    {
        qputenv("MOSALO_DEVSERVER_UPDATE_SEED", kOtherSeed.toLatin1());
        // Never listens; it is only there because the routes need a server to attach to.
        QHttpServer http;
        const DesktopUpdateRoutes fromEnvironment(http);
        qunsetenv("MOSALO_DEVSERVER_UPDATE_SEED");
        const QString key = fromEnvironment.publicKey();
        QVERIFY(!key.isEmpty());
        QVERIFY(key != QString::fromUtf8(build::kUpdatePublicKey));
        // Signing with the same seed and checking with the reported key proves that the two belong
        // together.
        QVERIFY(verifies("release", devserver::signWithSeed("release", kOtherSeed), key));
    }

private:
    // Asks the current server each time, because init() replaces it for every row.
    DesktopUpdateRoutes &routes() { return server_->server().desktopUpdates(); }
    QUrl url(const QString &path) const { return QUrl(server_->server().baseUrl() + path); }

    QNetworkAccessManager network_;
    std::unique_ptr<test::SyncTestServer> server_;
};

MOSALO_TEST(DesktopUpdateRoutesTest)

// Zip archives as tests and the stand-in make them.
class ReleaseZipTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Writes an archive and reads it back with libzip, expecting the same entries in the same
    // order.
    void makeZipKeepsNamesDataModesAndLinks()
    {
        // The string is split after \x7f because the E that follows is a hexadecimal digit and
        // would be read as part of the escape. The names "../x" and "/abs" and the link's target
        // must be stored exactly as given: makeZip() does not normalise paths. The other entries
        // cover a larger file, a link and an empty file.
        const QList<ZipEntry> entries {
            { QStringLiteral("mosalo"),
                QByteArrayLiteral("\x7f"
                                  "ELF"),
                0755,
                false },
            { QStringLiteral("lib/data.bin"), QByteArray(70000, 'x'), 0600, false },
            { QStringLiteral("current"), QByteArrayLiteral("mosalo"), 0777, true },
            { QStringLiteral("../x"), QByteArrayLiteral("outside"), 0644, false },
            { QStringLiteral("/abs"), QByteArrayLiteral("absolute"), 0644, false },
            { QStringLiteral("escape"), QByteArrayLiteral("../../etc"), 0777, true },
            { QStringLiteral("empty"), QByteArray(), 0400, false },
        };
        const auto read = readZip(devserver::makeZip(entries));
        QVERIFY(read);
        QCOMPARE(describe(*read), describe(entries));
    }

    // An empty byte array means failure. It cannot be confused with an archive without entries,
    // which still has bytes and opens normally.
    void makeZipRefusesTwoEntriesOfOneName()
    {
        QCOMPARE(devserver::makeZip({ { QStringLiteral("a"), "1", 0644, false },
                     { QStringLiteral("a"), "2", 0644, false } }),
            QByteArray());
        const auto empty = readZip(devserver::makeZip({}));
        QVERIFY(empty);
        QCOMPARE(empty->size(), 0);
    }

    void zipFolderTakesEveryFileAndLinkBelowIt()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("lib/plugins")));
        // An empty folder gets no entry, as the expected list below shows.
        QVERIFY(root.mkpath(QStringLiteral("empty")));
        // Tells whether all three steps succeeded. The permissions are set explicitly after the
        // file is created, so the result does not depend on the process's umask.
        auto write = [&](const QString &name, const QByteArray &data, QFile::Permissions mode) {
            QFile file(root.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size()
                && file.setPermissions(mode);
        };
        const auto readWrite = QFile::ReadOwner | QFile::WriteOwner;
        QVERIFY(write(QStringLiteral("mosalo"), "program", readWrite | QFile::ExeOwner));
        QVERIFY(write(QStringLiteral(".hidden"), "h", readWrite));
        QVERIFY(write(QStringLiteral("lib/plugins/a.so"), "plugin", readWrite | QFile::ReadGroup));
        // A link's target is relative to the link itself, so lib/run points to the program one
        // folder up. The archive must keep this text and not the file's contents.
        QVERIFY(QFile::link(QStringLiteral("../mosalo"), root.filePath(QStringLiteral("lib/run"))));
        // Points to a folder. If links were followed, libs/plugins/a.so would appear as well.
        QVERIFY(QFile::link(QStringLiteral("lib"), root.filePath(QStringLiteral("libs"))));

        const auto read = readZip(devserver::zipFolder(dir.path()));
        QVERIFY(read);
        // The names are in byte order: "lib/run" comes before "libs" because a slash sorts before
        // an s. The modes follow from the permissions above: owner read and write with group read
        // gives 640, and owner read, write and execute gives 700.
        QCOMPARE(describe(*read),
            QStringList({ ".hidden 600 = h",
                "lib/plugins/a.so 640 = plugin",
                "lib/run 777 -> ../mosalo",
                "libs 777 -> lib",
                "mosalo 700 = program" }));

        QCOMPARE(devserver::zipFolder(root.filePath(QStringLiteral("missing"))), QByteArray());
    }
};

MOSALO_TEST(ReleaseZipTest)

// mosalo-devserver's update options.
class DevServerUpdateOptionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusesIncompleteOrUnknownOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        // The temporary folder exists, so only the missing version can be the reason for the
        // refusal.
        QTest::newRow("folder without version")
            << QStringList { QStringLiteral("--update-release-folder"), QDir::tempPath() }
            << QByteArray("give both or neither");
        QTest::newRow("version without folder")
            << QStringList { QStringLiteral("--update-release-version"), QStringLiteral("2.0") }
            << QByteArray("give both or neither");
        QTest::newRow("missing folder") << QStringList { QStringLiteral("--update-release-folder"),
            QStringLiteral("/nonexistent/mosalo-release"),
            QStringLiteral("--update-release-version"),
            QStringLiteral("2.0") } << QByteArray("Not a folder: /nonexistent/mosalo-release");
        QTest::newRow("unknown policy") << QStringList { QStringLiteral("--update-policy"),
            QStringLiteral("urgent") } << QByteArray("Not an update policy: urgent");
    }

    // Runs the program with each faulty set of options and expects it to end by itself with code 2
    // and a message on standard error.
    void refusesIncompleteOrUnknownOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        QProcess program;
        program.start(QStringLiteral(MOSALO_DEVSERVER_PROGRAM),
            QStringList { QStringLiteral("--data"), dir.path(), QStringLiteral("--port"), "0" }
                + arguments);
        // A program that accepted the options would keep serving and fail here after 30 seconds.
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 2);
        const QByteArray error = program.readAllStandardError();
        QVERIFY2(error.contains(message), error.constData());
    }

    // Covers the whole way from a folder on disk to a signed download, through the program's
    // options alone.
    void servesTheReleaseFolderAndThePolicy()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("release")));
        QFile program(root.filePath(QStringLiteral("release/mosalo")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("new program");
        program.close();
        // Owner read, write and execute with read for group and others is 744, the mode expected
        // in the archive below.
        QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ReadOther));

        QTcpServer probe;
        // Port 0 lets the system choose a free port. The test has to know the number to build its
        // addresses, so it is noted, and the probe is closed to let the program bind it.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess server;
        server.start(QStringLiteral(MOSALO_DEVSERVER_PROGRAM),
            { QStringLiteral("--data"),
                root.filePath(QStringLiteral("data")),
                QStringLiteral("--port"),
                QString::number(port),
                QStringLiteral("--update-release-folder"),
                root.filePath(QStringLiteral("release")),
                QStringLiteral("--update-release-version"),
                QStringLiteral("3.0.1"),
                QStringLiteral("--update-policy"),
                QStringLiteral("required") });
        QByteArray output;
        const QDeadlineTimer deadline(30000);
        // Waits for the line the program prints when it is ready, and stops early if it exits. The
        // output is collected because the line may arrive in pieces.
        while (!output.contains("stand-in services on") && !deadline.hasExpired()
            && server.state() != QProcess::NotRunning) {
            // Waiting in steps of 100 ms lets the loop notice the deadline and an ended process.
            server.waitForReadyRead(100);
            output += server.readAllStandardOutput();
        }
        QVERIFY2(
            output.contains("stand-in services on"), server.readAllStandardError().constData());

        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const Feed feed
            = readFeed(get(network_, QUrl(base + routePath(QStringLiteral("appcast.xml")))).body);
        QCOMPARE(feed.items.size(), 1);
        QCOMPARE(feed.items[0].enclosure.value(QStringLiteral("sparkle:version")),
            QStringLiteral("3.0.1"));
        const UpdateAnswer archive
            = get(network_, QUrl(base + routePath(QStringLiteral("releases/mosalo-3.0.1.zip"))));
        QCOMPARE(archive.status, 200);
        // No seed is passed to the program, so its signature has to fit the build's own key.
        QVERIFY(verifies(archive.body,
            feed.items[0].enclosure.value(QStringLiteral("sparkle:edSignature")),
            QString::fromUtf8(build::kUpdatePublicKey)));
        const auto entries = readZip(archive.body);
        QVERIFY(entries);
        QCOMPARE(describe(*entries), QStringList({ "mosalo 744 = new program" }));
        const UpdateAnswer policy = get(network_, QUrl(base + routePath(QStringLiteral("policy"))));
        // Compares the raw bytes, so the spacing of the JSON matters here, unlike in the tests
        // that parse it first.
        QCOMPARE(policy.body, QByteArray(R"({"update":"required"})"));

        // Asks the program to end and requires that it does so within 30 seconds, which also frees
        // the data folder before its removal.
        server.terminate();
        QVERIFY(server.waitForFinished(30000));
    }

private:
    QNetworkAccessManager network_;
};

MOSALO_TEST(DevServerUpdateOptionsTest)
#include "desktop_update_routes_test.moc"
