// The memory of the program as a person runs it: `mosalo` itself, signed in through the system's
// keyring, with an account of 5,000 kits that look like a real collection (covers on the stand-in's
// photo host, notes, artists, shops, ten tags, 40 work sessions, 30 colours and 10 progress photos
// each) and the library shown.
//
// The benchmark hosts the stand-in, signs up an account (the session goes into the keyring the
// environment offers, as the program keeps it), writes and uploads the collection from the
// program's own data folder and stores the covers in the stand-in's photo storage. It then starts
// `mosalo` (optionally behind a wrapper such as heaptrack) several times and reads the program's
// peak resident memory (VmHWM) once the library has been shown and the program has come to rest.
//
// Run it with `scripts/program-memory`, which gives it a home of its own, a virtual display, a
// session bus and a keyring. `MOSALO_PROGRAM` names the program, `MOSALO_PROGRAM_WRAPPER` a
// command put before it (words separated by spaces), `MOSALO_MEMORY_RUNS` the number of starts,
// `MOSALO_MEMORY_SETTLE_S` the seconds to wait at least before the program counts as at rest.
#include "bench_collection.h"
#include "dev_server.h"

#include "models/tag.h"
#include "platform/auth/identity_toolkit_auth_client.h"
#include "platform/auth/secret_store.h"
#include "platform/sync/sqlite_sync_database.h"
#include "services/mosa_shared_preferences.h"
#include "sync/mosa_sync_connector.h"
#include "sync/sync_database_service.h"
#include "sync/sync_schema.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

using namespace mosalo;

const QString kEmail = QStringLiteral("memory@example.org");
const QString kPassword = QStringLiteral("diamonds-42");
constexpr int kKits = 5000;
constexpr int kTags = 10;
// Distinct pictures behind the covers; every kit has its own address.
constexpr int kPictures = 50;
constexpr int kChildTimeoutMs = 180'000;

// The cover pictures: a full photo and its thumbnail, as the program uploads them.
QByteArray jpegOf(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int band = 0; band < 12; ++band) {
        const QColor colour = QColor::fromHsv((seed * 37 + band * 29) % 360, 160, 220);
        painter.fillRect(
            0, band * size.height() / 12, size.width(), size.height() / 12 + 1, colour);
    }
    painter.setPen(Qt::white);
    painter.drawEllipse(
        QPoint(size.width() / 2, size.height() / 2), size.width() / 4, size.height() / 4);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 82);
    return bytes;
}

QDateTime dayOf(int index, int days)
{
    return QDateTime(QDate(2021, 1, 1).addDays((index * 7 + days) % 2100), QTime(9, 0));
}

Project variedKit(int index, const QString &coverUrl, const QString &photoBase)
{
    static const std::array statuses { ProjectStatusTypes::notReceived,
        ProjectStatusTypes::receivedNotStarted,
        ProjectStatusTypes::started,
        ProjectStatusTypes::onHold,
        ProjectStatusTypes::completedKept,
        ProjectStatusTypes::completedSold,
        ProjectStatusTypes::completedGifted };
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    ProjectFields &fields = kit.edit();
    fields.documentID = QStringLiteral("kit-%1").arg(index);
    fields.projectName = QStringLiteral("Kit number %1").arg(index);
    fields.isWishList = index % 5 == 0;
    fields.status = fields.isWishList ? ProjectStatusTypes::wishList
                                      : statuses.at(size_t(index) % statuses.size());
    fields.imageUrl = coverUrl;
    fields.artistName = QStringLiteral("Artist %1").arg(index % 120);
    fields.obtainedFrom = QStringLiteral("Shop %1").arg(index % 40);
    fields.notes = QStringLiteral("Bought for the living room. The blues run out quickly, order "
                                  "two more bags of 823 before starting the sky. Kit %1.")
                       .arg(index);
    fields.cost = 14.99 + index % 30;
    fields.currency = index % 3 == 0 ? QStringLiteral("USD") : QStringLiteral("EUR");
    fields.dateOrdered = dayOf(index, 0);
    fields.dateReceived = dayOf(index, 14);
    fields.dateStarted = dayOf(index, 20);
    if (fields.status == ProjectStatusTypes::completedKept
        || fields.status == ProjectStatusTypes::completedSold
        || fields.status == ProjectStatusTypes::completedGifted)
        fields.dateFinished = dayOf(index, 80);
    fields.rating = index % 6;
    fields.tags.clear();
    for (int t = 0; t < 3; ++t)
        fields.tags.append(QStringLiteral("tag-%1").arg((index + t * 3) % kTags));
    const QDateTime start = dayOf(index, 20);
    for (int i = 0; i < 40; ++i) {
        const QDateTime began = start.addSecs(3600LL * (24 * i + index % 10));
        WorkLogRecord session;
        session.recordId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        session.timeStarted = began;
        session.timeEnded = began.addSecs(5400);
        session.activeDuration = std::chrono::milliseconds(4'800'000);
        fields.workLogRecords.append(session);
    }
    for (int i = 0; i < 30; ++i) {
        BagsRequiredRecord bags;
        bags.drillType = DrillType::Round;
        bags.colorId = QString::number(300 + (index + i * 7) % 500);
        bags.bagsRequired = 1.5 + i;
        fields.bagsRequired.append(bags);
    }
    for (int i = 0; i < 10; ++i) {
        ProgressImageRecord photo;
        photo.imageUrl = photoBase + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + QStringLiteral(".jpg");
        photo.title = QStringLiteral("Progress %1").arg(i);
        photo.dateUploaded = start.addDays(i);
        fields.progressImages.append(photo);
    }
    return kit;
}

