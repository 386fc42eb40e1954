// The program's start as a person waits for it: from spawning `mosalo` until its library has
// painted the kits of an account of 5,000 kits, on a real X display, with the sign-in kept in the
// keyring; and how much memory the program then holds.
//
// The benchmark prepares one installation in a temporary home: a virtual display (Xvfb), a
// session bus with the GNOME keyring on it, the stand-in in this process, an account signed up
// on it whose session is in the keyring, its 5,000 kits (bench_kits.h) in the account's local
// database and uploaded to the stand-in, a cover thumbnail on the stand-in's photo host for every
// kit, and the preferences of an installation that ran before. Every repetition then spawns a
// trivial Qt window (bench_trivial_window) and the program, each as its own process on that
// display. The program is asked for its paint report (MOSALO_REPORT_LIBRARY_PAINT), which names
// the system's monotonic clock, so that the time runs from just before the spawn to the flushed
// paint of the library with kits. A second later the program's peak resident memory (VmHWM) is
// read, then it is ended with SIGTERM, as a person's session would end it.
//
// Argument 0 starts the program as it is (it restarts itself with its allocator settings);
// argument 1 starts it with plain glibc (GLIBC_TUNABLES set, and empty, so no restart), or with
// the settings in MOSALO_BENCH_TUNABLES when that is set.
// MOSALO_BENCH_WRAPPER="perf record -g -o FILE --" starts the program under a profiler.
#include "bench_collection.h"
#include "bench_main.h"
#include "dev_server.h"

#include "platform/auth/identity_toolkit_auth_client.h"
#include "platform/auth/secret_store.h"
#include "platform/sync/sqlite_sync_database.h"
#include "services/mosa_shared_preferences.h"
#include "sync/mosa_sync_connector.h"
#include "sync/sync_database_service.h"
#include "utils/service_addresses.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

using namespace mosalo;

const QString kEmail = QStringLiteral("bench@example.org");
const QString kPassword = QStringLiteral("diamonds-42");
const QByteArray kKeyringPassword = QByteArrayLiteral("mosalo-bench");
constexpr int kDistinctCovers = 100;
constexpr int kProcessTimeoutMs = 120'000;
// How long the program runs on after its paint before its memory is read: the first covers
// arrive, and the first sync round with the stand-in ends.
constexpr int kSettleMs = 1000;

