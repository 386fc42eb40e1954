// The start of a session as a person feels it: from opening the account's database file in a
// fresh process until the kits repository has published its first kits list and wishlist, over
// the collection of the other benchmarks (5,000 heavy kits, one in five on the wishlist), and
// the resident memory of the process with the collection loaded.
//
// The program writes the file once, then starts itself again for every measurement with
// `--first-list-child <file>`: the child opens the file, waits for both lists, prints one line of
// figures and exits, so that no cache of SQLite, of the allocator or of the repository survives
// from one measurement to the next. "Cold" measurements first drop the file from the system's
// page cache, as after a reboot; "warm" ones leave it there, as when the program was just closed.
#include "bench_collection.h"
#include "bench_main.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/power_sync_projects_repository.h"
#include "sync/sync_schema.h"
#include "utils/allocator_tuning.h"
#include "utils/local_time_zone.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace mosalo;

const QString kChildArgument = QStringLiteral("--first-list-child");
// The line a child prints: its figures after this word, separated by spaces.
const QByteArray kReportWord = QByteArrayLiteral("first-list");
constexpr int kChildTimeoutMs = 120'000;

// What one child measured; times in nanoseconds from just before it opened the file.
struct ChildFigures {
    qint64 openedNs = 0; // the file open and initialised
    qint64 listedNs = 0; // both lists published
    qint64 kits = 0;
    qint64 wishlist = 0;
    qint64 residentKb = 0; // VmRSS with the collection loaded
    qint64 peakResidentKb = 0; // VmHWM until then
};

// A field of /proc/self/status in kB, or -1 when it is missing.
qint64 statusFieldKb(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':')) {
            const QByteArray value = line.mid(name.size() + 1).trimmed();
            return value.left(value.indexOf(' ')).toLongLong();
        }
    }
    return -1;
}

// ---- The child ----

int runFirstListChild(const QString &file)
{
    pinLocalTimeZone(); // as the program does
    QElapsedTimer clock;
    clock.start();
    const std::shared_ptr<SyncDatabase> database = openSqliteSyncDatabase(file, syncSchema());
    finishTask(database->initialize());
    ChildFigures figures;
    figures.openedNs = clock.nsecsElapsed();

    qint64 kits = -1;
    qint64 wishlist = -1;
    PowerSyncProjectsRepository repository(database);
    QObject::connect(&repository,
        &ProjectsRepository::projectsChanged,
        &repository,
        [&kits](const QList<Project> &list) {
            if (kits < 0)
                kits = list.size();
        });
    QObject::connect(&repository,
        &ProjectsRepository::wishlistChanged,
        &repository,
        [&wishlist](const QList<Project> &list) {
            if (wishlist < 0)
                wishlist = list.size();
        });
    runUntil([&] { return kits >= 0 && wishlist >= 0; });
    figures.listedNs = clock.nsecsElapsed();
    figures.kits = kits;
    figures.wishlist = wishlist;

    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        // The file is generated on reading: its size is 0, so read it in one go.
        const QByteArray text = status.readAll();
        figures.residentKb = statusFieldKb(text, QByteArrayLiteral("VmRSS"));
        figures.peakResidentKb = statusFieldKb(text, QByteArrayLiteral("VmHWM"));
    }
    std::printf("%s %lld %lld %lld %lld %lld %lld\n",
        kReportWord.constData(),
        static_cast<long long>(figures.openedNs),
        static_cast<long long>(figures.listedNs),
        static_cast<long long>(figures.kits),
        static_cast<long long>(figures.wishlist),
        static_cast<long long>(figures.residentKb),
        static_cast<long long>(figures.peakResidentKb));
    std::fflush(stdout);

    repository.close();
    finishTask(database->close());
    return 0;
}

// ---- The parent ----

const QString &collectionFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("powersync-first-list.db"));
        const std::shared_ptr<SyncDatabase> database = openSqliteSyncDatabase(file, syncSchema());
        finishTask(database->initialize());
        writeBenchCollection(*database, true);
        finishTask(database->close());
        return file;
    }();
    return path;
}

// Writes the file and its journal files to disk and drops them from the page cache, so that the
// next open reads them from the disk.
void dropFromPageCache(const QString &file)
{
    for (const QString &path :
        { file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm") }) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

std::optional<ChildFigures> parseReport(const QByteArray &output)
{
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() != 7 || words.at(0) != kReportWord)
            continue;
        return ChildFigures { .openedNs = words.at(1).toLongLong(),
            .listedNs = words.at(2).toLongLong(),
            .kits = words.at(3).toLongLong(),
            .wishlist = words.at(4).toLongLong(),
            .residentKb = words.at(5).toLongLong(),
            .peakResidentKb = words.at(6).toLongLong() };
    }
    return std::nullopt;
}

// One child from start to exit: its figures, and the time from starting the process until its
// line arrived (loading the program and its libraries included).
struct ChildRun {
    std::optional<ChildFigures> figures;
    qint64 untilReportNs = 0;
    QString failure;
};

ChildRun runChild(const QString &file)
{
    ChildRun run;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), { kChildArgument, file });
    QByteArray output;
    while (!output.contains('\n') && child.waitForReadyRead(kChildTimeoutMs))
        output += child.readAllStandardOutput();
    run.untilReportNs = clock.nsecsElapsed();
    if (!child.waitForFinished(kChildTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        run.failure = QStringLiteral("the child did not end");
        return run;
    }
    output += child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        run.failure = QStringLiteral("the child failed with exit code %1").arg(child.exitCode());
        return run;
    }
    run.figures = parseReport(output);
    if (!run.figures)
        run.failure = QStringLiteral("the child printed no figures: ") + QString::fromUtf8(output);
    return run;
}

// Argument: cold (1), the file dropped from the page cache before each child, or warm (0).
// One child per repetition; the time is the child's, from opening the file until both lists.
void firstListInFreshProcess(benchmark::State &state)
{
    const QString &file = collectionFile();
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold)
            dropFromPageCache(file);
        const ChildRun run = runChild(file);
        if (!run.figures) {
            state.SkipWithError(run.failure.toStdString().c_str());
            break;
        }
        const ChildFigures &figures = *run.figures;
        if (figures.kits != kBenchCollectionKits - kBenchCollectionKits / 5
            || figures.wishlist != kBenchCollectionKits / 5) {
            state.SkipWithError("the first lists do not hold the collection");
            break;
        }
        state.SetIterationTime(static_cast<double>(figures.listedNs) / 1e9);
        state.counters["open_ms"] = static_cast<double>(figures.openedNs) / 1e6;
        state.counters["lists_ms"] = static_cast<double>(figures.listedNs - figures.openedNs) / 1e6;
        state.counters["process_ms"] = static_cast<double>(run.untilReportNs) / 1e6;
        state.counters["rss_MB"] = static_cast<double>(figures.residentKb) / 1024.0;
        state.counters["peak_MB"] = static_cast<double>(figures.peakResidentKb) / 1024.0;
    }
}

} // namespace

// Each repetition is one fresh process; the aggregates give the range over the processes.
BENCHMARK(firstListInFreshProcess)->Arg(1)->Arg(0)->Apply(mosalo::freshProcessTiming);

int main(int argc, char **argv)
{
    // As the program does: the children inherit the settings.
    mosalo::restartWithAllocatorTuning(argv);
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == kChildArgument)
        return runFirstListChild(arguments.at(2));
    return mosalo::runBenchmarks(argc, argv);
}