struct Installation {
    QTemporaryDir folder;
    std::unique_ptr<devserver::DevServer> server;
};

// The stand-in, the account, its keyring session, its uploaded kits and their covers.
void install(Installation &setUp)
{
    qputenv("MOSALO_DEVSERVER_FAST_PASSWORD_HASHING", "1");
    setUp.server
        = std::make_unique<devserver::DevServer>(setUp.folder.filePath(QStringLiteral("stand-in")));
    if (setUp.server->listen() == 0)
        qFatal("The stand-in could not listen");
    for (const auto &[name, value] : setUp.server->serviceEnvironment())
        qputenv(name.constData(), value.toUtf8());

    auto secrets = std::make_shared<KeychainSecretStore>();
    IdentityToolkitAuthClient auth(AuthServiceSettings::fromBuild(), secrets);
    const AuthUser user = finishTask(auth.createUserWithEmailAndPassword(kEmail, kPassword));

    // The covers, each kit with its own address, stored as the photo routes keep them.
    const QString photoBase
        = setUp.server->baseUrl() + QStringLiteral("/photos/") + user.uid + QLatin1Char('/');
    const QDir photos(
        QDir(setUp.server->dataFolder()).filePath(QStringLiteral("photos/") + user.uid));
    QDir().mkpath(photos.path());
    std::vector<QString> pictureFiles;
    for (int p = 0; p < kPictures; ++p) {
        const QString full = photos.filePath(QStringLiteral("picture-%1.jpg").arg(p));
        const QString thumb = photos.filePath(QStringLiteral("picture-%1_t.jpg").arg(p));
        QFile fullFile(full);
        fullFile.open(QIODevice::WriteOnly);
        fullFile.write(jpegOf(QSize(2304, 1536), p));
        QFile thumbFile(thumb);
        thumbFile.open(QIODevice::WriteOnly);
        thumbFile.write(jpegOf(QSize(600, 400), p));
        pictureFiles.push_back(QFileInfo(full).completeBaseName());
    }

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    SyncDatabaseService databases([dataFolder] { return dataFolder; },
        [&auth](const QString &uid) { return std::make_shared<MosaSyncConnector>(uid, auth); },
        [](const QString &path, const SyncSchema &schema) {
            return openSqliteSyncDatabase(path, schema);
        });
    finishTask(databases.open(user.uid));
    finishTask(databases.database()->writeTransaction([&](SqlTransaction &tx) {
        for (int t = 0; t < kTags; ++t) {
            tx.execute(kInsertTagSql,
                SqlParams { QStringLiteral("tag-%1").arg(t).toStdString(),
                    QStringLiteral("Tag %1").arg(t).toStdString(),
                    toStoredName(kTagColors.at(size_t(t))).toStdString(),
                    Json(),
                    double(t) });
        }
        for (int i = 0; i < kKits; ++i) {
            const QString stem = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString picture = pictureFiles.at(size_t(i % kPictures));
            for (const QString &ending : { QStringLiteral(".jpg"), QStringLiteral("_t.jpg") })
                ::link(QFile::encodeName(photos.filePath(picture + ending)).constData(),
                    QFile::encodeName(photos.filePath(stem + ending)).constData());
            const Project kit = variedKit(i, photoBase + stem + QStringLiteral(".jpg"), photoBase);
            const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
            tx.execute(insert.sql, insert.params);
        }
    }));
    qint64 pending = finishTask(databases.drainUploadQueue());
    for (int round = 0; pending > 0 && round < 20; ++round)
        pending = finishTask(databases.drainUploadQueue());
    if (pending > 0)
        qFatal("The collection was not uploaded to the stand-in");
    finishTask(databases.close());

    // An installation that ran before, signed in with this account.
    MosaSharedPreferences preferences(MosaSharedPreferences::defaultFilePath());
    finishTask(preferences.initialize());
    preferences.setFirstLaunchTimestamp(1'700'000'000'000);
    preferences.setThemeMode(QStringLiteral("light"));
    preferences.setSignedInEmail(kEmail);
    preferences.sync();
}

