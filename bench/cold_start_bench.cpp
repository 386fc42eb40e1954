// The program's start as a person who is signed in feels it: from starting `mosalo`'s code in a
// fresh process until the desktop shell is shown with the first kits list of an account holding
// 5,000 kits, and until the window's first paint.
//
// The program prepares one installation: the stand-in in this process, an account signed up on
// it whose 5,000 kits were uploaded to it and are in the account's local database, and the
// preferences of an installation that ran before. It then starts itself again for every
// measurement with `--cold-start-child <folder>`: the child runs the program's start-up
// (AppRoot, as `mosalo` does, on the offscreen platform), prints one line of figures once the
// shell shows the kits, shuts down in order and exits. The sign-in session the child restores
// reaches it through its standard input, never through a file.
#include "app_root.h"
#include "bench_collection.h"
#include "bench_main.h"
#include "dev_server.h"
#include "main_window.h"

#include "account/account_scope.h"
#include "desktop/shell/account_window.h"
#include "desktop/shell/desktop_shell.h"
#include "pages/projects/projects_bloc.h"
#include "platform/auth/identity_toolkit_auth_client.h"
#include "platform/auth/secret_store.h"
#include "platform/sync/sqlite_sync_database.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "sync/mosa_sync_connector.h"
#include "sync/sync_database_service.h"
#include "utils/allocator_tuning.h"
#include "utils/local_time_zone.h"
#include "utils/service_addresses.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace mosalo;

const QString kChildArgument = QStringLiteral("--cold-start-child");
const QByteArray kReportWord = QByteArrayLiteral("cold-start");
constexpr int kChildTimeoutMs = 120'000;
const QString kEmail = QStringLiteral("bench@example.org");
const QString kPassword = QStringLiteral("diamonds-42");

// Keeps what is written, so that the session can be handed to the children.
class KeptSecrets final : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        const auto found = secrets_.constFind(key);
        co_return found == secrets_.cend() ? std::nullopt : std::optional<QByteArray>(*found);
    }
    QCoro::Task<> write(QString key, QByteArray secret) override
    {
        secrets_.insert(key, secret);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        secrets_.remove(key);
        co_return;
    }
    [[nodiscard]] const QHash<QString, QByteArray> &all() const { return secrets_; }

    // "<key> <base64>" lines.
    [[nodiscard]] QByteArray toLines() const
    {
        QByteArray lines;
        for (auto it = secrets_.cbegin(); it != secrets_.cend(); ++it)
            lines += it.key().toUtf8().toBase64() + ' ' + it.value().toBase64() + '\n';
        return lines;
    }
    void readLines(const QByteArray &lines)
    {
        for (const QByteArray &line : lines.split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() == 2)
                secrets_.insert(QString::fromUtf8(QByteArray::fromBase64(words.at(0))),
                    QByteArray::fromBase64(words.at(1)));
        }
    }

private:
    QHash<QString, QByteArray> secrets_;
};

QString dataFolderOf(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("data"));
}

QString preferencesFileOf(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("preferences.json"));
}

// ---- The child ----

int kitsOf(const ProjectsState &state)
{
    const auto *available = std::get_if<ProjectsAvailable>(&state);
    if (!available)
        return -1;
    int kits = 0;
    for (const SectionPtr &section : available->sectionsWithProjects)
        kits += static_cast<int>(section->projects.size());
    return kits;
}

// Notes the time of the first paint of any widget of the window.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer &clock)
        : clock_(clock)
    {
    }
    qint64 ns = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (ns < 0 && event->type() == QEvent::Paint && watched->isWidgetType())
            ns = clock_.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer &clock_;
};

int runColdStartChild(int argc, char **argv, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    AnalyticsManager::sinceAppStart().start();
    pinLocalTimeZone();
    QApplication app(argc, argv);
    auto secrets = std::make_shared<KeptSecrets>();
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    secrets->readLines(input.readAll());

    FirstPaint paint(clock);
    app.installEventFilter(&paint);
    AppRootSettings settings;
    settings.dataFolder = dataFolderOf(folder);
    settings.preferencesFile = preferencesFileOf(folder);
    settings.secrets = secrets;
    settings.openUrl = [](const QUrl &) { return true; };
    settings.systemIsDark = false;
    AppRoot root(std::move(settings));
    auto starting = root.start();

    qint64 shownNs = -1;
    int kits = -1;
    runUntil([&] {
        AccountWindow *account = root.accountWindow();
        if (!account || !account->isVisible() || !account->shell().isVisible())
            return false;
        kits = kitsOf(account->scope().projectsBloc().state());
        if (kits < 0)
            return false;
        shownNs = clock.nsecsElapsed();
        return true;
    });
    // The shell's first paint with the kits follows on the next turns.
    runUntil([&] { return paint.ns >= 0; });
    std::printf("%s %lld %lld %d\n",
        kReportWord.constData(),
        static_cast<long long>(paint.ns),
        static_cast<long long>(shownNs),
        kits);
    std::fflush(stdout);
    app.removeEventFilter(&paint);
    finishTask(root.shutDown());
    return 0;
}