qint64 monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Runs the event loop (the stand-in answers meanwhile) until `done` holds or the time is up.
// The loop sleeps between events, so that this process takes no processor from the child.
bool runFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A helper program (Xvfb, the bus, the keyring) that lives as long as the installation.
std::unique_ptr<QProcess> startHelper(
    const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    if (!process->waitForStarted(10'000))
        qFatal("%s did not start", qPrintable(program));
    return process;
}

// The first line a helper writes on its standard output.
QString firstLineOf(QProcess &process)
{
    QByteArray output;
    runFor(
        [&] {
            output += process.readAllStandardOutput();
            return output.contains('\n') || process.state() != QProcess::Running;
        },
        10'000);
    const qsizetype end = output.indexOf('\n');
    if (end < 0)
        qFatal("%s wrote nothing", qPrintable(process.program()));
    return QString::fromUtf8(output.left(end)).trimmed();
}

void stopHelper(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

struct Installation {
    QTemporaryDir folder;
    QProcessEnvironment environment; // the children's
    std::unique_ptr<QProcess> display;
    std::unique_ptr<QProcess> bus;
    std::unique_ptr<QProcess> keyring;
    std::unique_ptr<devserver::DevServer> server;

    ~Installation()
    {
        server.reset();
        stopHelper(keyring);
        stopHelper(bus);
        stopHelper(display);
    }
};

std::unique_ptr<Installation> &installationSlot()
{
    static std::unique_ptr<Installation> made;
    return made;
}

// The temporary home of the installation, set in this process's environment before the
// application object, so that this process and the program find the same folders.
void useTemporaryHome(Installation &setUp)
{
    const QString home = setUp.folder.filePath(QStringLiteral("home"));
    const QString runtime = setUp.folder.filePath(QStringLiteral("run"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::pair<const char *, QString> folders[] {
        { "HOME", home },
        { "XDG_DATA_HOME", home + QStringLiteral("/.local/share") },
        { "XDG_CONFIG_HOME", home + QStringLiteral("/.config") },
        { "XDG_CACHE_HOME", home + QStringLiteral("/.cache") },
        { "XDG_RUNTIME_DIR", runtime },
    };
    for (const auto &[name, value] : folders)
        qputenv(name, value.toUtf8());
}

// Xvfb, a session bus and the GNOME keyring on it, unlocked with the keyring's password.
void startDesktop(Installation &setUp)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    setUp.display = startHelper(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"),
            QStringLiteral("1"),
            QStringLiteral("-screen"),
            QStringLiteral("0"),
            QStringLiteral("1600x1000x24"),
            QStringLiteral("-nolisten"),
            QStringLiteral("tcp") },
        environment);
    const QString display = QStringLiteral(":") + firstLineOf(*setUp.display);

    setUp.bus = startHelper(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"),
            QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1") },
        environment);
    const QString busAddress = firstLineOf(*setUp.bus);
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);

    setUp.keyring = startHelper(QStringLiteral("gnome-keyring-daemon"),
        { QStringLiteral("--foreground"),
            QStringLiteral("--unlock"),
            QStringLiteral("--components=secrets") },
        environment);
    setUp.keyring->write(kKeyringPassword + '\n');
    setUp.keyring->closeWriteChannel();
    const bool answers = runFor(
        [&] {
            QProcess ask;
            ask.setProcessEnvironment(environment);
            ask.start(QStringLiteral("dbus-send"),
                { QStringLiteral("--session"),
                    QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.DBus"),
                    QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                    QStringLiteral("string:org.freedesktop.secrets") });
            ask.waitForFinished(5000);
            return ask.readAllStandardOutput().contains("boolean true");
        },
        10'000);
    if (!answers)
        qFatal("The keyring did not answer on the session bus");

    setUp.environment = environment;
    setUp.environment.insert(QStringLiteral("DISPLAY"), display);
    setUp.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    setUp.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    setUp.environment.remove(QStringLiteral("GLIBC_TUNABLES"));
}

// A cover thumbnail for every kit on the stand-in's photo host: a hundred distinct pictures,
// each under many kits' names (hard links).
void putCovers(const QString &photoFolder, int kits)
{
    QDir().mkpath(photoFolder);
    const auto fileOf = [&](int kit) {
        return QDir(photoFolder)
            .filePath(benchPhotoUrl(QString(), kit, 0)
                          .mid(1)
                          .replace(QStringLiteral(".jpg"), QStringLiteral("_t.jpg")));
    };
    for (int i = 0; i < kDistinctCovers; ++i) {
        QImage cover(600, 450, QImage::Format_RGB32);
        cover.fill(QColor::fromHsv(i * 37 % 360, 140, 210));
        if (!cover.save(fileOf(i), "JPEG", 82))
            qFatal("A cover could not be written");
    }
    for (int kit = kDistinctCovers; kit < kits; ++kit) {
        const QByteArray from = QFile::encodeName(fileOf(kit % kDistinctCovers));
        const QByteArray to = QFile::encodeName(fileOf(kit));
        if (::link(from.constData(), to.constData()) != 0)
            qFatal("A cover could not be linked");
    }
}

// The account, its session in the keyring, its kits here and on the stand-in, and the
// preferences of an installation that ran before.
void prepareAccount(Installation &setUp)
{
    qputenv("MOSALO_DEVSERVER_FAST_PASSWORD_HASHING", "1");
    setUp.server
        = std::make_unique<devserver::DevServer>(setUp.folder.filePath(QStringLiteral("stand-in")));
    if (setUp.server->listen() == 0)
        qFatal("The stand-in could not listen");
    for (const auto &[name, value] : setUp.server->serviceEnvironment()) {
        qputenv(name.constData(), value.toUtf8());
        setUp.environment.insert(QString::fromLatin1(name), value);
    }

    auto secrets = std::make_shared<KeychainSecretStore>();
    IdentityToolkitAuthClient auth(AuthServiceSettings::fromBuild(), secrets);
    const AuthUser user = finishTask(auth.createUserWithEmailAndPassword(kEmail, kPassword));
    if (secrets->isFallingBack())
        qFatal("The keyring did not keep the session");

    const QString photoFolder = serviceAddresses().photoHost + QLatin1Char('/') + user.uid;
    putCovers(QDir(setUp.server->dataFolder()).filePath(QStringLiteral("photos/") + user.uid),
        kBenchCollectionKits);

    // Written on this device and uploaded, so that the program's sync with the stand-in brings
    // the same collection.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    SyncDatabaseService databases([dataFolder] { return dataFolder; },
        [&auth](const QString &uid) { return std::make_shared<MosaSyncConnector>(uid, auth); },
        [](const QString &path, const SyncSchema &schema) {
            return openSqliteSyncDatabase(path, schema);
        });
    finishTask(databases.open(user.uid));
    finishTask(databases.database()->writeTransaction(
        [&photoFolder](SqlTransaction &tx) { insertBenchCollection(tx, true, photoFolder); }));
    qint64 pending = finishTask(databases.drainUploadQueue());
    for (int round = 0; pending > 0 && round < 20; ++round)
        pending = finishTask(databases.drainUploadQueue());
    if (pending > 0)
        qFatal("The collection was not uploaded to the stand-in");
    finishTask(databases.close());

    MosaSharedPreferences preferences(MosaSharedPreferences::defaultFilePath());
    finishTask(preferences.initialize());
    preferences.setFirstLaunchTimestamp(1'700'000'000'000);
    preferences.setThemeMode(QStringLiteral("light"));
    preferences.setSignedInEmail(kEmail);
    preferences.sync();
}

Installation &installation()
{
    std::unique_ptr<Installation> &made = installationSlot();
    if (!made)
        qFatal("The installation was not prepared");
    return *made;
}

struct Started {
    qint64 paintedNs = 0; // from just before the spawn
    int kits = 0;
    qint64 peakResidentKb = 0;
};

// The peak resident memory of a running process, from /proc.
qint64 peakResidentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Spawns a process on the installation's display and waits for the line that starts with
// `word`; then lets it run `settleMs`, reads its memory and ends it.
std::optional<Started> spawnUntil(const QStringList &command,
    const QProcessEnvironment &environment,
    const QByteArray &word,
    int settleMs,
    QString &failure)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    QByteArray errors;
    std::optional<Started> started;
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&] {
        errors += process.readAllStandardError();
        if (started)
            return;
        for (const QByteArray &line : errors.split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() >= 2 && words.at(0) == word) {
                started = Started { words.at(1).toLongLong(), words.value(2).toInt(), 0 };
                break;
            }
        }
    });
    QStringList arguments = command;
    const QString program = arguments.takeFirst();
    const qint64 spawnNs = monotonicNs();
    process.start(program, arguments);
    runFor([&] { return started.has_value() || process.state() == QProcess::NotRunning; },
        kProcessTimeoutMs);
    if (started && settleMs > 0) {
        runFor([] { return false; }, settleMs);
        started->peakResidentKb = peakResidentKb(process.processId());
    }
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!runFor([&] { return process.state() == QProcess::NotRunning; }, 30'000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    if (!started) {
        failure = command.join(QLatin1Char(' ')) + QStringLiteral(" reported no paint: ")
            + QString::fromUtf8(errors);
        return std::nullopt;
    }
    started->paintedNs -= spawnNs;
    return started;
}