QByteArray statusLine(qint64 pid, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

qint64 kilobytes(qint64 pid, const QByteArray &name)
{
    return statusLine(pid, name).split(' ').value(0).toLongLong();
}

// The process called `mosalo` at or below `pid` (a wrapper starts it as its child).
qint64 programBelow(qint64 pid)
{
    if (statusLine(pid, "Name") == "mosalo")
        return pid;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &child : children.readAll().split(' ')) {
        if (child.trimmed().isEmpty())
            continue;
        const qint64 found = programBelow(child.trimmed().toLongLong());
        if (found > 0)
            return found;
    }
    return -1;
}

void runUntilOrTimeout(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// One start of the program: its peak resident memory in KiB once it has rested for three
// seconds (its resident size moved by less than 256 KiB) after at least `settleMs`, or -1.
qint64 measureOnce(const QString &program, const QStringList &wrapper, qint64 settleMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList command = wrapper;
    command << program;
    child.start(command.first(), command.mid(1));
    if (!child.waitForStarted())
        return -1;
    qint64 pid = -1;
    runUntilOrTimeout([&] { return (pid = programBelow(child.processId())) > 0; }, 30'000);
    if (pid <= 0)
        return -1;
    // At rest: the resident size stays within 256 KiB for three seconds.
    QElapsedTimer clock;
    clock.start();
    qint64 lastRss = 0;
    qint64 steadySince = 0;
    runUntilOrTimeout(
        [&] {
            const qint64 rss = kilobytes(pid, "VmRSS");
            if (std::abs(rss - lastRss) > 256) {
                lastRss = rss;
                steadySince = clock.elapsed();
            }
            return clock.elapsed() > settleMs && clock.elapsed() - steadySince > 3'000;
        },
        kChildTimeoutMs);
    const qint64 peak = kilobytes(pid, "VmHWM");
    std::printf("program-memory VmHWM %lld KiB VmRSS %lld KiB (anonymous %lld, files %lld)\n",
        static_cast<long long>(peak),
        static_cast<long long>(kilobytes(pid, "VmRSS")),
        static_cast<long long>(kilobytes(pid, "RssAnon")),
        static_cast<long long>(kilobytes(pid, "RssFile")));
    std::fflush(stdout);
    ::kill(pid_t(pid), SIGTERM);
    runUntilOrTimeout([&] { return child.state() == QProcess::NotRunning; }, 30'000);
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    return peak;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mosalo"));
    QApplication::setOrganizationName(QStringLiteral("Mosalo"));
    Installation setUp;
    install(setUp);

    const QString program = qEnvironmentVariable("MOSALO_PROGRAM");
    const QStringList wrapper = qEnvironmentVariable("MOSALO_PROGRAM_WRAPPER")
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int runs = std::max(1, qEnvironmentVariableIntValue("MOSALO_MEMORY_RUNS"));
    // A slow wrapper (heaptrack) needs longer before the program has shown its library.
    const qint64 settleMs
        = std::max(8, qEnvironmentVariableIntValue("MOSALO_MEMORY_SETTLE_S")) * 1000LL;
    std::vector<qint64> peaks;
    for (int run = 0; run < runs; ++run) {
        const qint64 peak = measureOnce(program, wrapper, settleMs);
        if (peak < 0) {
            std::fprintf(stderr, "The program did not start or come to rest\n");
            return 1;
        }
        peaks.push_back(peak);
    }
    std::sort(peaks.begin(), peaks.end());
    std::printf("program-memory VmHWM min %.1f MB median %.1f MB max %.1f MB over %d starts\n",
        double(peaks.front()) / 1024,
        double(peaks.at(peaks.size() / 2)) / 1024,
        double(peaks.back()) / 1024,
        runs);
    return 0;
}