// ---- The parent ----

struct Installation {
    QTemporaryDir folder;
    std::unique_ptr<devserver::DevServer> server;
    QByteArray sessionLines;
};

// The stand-in, the account and its uploaded kits; made once for all measurements.
Installation &installation()
{
    static Installation made = [] {
        Installation setUp;
        qputenv("MOSALO_DEVSERVER_FAST_PASSWORD_HASHING", "1");
        setUp.server = std::make_unique<devserver::DevServer>(
            setUp.folder.filePath(QStringLiteral("stand-in")));
        if (setUp.server->listen() == 0)
            qFatal("The stand-in could not listen");
        for (const auto &[name, value] : setUp.server->serviceEnvironment())
            qputenv(name.constData(), value.toUtf8());

        auto secrets = std::make_shared<KeptSecrets>();
        IdentityToolkitAuthClient auth(AuthServiceSettings::fromBuild(), secrets);
        const AuthUser user = finishTask(auth.createUserWithEmailAndPassword(kEmail, kPassword));

        // The kits are written on this device and uploaded, so that the stand-in's first sync
        // of every child brings the same collection.
        const QString dataFolder = dataFolderOf(setUp.folder.path());
        QDir().mkpath(dataFolder);
        SyncDatabaseService databases([dataFolder] { return dataFolder; },
            [&auth](const QString &uid) { return std::make_shared<MosaSyncConnector>(uid, auth); },
            [](const QString &path, const SyncSchema &schema) {
                return openSqliteSyncDatabase(path, schema);
            });
        finishTask(databases.open(user.uid));
        finishTask(databases.database()->writeTransaction(
            [](SqlTransaction &tx) { insertBenchCollection(tx, true); }));
        // Each drain waits a bounded time; a loaded machine may need several.
        qint64 pending = finishTask(databases.drainUploadQueue());
        for (int round = 0; pending > 0 && round < 20; ++round)
            pending = finishTask(databases.drainUploadQueue());
        if (pending > 0)
            qFatal("The collection was not uploaded to the stand-in");
        finishTask(databases.close());

        // An installation that ran before, signed in with this account.
        MosaSharedPreferences preferences(preferencesFileOf(setUp.folder.path()));
        finishTask(preferences.initialize());
        preferences.setFirstLaunchTimestamp(1'700'000'000'000);
        preferences.setThemeMode(QStringLiteral("light"));
        preferences.setSignedInEmail(kEmail);
        preferences.sync();
        setUp.sessionLines = secrets->toLines();
        return setUp;
    }();
    return made;
}

struct ChildFigures {
    qint64 paintNs = 0;
    qint64 shownNs = 0;
    qint64 kits = 0;
    qint64 untilReportNs = 0;
};

std::optional<ChildFigures> runChild(QString &failure)
{
    Installation &setUp = installation();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray output;
    bool ended = false;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &child, [&] {
        output += child.readAllStandardOutput();
    });
    QObject::connect(&child, &QProcess::finished, &child, [&] { ended = true; });
    QObject::connect(&child, &QProcess::errorOccurred, &child, [&] { ended = true; });
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), { kChildArgument, setUp.folder.path() });
    child.write(setUp.sessionLines);
    child.closeWriteChannel();
    // The stand-in of this process answers while the child starts.
    runUntil([&] { return output.contains('\n') || ended || clock.elapsed() > kChildTimeoutMs; });
    const qint64 untilReportNs = clock.nsecsElapsed();
    runUntil([&] { return ended || clock.elapsed() > kChildTimeoutMs; });
    if (!ended) {
        child.kill();
        child.waitForFinished();
        failure = QStringLiteral("the child did not end");
        return std::nullopt;
    }
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 4 && words.at(0) == kReportWord)
            return ChildFigures { words.at(1).toLongLong(),
                words.at(2).toLongLong(),
                words.at(3).toLongLong(),
                untilReportNs };
    }
    failure = QStringLiteral("the child printed no figures: ") + QString::fromUtf8(output);
    return std::nullopt;
}

// One child per repetition; the time is the child's, from its first line of code until the
// shell shows the kits.
void coldStartToShell(benchmark::State &state)
{
    for (auto _ : state) {
        QString failure;
        const auto figures = runChild(failure);
        if (!isCollectionStart(state, figures, failure))
            break;
        state.SetIterationTime(static_cast<double>(figures->shownNs) / 1e9);
        state.counters["first_paint_ms"] = static_cast<double>(figures->paintNs) / 1e6;
        state.counters["shell_ms"] = static_cast<double>(figures->shownNs) / 1e6;
        state.counters["process_ms"] = static_cast<double>(figures->untilReportNs) / 1e6;
    }
}

} // namespace

BENCHMARK(coldStartToShell)->Apply(freshProcessTiming);

int main(int argc, char **argv)
{
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kChildArgument) {
        // As `mosalo` starts.
        restartWithAllocatorTuning(argv);
        return runColdStartChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