std::optional<Started> startTrivialWindow(QString &failure)
{
    return spawnUntil({ QStringLiteral(MOSALO_TRIVIAL_WINDOW) },
        installation().environment,
        QByteArrayLiteral("trivial-window-painted"),
        0,
        failure);
}

std::optional<Started> startProgram(bool plainAllocator, QString &failure)
{
    QProcessEnvironment environment = installation().environment;
    environment.insert(QStringLiteral("MOSALO_REPORT_LIBRARY_PAINT"), QStringLiteral("1"));
    if (plainAllocator) {
        environment.insert(QStringLiteral("GLIBC_TUNABLES"),
            QString::fromLocal8Bit(qgetenv("MOSALO_BENCH_TUNABLES")));
    }
    // A profiler may be put in front of the program (for instance "perf record -g -o FILE --").
    QStringList command = QString::fromLocal8Bit(qgetenv("MOSALO_BENCH_WRAPPER"))
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    command << QStringLiteral(MOSALO_PROGRAM);
    return spawnUntil(
        command, environment, QByteArrayLiteral("mosalo-library-painted"), kSettleMs, failure);
}

// One repetition: the trivial window, then the program, each spawned once. The time is the
// program's; the trivial window's is beside it.
void startUntilLibraryPainted(benchmark::State &state)
{
    const bool plainAllocator = state.range(0) != 0;
    for (auto _ : state) {
        QString failure;
        const auto trivial = startTrivialWindow(failure);
        const auto program = trivial ? startProgram(plainAllocator, failure) : std::nullopt;
        if (!isCollectionStart(state, program, failure))
            break;
        state.SetIterationTime(static_cast<double>(program->paintedNs) / 1e9);
        state.counters["trivial_window_ms"] = static_cast<double>(trivial->paintedNs) / 1e6;
        state.counters["vmhwm_mb"] = static_cast<double>(program->peakResidentKb) / 1024.0;
    }
}

} // namespace

BENCHMARK(startUntilLibraryPainted)->Arg(0)->Arg(1)->Apply(freshProcessTiming);

int main(int argc, char **argv)
{
    auto setUp = std::make_unique<Installation>();
    useTemporaryHome(*setUp);
    QGuiApplication::setApplicationName(QStringLiteral("Mosalo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Mosalo"));
    // No window here: the covers are drawn into images only.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    startDesktop(*setUp);
    prepareAccount(*setUp);
    installationSlot() = std::move(setUp);
    // One unmeasured start of each, so that the first measurement finds the libraries and the
    // fonts cached as every later one does.
    QString failure;
    if (!startTrivialWindow(failure) || !startProgram(false, failure))
        qFatal("%s", qPrintable(failure));
    const int status = runBenchmarks(argc, argv);
    installationSlot().reset();
    return status;
}
