/*
 * Runs the Linux updater from feed check to installed program against temporary folders and a
 * local HTTP server. InstalledProgram builds the old installation, the server offers a signed zip,
 * and EngineFixture connects an engine to a RecordingDriver and replaces launching and quitting
 * with records of the calls. An engine has to be started, then check, download and install in that
 * order; the events of the driver show how far it came. Later tests call installStagedRelease
 * directly to look at the folder swap step by step.
 */
#include "build_settings.h"
#include "desktop_update_routes.h"
#include "dev_server.h"
#include "platform/channel_registry.h"
#include "platform/updater/linux_update_engine.h"
#include "platform/updater/release_installer.h"
#include "platform/updater/updater_channel.h"
#include "release_zip.h"
#include "support/await_task.h"
#include "support/recording_http_server.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace mosalo;
using devserver::StandInRelease;
using devserver::ZipEntry;

namespace {

// The engine test through the channel both listens and calls under this name, so it has to match
// the one UpdaterChannel uses.
const QString kUpdaterChannel = QStringLiteral("mosalo_native/updater");
// The installed version, written into the old program's marker and given to the engine.
// kNewVersion must rank above it, or the checks would find nothing.
const QString kRunning = QStringLiteral("1.0.0");
const QString kNewVersion = QStringLiteral("2.0.0");
// Another signing key than the build's.
const QString kOtherSeed = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");

// The content of a release marker. Installed, zipped and staged releases all take it from here, so
// tests can compare the file byte for byte and can also build one with the wrong version.
QByteArray marker(const QString &version)
{
    return QStringLiteral("{\"version\": \"%1\", \"platform\": \"linux\"}").arg(version).toUtf8();
}

// Returns false if the file cannot be opened, is written short or refuses the permissions. Empty
// permissions mean that the file keeps those it was created with.
bool writeFile(const QString &path, const QByteArray &data, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    // Closing writes out buffered data before the permissions change.
    file.close();
    return permissions == QFile::Permissions {} || file.setPermissions(permissions);
}

// A missing or unreadable file gives an empty array, so a comparison with the expected content
// fails without a separate check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same as mode 0755: everyone may read and run the file, and the owner may also write it.
constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// A release of the given version whose program prints "new" (with a library of that many bytes).
QByteArray releaseZip(const QString &version = kNewVersion, qsizetype libraryBytes = 0)
{
    QByteArray library = "library of the new release";
    if (libraryBytes > 0) {
        // Random bytes, so the archive does not shrink below that size.
        library.resize(libraryBytes);
        // The fixed seed gives the same bytes on every run.
        QRandomGenerator generator(7);
        // Fills whole 32-bit words: 4 MiB takes 1048576 of them. Use sizes divisible by 4, as a
        // remainder would not be filled with random bytes.
        generator.fillRange(reinterpret_cast<quint32 *>(library.data()), libraryBytes / 4);
    }
    // The modes matter: the program is stored as 0755, and the staging test checks that it can
    // still be run after unpacking.
    return devserver::makeZip({
        ZipEntry { .name = QStringLiteral("mosalo"),
            .data = "#!/bin/sh\necho new\n",
            .mode = 0755,
            .symlink = false },
        ZipEntry { .name = QStringLiteral("libmosalo_app.so"),
            .data = library,
            .mode = 0644,
            .symlink = false },
        ZipEntry { .name = kInstalledReleaseMarker,
            .data = marker(version),
            .mode = 0644,
            .symlink = false },
    });
}

// The permission bits of a file or folder.
int modeOf(const QString &path)
{
    // The mask drops the file type and keeps the permission and special bits, so a folder of mode
    // drwx------ gives 0700. A path that cannot be examined gives -1, which no real mode equals.
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

// A feed of one release for this platform at `archive`.
QByteArray feedOf(const QString &archive, const QString &version)
{
    // Length and signature are fixed and belong to no archive. That is enough because the tests
    // using this feed expect a refusal before any archive is requested. Both values are put in by
    // one arg call, so a percent sign followed by a digit in the address is not taken for a
    // placeholder.
    return QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\" "
                          "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                          "<channel><title>t</title><item><title>2</title><enclosure url=\"%1\" "
                          "length=\"10\" sparkle:version=\"%2\" sparkle:edSignature=\"AAAA\" "
                          "sparkle:os=\"linux\" type=\"application/zip\"/></item></channel></rss>")
        .arg(archive, version)
        .toUtf8();
}

// Sets the version and the archive and leaves the other fields at their defaults. Tests then
// override single fields such as the length or the signature to make one thing wrong at a time.
StandInRelease offered(const QByteArray &archive, const QString &version = kNewVersion)
{
    StandInRelease release;
    release.version = version;
    release.archive = archive;
    return release;
}

// An installed program as `cmake --install` leaves it: <root>/lib/mosalo holding the marker and a
// program that prints "old", and an old file the release no longer has.
struct InstalledProgram {
    // Removes the whole installation when the object goes away.
    QTemporaryDir root;
    // Not const: one test points it at a folder that does not exist.
    QString folder;

    // The launcher is a relative link, resolved from the bin folder: ../lib/mosalo/mosalo leads to
    // lib/mosalo/mosalo under the root. The marker names the running version, and its presence is
    // what makes the folder count as an installed one.
    InstalledProgram()
    {
        folder = root.path() + QStringLiteral("/lib/mosalo");
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/mosalo"), "#!/bin/sh\necho old\n", kExecutable);
        writeFile(folder + QLatin1Char('/') + kInstalledReleaseMarker, marker(kRunning));
        writeFile(folder + QStringLiteral("/only-in-old"), "old");
        // <prefix>/bin/mosalo, as `cmake --install` makes it.
        QDir().mkpath(root.path() + QStringLiteral("/bin"));
        (void)::symlink("../lib/mosalo/mosalo", QFile::encodeName(launcher()).constData());
    }
    [[nodiscard]] QString launcher() const { return root.path() + QStringLiteral("/bin/mosalo"); }
    // What the launcher starts: the text the program prints, or why it does not start.
    [[nodiscard]] QString startThroughLauncher() const
    {
        // Runs the program for real, so a dangling link, a lost execute permission or a
        // half-written folder shows up as a text that is neither "old" nor "new".
        QProcess run;
        run.start(launcher(), {});
        // A program that cannot be started also makes the wait fail, so both cases end here.
        if (!run.waitForFinished(10000) || run.exitStatus() != QProcess::NormalExit)
            return QStringLiteral("does not start: ") + run.errorString();
        // Follows the link to the folder it leads to at this moment, which may be another one than
        // `folder` after an install.
        const QString program = QFileInfo(launcher()).canonicalFilePath();
        if (!QFileInfo::exists(
                QFileInfo(program).absolutePath() + QLatin1Char('/') + kInstalledReleaseMarker))
            return QStringLiteral("starts without its release marker");
        // Trimming removes the newline that echo adds, so callers compare with plain "old" or
        // "new".
        return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
    }
    // A hidden folder beside the program folder. The path is worked out here independently of the
    // engine, and one test compares the two.
    [[nodiscard]] QString stagingFolder() const
    {
        return root.path() + QStringLiteral("/lib/.mosalo-update");
    }
    // Hidden entries are listed too, so leftovers cannot go unnoticed. A staging folder that does
    // not exist gives an empty list, just like an empty one.
    [[nodiscard]] QStringList stagedEntries() const
    {
        return QDir(stagingFolder())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// What the engine told its driver, in order, and what it launched and quit.
class RecordingDriver final : public UpdateEngineListener {
public:
    // One short text per call, such as "found 2.0.0 staged" or "error 2". Tests compare the whole
    // list, so order and number of calls count as well.
    QStringList events;
    std::optional<UpdateEngineError> error;
    quint64 expected = 0;
    quint64 received = 0;
    int dataCalls = 0;

    void updateFound(const QString &displayVersion, bool staged) override
    {
        events << QStringLiteral("found %1%2")
                      .arg(displayVersion, staged ? QStringLiteral(" staged") : QString());
    }
    void updateNotFound() override { events << QStringLiteral("notFound"); }
    // The event holds just the code; the full error is kept beside it for tests that look at the
    // description.
    void updaterError(const UpdateEngineError &failure) override
    {
        error = failure;
        events << QStringLiteral("error %1").arg(failure.code);
    }
    void expectedContentLength(quint64 bytes) override
    {
        expected = bytes;
        events << QStringLiteral("length");
    }
    // Adds up every piece but records an event for the first one only. How many pieces arrive
    // depends on the network, and the expected event lists must not.
    void dataReceived(quint64 bytes) override
    {
        received += bytes;
        if (dataCalls++ == 0)
            events << QStringLiteral("data");
    }
    void readyToInstall() override { events << QStringLiteral("ready"); }
    void sessionEnded() override { events << QStringLiteral("ended"); }

    // Tells whether the last event closes a step, which is what the waits poll for. An error is
    // not in the list because "ended" follows it; stopping at the error would miss that last
    // event.
    [[nodiscard]] bool settled() const
    {
        return !events.isEmpty()
            && (events.last() == QLatin1String("ready") || events.last() == QLatin1String("ended")
                || events.last().startsWith(QLatin1String("found"))
                || events.last() == QLatin1String("notFound"));
    }
};

struct Launch {
    QString program;
    QStringList arguments;
};

// An engine for an installed program, its driver and what it launched, against a feed address.
struct EngineFixture {
    // Declared before the engine, as is the driver. Members are destroyed in reverse order, so the
    // engine goes first and its pointers to both stay valid for its whole life.
    QNetworkAccessManager network;
    RecordingDriver driver;
    // Empty until the engine asks for a launch, which lets tests tell "not launched" from any real
    // call.
    std::optional<Launch> launched;
    int quits = 0;
    // Can be empty later: the channel test moves the engine out, after which start, check and
    // download must not be called on the fixture.
    std::unique_ptr<LinuxUpdateEngine> engine;

    // The default key is the build's, which matches what the server signs with unless a test
    // changes its signing seed.
    EngineFixture(const InstalledProgram &program,
        const QString &feedUrl,
        const QString &publicKey = QString::fromUtf8(build::kUpdatePublicKey))
    {
        // The launch and quit callbacks hold `this`, so the fixture must stay in place while the
        // engine lives. No process is started and the test program does not quit.
        engine = std::make_unique<LinuxUpdateEngine>(LinuxUpdateEngineSettings {
            .programFolder = program.folder,
            .programName = QStringLiteral("mosalo"),
            .launcherLink = program.launcher(),
            .platform = QStringLiteral("linux"),
            .runningVersion = kRunning,
            .publicKey = publicKey,
            .network = &network,
            .launch =
                [this](const QString &program, const QStringList &arguments) {
                    // `program` is the callback's own parameter here, the path to launch, and
                    // hides the constructor's argument of that name. Returning true reports a
                    // successful launch.
                    launched = Launch { program, arguments };
                    return true;
                },
            .quit = [this] { ++quits; },
        });
        engine->setListener(&driver);
        engine->setFeedUrl(feedUrl);
    }

    // For tests that expect success; the error details are dropped. The test of failing starts
    // calls the engine directly to see them.
    bool start()
    {
        UpdateEngineError error;
        return engine->start(error);
    }

    // Runs a check and waits for its end.
    bool check()
    {
        // Cleared before the call and not after it, because some refusals report their events
        // before the call returns. Old events would also make the wait end at once.
        driver.events.clear();
        engine->checkForUpdates();
        // Returns false if nothing closes the check within 20 seconds.
        return QTest::qWaitFor([&] { return driver.settled(); }, 20000);
    }

    // Downloads the found release and waits for the end.
    bool download()
    {
        // Needs a release found by an earlier check. The events of that check are dropped, so the
        // list afterwards holds the download alone.
        driver.events.clear();
        engine->installFoundUpdate();
        return QTest::qWaitFor([&] { return driver.settled(); }, 60000);
    }
};

QString feedAddress(const devserver::DevServer &server)
{
    return server.baseUrl() + QStringLiteral("/api/desktop-updates/linux/appcast.xml");
}

} // namespace

// Qt Test keeps table values in QVariants, so own types have to be declared as meta types before
// they can be used as columns.
Q_DECLARE_METATYPE(mosalo::devserver::StandInRelease)
Q_DECLARE_METATYPE(mosalo::LinuxUpdateErrorCode)
Q_DECLARE_METATYPE(mosalo::FolderSwap)

class LinuxUpdateEngineTest : public QObject {
    Q_OBJECT

private:
    // Declared before the server, so the folder outlives it. It is shared by all tests of the
    // class, while the server is made anew each time.
    QTemporaryDir serverData_;
    std::unique_ptr<devserver::DevServer> server_;

    // Stages the stand-in's release of kNewVersion for `program`.
    bool stageRelease(EngineFixture &fixture)
    {
        // The release has to be offered before the check asks for the feed. The conditions below
        // stop at the first step that fails, and the exact event list also rules out an error on
        // the way.
        server_->desktopUpdates().setRelease(offered(releaseZip()));
        return fixture.start() && fixture.check() && fixture.download()
            && fixture.driver.events
            == QStringList {
                   QStringLiteral("length"), QStringLiteral("data"), QStringLiteral("ready")
               };
    }

private Q_SLOTS:
    // Qt Test calls this before every test and every table row. The new server starts without
    // recorded requests, which tests that count requests rely on.
    void init()
    {
        server_ = std::make_unique<devserver::DevServer>(serverData_.path());
        QVERIFY(server_->listen() != 0);
    }
    void cleanup() { server_.reset(); }

    // The first row changes nothing and must start; it shows that the failures in the others come
    // from their change.
    void startNeedsAnInstalledFolder_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("starts");
        QTest::newRow("installed") << QString() << true;
        QTest::newRow("no marker") << QStringLiteral("removeMarker") << false;
        QTest::newRow("read-only parent") << QStringLiteral("readOnlyParent") << false;
        QTest::newRow("no folder") << QStringLiteral("noFolder") << false;
    }
    void startNeedsAnInstalledFolder()
    {
        QFETCH(QString, change);
        QFETCH(bool, starts);
        InstalledProgram program;
        // Taken before the folder name is changed below, and needed again later to restore the
        // permissions.
        const QString parent = QFileInfo(program.folder).absolutePath();
        if (change == QLatin1String("removeMarker"))
            QFile::remove(program.folder + QLatin1Char('/') + kInstalledReleaseMarker);
        if (change == QLatin1String("readOnlyParent")) {
            // Permission bits do not hold root back, so the row would prove nothing there.
            if (::geteuid() == 0)
                QSKIP("root may write into read-only folders");
            // Without write permission on the parent no staging folder can be made beside the
            // program folder.
            QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner);
        }
        if (change == QLatin1String("noFolder"))
            program.folder += QStringLiteral("-missing");
        // Built after the changes, because the fixture copies the folder path into the engine's
        // settings.
        EngineFixture fixture(program, feedAddress(*server_));
        UpdateEngineError error;
        QCOMPARE(fixture.engine->start(error), starts);
        // Gives write access back so that the temporary folder can be removed.
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!starts) {
            QCOMPARE(error.code, static_cast<int>(LinuxUpdateErrorCode::notInstalled));
            QCOMPARE(error.domain, QStringLiteral("MosaloUpdater"));
            QVERIFY(error.text().contains(QStringLiteral("installed folder")));
            // Not started: a check fails at once and asks nothing of the network.
            fixture.engine->checkForUpdates();
            // There is no wait between the call and this comparison, so the events must have
            // arrived before the call returned.
            QCOMPARE(fixture.driver.events,
                (QStringList { QStringLiteral("error 2"), QStringLiteral("ended") }));
            // No request for the feed may have reached the server.
            QVERIFY(!server_->desktopUpdates().lastFeedRequest());
        }
    }

    // Follows one release from feed to staging folder, then builds a second engine on the same
    // folders to show that the staged state is found again from disk.
    void checkAndDownloadStageTheRelease()
    {
        InstalledProgram program;
        EngineFixture fixture(program, feedAddress(*server_));
        // Kept because its size is compared with the announced and the received bytes later on.
        const QByteArray archive = releaseZip();
        StandInRelease release = offered(archive);
        release.displayVersion = QStringLiteral("2.0 (spring)");
        server_->desktopUpdates().setRelease(release);
        QVERIFY(fixture.start());
        fixture.engine->setHttpHeaders(
            { { QStringLiteral("X-Mosalo-Install"), QStringLiteral("abc") } });

        QVERIFY(fixture.check());
        QCOMPARE(fixture.driver.events, QStringList { QStringLiteral("found 2.0 (spring)") });
        const auto &seen = server_->desktopUpdates().lastFeedRequest();
        QVERIFY(seen);
        // HTTP header names ignore case and may arrive in either form, so they are lowered before
        // the lookup.
        QHash<QString, QString> headers;
        for (auto it = seen->headers.cbegin(); it != seen->headers.cend(); ++it)
            headers.insert(it.key().toLower(), it.value());
        QCOMPARE(headers.value(QStringLiteral("accept")),
            QStringLiteral("application/rss+xml,*/*;q=0.1"));
        QCOMPARE(headers.value(QStringLiteral("x-mosalo-install")), QStringLiteral("abc"));
        // A found release waiting for its download blocks another check; once it is staged,
        // checking is allowed again.
        QVERIFY(!fixture.engine->canCheckNow());

        QVERIFY(fixture.download());
        QCOMPARE(fixture.driver.events,
            (QStringList {
                QStringLiteral("length"), QStringLiteral("data"), QStringLiteral("ready") }));
        // The announced length and the sum of all pieces must both equal the archive, which shows
        // that no piece is reported twice or left out.
        QCOMPARE(fixture.driver.expected, quint64(archive.size()));
        QCOMPARE(fixture.driver.received, quint64(archive.size()));
        QCOMPARE(fixture.engine->stagingFolder(), program.stagingFolder());
        // One entry named after the version: the downloaded zip itself must be gone after
        // unpacking.
        QCOMPARE(program.stagedEntries(), QStringList { kNewVersion });
        // Only the owner may enter the staging folder or change what waits there to be installed.
        QCOMPARE(modeOf(program.stagingFolder()), 0700);
        const QString staged = program.stagingFolder() + QLatin1Char('/') + kNewVersion;
        QCOMPARE(readFile(staged + QStringLiteral("/mosalo")), QByteArray("#!/bin/sh\necho new\n"));
        QVERIFY(QFileInfo(staged + QStringLiteral("/mosalo")).isExecutable());
        // The program folder is untouched until the install.
        QCOMPARE(readFile(program.folder + QStringLiteral("/mosalo")),
            QByteArray("#!/bin/sh\necho old\n"));
        QVERIFY(fixture.engine->canCheckNow());

        // A later start (the program runs again before installing) finds it staged.
        EngineFixture later(program, feedAddress(*server_));
        // This engine has its own driver and shares nothing with the first but the folders and the
        // server.
        QVERIFY(later.start());
        QVERIFY(later.check());
        QCOMPARE(later.driver.events, QStringList { QStringLiteral("found 2.0 (spring) staged") });
        // Still one request: the second check reads the feed again but must not fetch the archive
        // again.
        QCOMPARE(server_->desktopUpdates().archiveRequests(), 1);
    }

    // The feed offers exactly the running version, 1.0.0 against 1.0.0. Equal is not newer, so
    // this ends without an error and without an offer.
    void noNewerReleaseIsNotFound()
    {
        InstalledProgram program;
        EngineFixture fixture(program, feedAddress(*server_));
        server_->desktopUpdates().setRelease(offered(releaseZip(kRunning), kRunning));
        QVERIFY(fixture.start());
        QVERIFY(fixture.check());
        QCOMPARE(fixture.driver.events, QStringList { QStringLiteral("notFound") });
    }

    // Each row spoils one thing about an otherwise good release and names the error expected for
    // it. An empty signing seed leaves the server's key as it is.
    void refusedDownloadsLeaveNothing_data()
    {
        QTest::addColumn<StandInRelease>("release");
        QTest::addColumn<QString>("signingSeed");
        QTest::addColumn<LinuxUpdateErrorCode>("code");
        const QByteArray archive = releaseZip();
        QByteArray flipped = archive;
        // Flips the lowest bit of the middle byte. The size stays the same, so the length check
        // cannot catch it and the signature has to.
        flipped[flipped.size() / 2] = static_cast<char>(flipped.at(flipped.size() / 2) ^ 0x01);
        // Starts each row from a fresh good offer and applies one change. The archive is captured
        // by reference, which holds because the helper is used only inside this function.
        const auto release = [&](const std::function<void(StandInRelease &)> &change) {
            StandInRelease changed = offered(archive);
            change(changed);
            return changed;
        };
        const auto entry = [](const QString &name, const QByteArray &data, int mode) {
            return ZipEntry { .name = name, .data = data, .mode = mode, .symlink = false };
        };
        // Sets the served bytes apart from the archive that the offer is made of.
        QTest::newRow("one flipped byte")
            << release([&](StandInRelease &r) { r.servedArchive = flipped; }) << QString()
            << LinuxUpdateErrorCode::signatureRefused;
        QTest::newRow("signed with another key")
            << offered(archive) << kOtherSeed << LinuxUpdateErrorCode::signatureRefused;
        QTest::newRow("no signature") << release([](StandInRelease &r) { r.signature = QString(); })
                                      << QString() << LinuxUpdateErrorCode::signatureRefused;
        QTest::newRow("malformed signature") << release([](StandInRelease &r) {
            r.signature = QStringLiteral("bm90IGEgc2lnbmF0dXJl");
        }) << QString() << LinuxUpdateErrorCode::signatureRefused;
        // One byte too few, and in the next row one too many: the length has to match exactly, not
        // just stay below a limit.
        QTest::newRow("feed says shorter")
            << release([&](StandInRelease &r) { r.length = archive.size() - 1; }) << QString()
            << LinuxUpdateErrorCode::lengthMismatch;
        QTest::newRow("feed says longer")
            << release([&](StandInRelease &r) { r.length = archive.size() + 1; }) << QString()
            << LinuxUpdateErrorCode::lengthMismatch;
        // A length of 0 is also what the feed reader gives for a missing or unreadable length, so
        // such a feed cannot be installed from.
        QTest::newRow("feed says nothing") << release([](StandInRelease &r) { r.length = 0; })
                                           << QString() << LinuxUpdateErrorCode::lengthMismatch;
        // The program and the marker are in order, so the entry name leading out of the folder is
        // the one reason left to refuse the archive.
        QTest::newRow("climbs out with ../x") << offered(devserver::makeZip({
            entry(QStringLiteral("mosalo"), "x", 0755),
            entry(QStringLiteral("../x"), "x", 0644),
            entry(kInstalledReleaseMarker, marker(kNewVersion), 0644),
        })) << QString() << LinuxUpdateErrorCode::archiveRefused;
        QTest::newRow("no program") << offered(
            devserver::makeZip({ entry(kInstalledReleaseMarker, marker(kNewVersion), 0644) }))
                                    << QString() << LinuxUpdateErrorCode::badRelease;
        // The archive's marker says 1.5.0 while the feed offers 2.0.0. The signature fits, so this
        // is caught by comparing the two versions.
        QTest::newRow("marker of another version") << offered(releaseZip(QStringLiteral("1.5.0")))
                                                   << QString() << LinuxUpdateErrorCode::badRelease;
    }
    void refusedDownloadsLeaveNothing()
    {
        QFETCH(StandInRelease, release);
        QFETCH(QString, signingSeed);
        QFETCH(LinuxUpdateErrorCode, code);
        InstalledProgram program;
        EngineFixture fixture(program, feedAddress(*server_));
        if (!signingSeed.isEmpty())
            server_->desktopUpdates().setSigningSeed(signingSeed);
        server_->desktopUpdates().setRelease(release);
        QVERIFY(fixture.start());
        QVERIFY(fixture.check());
        // The check succeeds in every row: what is wrong comes to light during or after the
        // download.
        QCOMPARE(fixture.driver.events, QStringList { QStringLiteral("found ") + kNewVersion });
        QVERIFY(fixture.download());
        // Compares the last two events alone, because the refusals happen at different points and
        // may have length or data events before them.
        QCOMPARE(fixture.driver.events.mid(fixture.driver.events.size() - 2),
            (QStringList {
                QStringLiteral("error %1").arg(static_cast<int>(code)), QStringLiteral("ended") }));
        QVERIFY(!fixture.driver.events.contains(QStringLiteral("ready")));
        // The downloaded file must be gone as well as any unpacked folder.
        QVERIFY2(program.stagedEntries().isEmpty(), qPrintable(program.stagedEntries().join(u' ')));
        // Nothing to install: the program folder stays as it was.
        fixture.engine->installAndRelaunch();
        QVERIFY(!fixture.launched);
        QCOMPARE(readFile(program.folder + QStringLiteral("/mosalo")),
            QByteArray("#!/bin/sh\necho old\n"));
        // A refused release does not block the engine; the next check may start at once.
        QVERIFY(fixture.engine->canCheckNow());
    }

    // Rows with an address point the engine straight at it. Rows without one get their feed text
    // served by the local server.
    void refusesFeedsItCannotUse_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<LinuxUpdateErrorCode>("code");
        QTest::newRow("plain http to another host")
            << QStringLiteral("http://10.255.255.1/api/desktop-updates/linux/appcast.xml")
            << QByteArray() << LinuxUpdateErrorCode::insecureAddress;
        QTest::newRow("a local file") << QStringLiteral("file:///etc/passwd") << QByteArray()
                                      << LinuxUpdateErrorCode::insecureAddress;
        QTest::newRow("not XML") << QString() << QByteArray("{\"releases\": []}")
                                 << LinuxUpdateErrorCode::feedUnreadable;
        // The feed itself is readable and offers an update; it is the archive's address that gets
        // refused, one step later.
        QTest::newRow("archive over plain http to another host")
            << QString() << feedOf(QStringLiteral("http://10.255.255.1/mosalo-2.zip"), kNewVersion)
            << LinuxUpdateErrorCode::insecureAddress;
        // The version becomes a folder name inside the staging folder. With 3/../../x the path
        // would lead out of it: lib/.mosalo-update/3/../../x is lib/x.
        QTest::newRow("a version that is no plain name")
            << QString() << feedOf(QStringLiteral("mosalo.zip"), QStringLiteral("3/../../x"))
            << LinuxUpdateErrorCode::feedUnreadable;
    }
    void refusesFeedsItCannotUse()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, feed);
        QFETCH(LinuxUpdateErrorCode, code);
        test::RecordingHttpServer served(QStringLiteral("/appcast.xml"));
        served.contentType = "application/rss+xml";
        served.body = feed;
        InstalledProgram program;
        EngineFixture fixture(program,
            address.isEmpty() ? served.baseUrl() + QStringLiteral("/appcast.xml") : address);
        // The start succeeds in every row, as the address is judged when a check begins.
        QVERIFY(fixture.start());
        if (!address.isEmpty()) {
            // Refused before any connection is made: the answer comes at once.
            fixture.engine->checkForUpdates();
            // Compared without waiting, which a refusal made only after a connection attempt would
            // not pass.
            QCOMPARE(fixture.driver.events,
                (QStringList { QStringLiteral("error %1").arg(static_cast<int>(code)),
                    QStringLiteral("ended") }));
            return;
        }
        QVERIFY(fixture.check());
        // Reached by the row with the refused archive address. value(0) gives an empty text if
        // there are no events, so the test does not run past the end of the list.
        if (fixture.driver.events.value(0).startsWith(QLatin1String("found"))) {
            // The archive's address is refused as the download starts, before any request.
            fixture.driver.events.clear();
            // No wait follows here either, so the refusal must be reported before this call
            // returns.
            fixture.engine->installFoundUpdate();
        }
        QCOMPARE(fixture.driver.events,
            (QStringList {
                QStringLiteral("error %1").arg(static_cast<int>(code)), QStringLiteral("ended") }));
        // The single request is the one for the feed; a second would mean that the archive was
        // asked for.
        QCOMPARE(served.requests.size(), 1);
        QVERIFY(program.stagedEntries().isEmpty());
    }

    // Writing to /dev/full fails with "no space left on device", which gives the error of a full
    // disk without filling one.
    void aFullDiskFailsTheDownload()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        InstalledProgram program;
        EngineFixture fixture(program, feedAddress(*server_));
        server_->desktopUpdates().setRelease(offered(releaseZip()));
        QVERIFY(fixture.start());
        // Every write into the download's file fails as on a full disk.
        QVERIFY(QDir().mkpath(program.stagingFolder()));
        // The link takes the name the engine downloads to, 2.0.0.zip in the staging folder, so
        // opening that file for writing leads to the device. The folder has to exist before the
        // link can be made.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"),
            program.stagingFolder() + QLatin1Char('/') + kNewVersion + QStringLiteral(".zip")));
        QVERIFY(fixture.check());
        QVERIFY(fixture.download());
        QCOMPARE(fixture.driver.events.mid(fixture.driver.events.size() - 2),
            (QStringList { QStringLiteral("error %1").arg(int(LinuxUpdateErrorCode::writeFailed)),
                QStringLiteral("ended") }));
        QVERIFY(fixture.driver.error->description.contains(QStringLiteral("could not be written")));
        // The link planted above must be removed too, just like a partly written download.
        QVERIFY(program.stagedEntries().isEmpty());
    }

    void restartInstallsAndLaunchesTheNewProgram()
    {
        InstalledProgram program;
        EngineFixture fixture(program, feedAddress(*server_));
        QVERIFY(stageRelease(fixture));
        // Read before the install, because the folder at this path is another one afterwards and
        // must have the same mode.
        const int folderMode = modeOf(program.folder);
        fixture.engine->installAndRelaunch();
        QCOMPARE(readFile(program.folder + QStringLiteral("/mosalo")),
            QByteArray("#!/bin/sh\necho new\n"));
        QCOMPARE(readFile(program.folder + QLatin1Char('/') + kInstalledReleaseMarker),
            marker(kNewVersion));
        // The folder is replaced as a whole. Copying the new files over the old ones would leave
        // this file behind.
        QVERIFY(!QFileInfo::exists(program.folder + QStringLiteral("/only-in-old")));
        QCOMPARE(modeOf(program.folder), folderMode);
        QVERIFY(program.stagedEntries().isEmpty());
        QVERIFY(fixture.launched);
        QCOMPARE(fixture.launched->program, program.folder + QStringLiteral("/mosalo"));
        // The new program gets the arguments of the running one. The first entry is the program's
        // own path and is left out.
        QCOMPARE(fixture.launched->arguments, QCoreApplication::arguments().mid(1));
        // Exactly one quit: the running program has to make room for the launched one.
        QCOMPARE(fixture.quits, 1);
        QVERIFY(isInstalledProgramFolder(program.folder));

        // Nothing staged any more: a second restart does nothing.
        fixture.engine->installAndRelaunch();
        QCOMPARE(fixture.quits, 1);
    }

    // Here the program is already closing, so the engine swaps the folder but neither launches
    // anything nor asks to quit.
    void quitInstallsWithoutLaunching()
    {
        InstalledProgram program;
        EngineFixture fixture(program, feedAddress(*server_));
        QVERIFY(stageRelease(fixture));
        fixture.engine->installOnQuit();
        QCOMPARE(readFile(program.folder + QStringLiteral("/mosalo")),
            QByteArray("#!/bin/sh\necho new\n"));
        QVERIFY(!fixture.launched);
        QCOMPARE(fixture.quits, 0);
    }

    // Takes the same way as the tests above, but through channel calls, so it also covers how
    // UpdaterChannel turns engine events into replies and progress messages.
    void theChannelDrivesTheEngineToARestart()
    {
        InstalledProgram program;
        // The feed address is left empty on purpose: it arrives later with the channel arguments.
        EngineFixture fixture(program, QString());
        // Large enough to arrive in several pieces.
        server_->desktopUpdates().setRelease(offered(releaseZip(kNewVersion, 4 * 1024 * 1024)));
        ChannelRegistry channels;
        QList<int> progress;
        // Plays the app's side of the channel. It notes the progress values and answers every
        // other method with an empty result.
        channels.setAppHandler(
            kUpdaterChannel, [&](QString method, QVariant value) -> QCoro::Task<QVariant> {
                if (method == QLatin1String("downloadProgress"))
                    progress << value.toInt();
                co_return QVariant();
            });
        // Hands the fixture's engine over to the channel. Its callbacks still write to the
        // fixture, so launched and quits stay usable. The updater is declared after the fixture
        // and the registry and is therefore destroyed before them.
        UpdaterChannel updater(
            &channels, [&] { return std::unique_ptr<UpdateEngine>(std::move(fixture.engine)); });
        const QVariantMap arguments {
            { QStringLiteral("feedUrl"), feedAddress(*server_) },
            { QStringLiteral("headers"),
                QVariantMap { { QStringLiteral("X-Mosalo-Install"), QStringLiteral("abc") } } },
        };
        // Waits for the reply before returning, so the calls below run strictly one after the
        // other. Each method gets the same arguments, whether it uses them or not.
        const auto call = [&](const QString &method) {
            auto task = channels.invokeHost(kUpdaterChannel, method, arguments);
            return test::awaitTask(std::move(task));
        };

        QCOMPARE(call(QStringLiteral("status")).toMap().value(QStringLiteral("installed")),
            QVariant(true));
        QCOMPARE(call(QStringLiteral("check")).toMap().value(QStringLiteral("version")),
            QVariant(kNewVersion));
        QCOMPARE(call(QStringLiteral("download")), QVariant());
        // More than one value is needed for the order check below to mean anything, hence the
        // large library.
        QVERIFY2(progress.size() > 1, qPrintable(QString::number(progress.size())));
        QCOMPARE(progress.last(), 100);
        QVERIFY(server_->desktopUpdates().lastFeedRequest()->headers.contains(
                    QStringLiteral("X-Mosalo-Install"))
            || server_->desktopUpdates().lastFeedRequest()->headers.contains(
                QStringLiteral("x-mosalo-install")));
        // Progress may repeat a value but must not go back.
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        QCOMPARE(program.stagedEntries(), QStringList { kNewVersion });

        QCOMPARE(call(QStringLiteral("restart")), QVariant());
        // The quit may come after the reply to the restart, so this polls for it.
        QTRY_COMPARE(fixture.quits, 1);
        QVERIFY(fixture.launched);
        QCOMPARE(fixture.launched->program, program.folder + QStringLiteral("/mosalo"));
        QCOMPARE(readFile(program.folder + QStringLiteral("/mosalo")),
            QByteArray("#!/bin/sh\necho new\n"));
    }

    // Every install ends with the new program in place and nothing left behind.
    void theProgramFolderNeverGoesMissing_data()
    {
        // An exchange keeps the program folder's path, while the launcher link way puts the
        // release in a new folder and turns the link to it. That is why the steps differ and why
        // the last column says whether the path changes.
        QTest::addColumn<FolderSwap>("swap");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("folderMoves");
        QTest::newRow("exchange") << FolderSwap::exchange
                                  << QStringList { QStringLiteral("exchanged"),
                                         QStringLiteral("oldRemoved") }
                                  << false;
        QTest::newRow("launcher link") << FolderSwap::launcherLink
                                       << QStringList { QStringLiteral("placed"),
                                              QStringLiteral("linked"),
                                              QStringLiteral("oldRemoved") }
                                       << true;
    }
    void theProgramFolderNeverGoesMissing()
    {
        QFETCH(FolderSwap, swap);
        QFETCH(QStringList, steps);
        QFETCH(bool, folderMoves);
        InstalledProgram program;
        const QString staged = stageFolder(program);
        QStringList seen;
        QStringList faults;
        // The callback runs in the middle of the install, after each step, and starts the program
        // through the launcher as a user could at that moment. Both "old" and "new" are fine;
        // anything else is a fault.
        ReleaseInstallOptions options {
            .swap = swap,
            .launcherLink = program.launcher(),
            .afterStep =
                [&](const QString &step) {
                    seen << step;
                    const QString started = program.startThroughLauncher();
                    // Faults are collected and checked after the install, because QVERIFY in here
                    // would return from the callback alone and let the install go on.
                    if (started != QLatin1String("old") && started != QLatin1String("new"))
                        faults << step + QStringLiteral(": the launcher ") + started;
                },
        };
        const ReleaseInstall installed = installStagedRelease(staged, program.folder, options);
        QCOMPARE(installed.problem, std::nullopt);
        QCOMPARE(seen, steps);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QCOMPARE(program.startThroughLauncher(), QStringLiteral("new"));
        // The new folder is named after the version in the release, so 2.0.0 ends up in
        // lib/mosalo-2.0.0 beside the old path.
        const QString newFolder = folderMoves
            ? program.root.path() + QStringLiteral("/lib/mosalo-2.0.0")
            : program.folder;
        QCOMPARE(installed.programFolder, newFolder);
        QCOMPARE(
            readFile(newFolder + QStringLiteral("/mosalo")), QByteArray("#!/bin/sh\necho new\n"));
        // With the launcher link way the old folder has to be gone; with an exchange the same path
        // holds the new program.
        QCOMPARE(QFileInfo::exists(program.folder), !folderMoves);
        QVERIFY(!QFileInfo::exists(staged));
        QCOMPARE(QDir(program.root.path() + QStringLiteral("/lib"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                     .filter(QStringLiteral("mosalo"))
                     .size(),
            1); // the program folder alone beside the hidden staging folder
    }

    // An install stopped after any of its steps (the program killed, the power gone) leaves a
    // launcher that starts a whole program, and the next install completes.
    void anInstallStoppedAtAnyStepLeavesAProgramThatStarts_data()
    {
        // Every step that the two ways report after a change is listed, except the last of the
        // exchange. The third column is what the launcher must start at that point.
        QTest::addColumn<FolderSwap>("swap");
        QTest::addColumn<QString>("stopAfter");
        QTest::addColumn<QString>("starts");
        QTest::newRow("exchange, after the exchange") << FolderSwap::exchange << "exchanged"
                                                      << "new";
        // The release already lies in its new folder, but the link still leads to the old one.
        QTest::newRow("launcher link, after placing the release")
            << FolderSwap::launcherLink << "placed"
            << "old";
        QTest::newRow("launcher link, after swapping the link")
            << FolderSwap::launcherLink << "linked"
            << "new";
        QTest::newRow("launcher link, after removing the old folder")
            << FolderSwap::launcherLink << "oldRemoved"
            << "new";
    }
    void anInstallStoppedAtAnyStepLeavesAProgramThatStarts()
    {
        QFETCH(FolderSwap, swap);
        QFETCH(QString, stopAfter);
        QFETCH(QString, starts);
        InstalledProgram program;
        // A type of its own, so the handler below catches this stop and no real failure.
        struct Stopped { };
        ReleaseInstallOptions options {
            .swap = swap,
            .launcherLink = program.launcher(),
            .afterStep =
                [&](const QString &step) {
                    // Throwing leaves installStagedRelease at exactly this point, so none of its
                    // later steps run.
                    if (step == stopAfter)
                        throw Stopped {};
                },
        };
        bool stopped = false;
        try {
            (void)installStagedRelease(stageFolder(program), program.folder, options);
        } catch (const Stopped &) {
            stopped = true;
        }
        // Guards the test itself: with a misspelt step name the install would run to its end and
        // nothing would have been interrupted.
        QVERIFY(stopped);
        QCOMPARE(program.startThroughLauncher(), starts);

        // The next run installs a newer release over whatever the stop left.
        const QString runningFolder
            = QFileInfo(QFileInfo(program.launcher()).canonicalFilePath()).absolutePath();
        // The running folder above is looked up through the link because the stop may have left it
        // at lib/mosalo or at lib/mosalo-2.0.0. The text "newer" tells this release from the
        // interrupted one, which prints "new".
        const QString next = stageFolder(program, QStringLiteral("2.1.0"), "newer");
        // Without the callback the second install runs through; the other options stay the same,
        // so it uses the same way of swapping.
        options.afterStep = {};
        const ReleaseInstall installed = installStagedRelease(next, runningFolder, options);
        QCOMPARE(installed.problem, std::nullopt);
        QCOMPARE(program.startThroughLauncher(), QStringLiteral("newer"));
    }

    // Without a launcher link into the program folder the fallback installs nothing.
    void theFallbackWithoutALauncherLinkChangesNothing_data()
    {
        // The three rows are an empty path, a path that is no link, and a link that does not lead
        // into the program folder. In none of them could the link be turned to a new release.
        QTest::addColumn<QString>("launcher");
        QTest::newRow("none given") << QString();
        QTest::newRow("a file, not a link") << "file";
        QTest::newRow("a link elsewhere") << "elsewhere";
    }
    void theFallbackWithoutALauncherLinkChangesNothing()
    {
        QFETCH(QString, launcher);
        InstalledProgram program;
        const QString staged = stageFolder(program);
        QString link;
        if (launcher == QLatin1String("file")) {
            link = program.root.path() + QStringLiteral("/bin/plain");
            QVERIFY(writeFile(link, "#!/bin/sh\n", kExecutable));
        } else if (launcher == QLatin1String("elsewhere")) {
            link = program.root.path() + QStringLiteral("/bin/other");
            // The link works but leads to the shell, so turning it would change a command that has
            // nothing to do with this program.
            QVERIFY(::symlink("/bin/sh", QFile::encodeName(link).constData()) == 0);
        }
        // The fallback is asked for directly; with an exchange the launcher link would not be
        // needed.
        ReleaseInstallOptions options {
            .swap = FolderSwap::launcherLink, .launcherLink = link, .afterStep = {}
        };
        const ReleaseInstall installed = installStagedRelease(staged, program.folder, options);
        // The refusal comes back as a text in the result, not as an exception.
        QVERIFY(installed.problem.has_value());
        QVERIFY2(installed.problem->contains(QStringLiteral("no launcher link")),
            qPrintable(*installed.problem));
        QCOMPARE(program.startThroughLauncher(), QStringLiteral("old"));
        // Both sides must be untouched: the old folder still has its files, and the staged release
        // is kept for a later install.
        QVERIFY(QFileInfo::exists(program.folder + QStringLiteral("/only-in-old")));
        QVERIFY(QFileInfo::exists(staged + QStringLiteral("/mosalo")));
    }

private:
    // A verified release of `version` in the staging folder, whose program prints `says`.
    static QString stageFolder(const InstalledProgram &program,
        const QString &version = QStringLiteral("2.0.0"),
        const QByteArray &says = "new")
    {
        // Writes the files directly, without zip, feed or signature, since installStagedRelease
        // starts from an unpacked folder. The folder name and the marker carry the same version,
        // as they do after a real download.
        const QString staged = program.stagingFolder() + QLatin1Char('/') + version;
        QDir().mkpath(staged);
        writeFile(
            staged + QStringLiteral("/mosalo"), "#!/bin/sh\necho " + says + "\n", kExecutable);
        writeFile(staged + QLatin1Char('/') + kInstalledReleaseMarker, marker(version));
        return staged;
    }
};

MOSALO_TEST(LinuxUpdateEngineTest)
#include "linux_update_engine_test.moc"
