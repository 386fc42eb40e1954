// The kits repository over the sync client with a large collection: 5,000 kits (one in five on
// the wishlist), each row carrying the JSON texts of 40 work sessions, 30 colours and 10
// progress photos. Measures a tag change of 500 kits in one call, the kits list published from
// memory by a whole-kit update, and the watch's delivery of the stored list after that update.
#include "bench_kits.h"
#include "bench_main.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/power_sync_projects_repository.h"
#include "sync/sync_schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

using namespace mosalo;

constexpr int kKits = 5000;
constexpr int kTaggedKits = 500;

// Runs the event loop until `done` holds; a benchmark may block, the program never does.
void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

template <class T>
T wait(QCoro::Task<T> task)
{
    bool finished = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<> {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result = true;
        } else {
            result = co_await std::move(task);
        }
        finished = true;
    };
    auto running = runner();
    runUntil([&] { return finished; });
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// A light kit has the colours but no work sessions and no progress photos.
Project benchKit(int index, bool heavy)
{
    Project kit = makeBenchKit(index);
    kit.isWishList = index % 5 == 0;
    if (!heavy) {
        kit.workLogRecords.clear();
        kit.progressImages.clear();
    }
    return kit;
}

// One database of the collection with a repository whose lists are loaded, and a listener that
// keeps each published kits list, as the kit library's state holder does.
class LoadedCollection {
public:
    // `keepLists`: whether the listener keeps each published kits list.
    explicit LoadedCollection(bool heavy = true, bool keepLists = true)
    {
        database_ = openSqliteSyncDatabase(
            dir_.filePath(QStringLiteral("powersync-bench.db")), syncSchema());
        wait(database_->initialize());
        wait(database_->writeTransaction([heavy](SqlTransaction &tx) {
            for (int i = 0; i < kKits; ++i) {
                const Project kit = benchKit(i, heavy);
                const SqlStatement insert = insertProjectStatement(*kit.documentID, kit);
                tx.execute(insert.sql, insert.params);
            }
            // As if downloaded: nothing waits for upload.
            tx.execute(QStringLiteral("DELETE FROM ps_crud"));
        }));
        repository = std::make_unique<PowerSyncProjectsRepository>(database_);
        QObject::connect(repository.get(),
            &ProjectsRepository::projectsChanged,
            repository.get(),
            [this, keepLists](const QList<Project> &kits) {
                if (keepLists)
                    kept = kits;
                ++kitsPublications;
                lastPublishedAt = clock.nsecsElapsed();
            });
        runUntil(
            [this] { return kitsPublications > 0 && !repository->currentWishlist().isEmpty(); });
    }
    ~LoadedCollection()
    {
        repository->close();
        repository.reset();
        wait(database_->close());
    }

    std::unique_ptr<PowerSyncProjectsRepository> repository;
    QList<Project> kept;
    int kitsPublications = 0;
    QElapsedTimer clock;
    // When the last kits list reached the listener, on `clock`.
    qint64 lastPublishedAt = 0;

private:
    QTemporaryDir dir_;
    std::shared_ptr<SyncDatabase> database_;
};

// Arguments: heavy kits (1) or light ones (0).
void changeTagsOf500Kits(benchmark::State &state)
{
    LoadedCollection collection(state.range(0) != 0);
    QStringList ids;
    for (const Project &kit : collection.repository->currentProjects().mid(0, kTaggedKits))
        ids << *kit.documentID;
    int round = 0;
    for (auto _ : state) {
        const QString tag = QStringLiteral("round-%1").arg(++round);
        const int before = collection.kitsPublications;
        auto changing = collection.repository->changeProjectTags(ids,
            [tag](const QString &, const QStringList &tags) { return tags + QStringList { tag }; });
        const auto previous = wait(std::move(changing));
        benchmark::DoNotOptimize(previous);
        // The watch delivers the changed kits before the next round, outside the measured time.
        state.PauseTiming();
        runUntil([&] { return collection.kitsPublications >= before + 2; });
        state.ResumeTiming();
    }
    state.counters["kits"] = kTaggedKits;
}

// Renames one kit and measures the time from the call until the listener has the list from
// memory, or until it has the list the watch delivers from the store. The first update after
// opening is left out: it is when the watch first reads the storage rows of its result.
// Argument: whether the listener keeps each list (1), as the kit library's state holder does.
void updateOneKit(benchmark::State &state, bool untilStoreDelivery)
{
    LoadedCollection collection(true, state.range(0) != 0);
    const Project original = collection.repository->currentProjects().at(2500);
    int round = 0;
    const auto renameOnce = [&] {
        Project changed = original;
        changed.projectName = QStringLiteral("Renamed %1").arg(++round);
        const int before = collection.kitsPublications;
        wait(collection.repository->modifyProjectData(changed));
        runUntil([&] { return collection.kitsPublications >= before + 2; });
    };
    renameOnce();
    for (auto _ : state) {
        Project changed = original;
        changed.projectName = QStringLiteral("Renamed %1").arg(++round);
        const int before = collection.kitsPublications;
        const qint64 start = collection.clock.nsecsElapsed();
        auto modifying = collection.repository->modifyProjectData(changed);
        const qint64 fromMemory = collection.lastPublishedAt;
        wait(std::move(modifying));
        runUntil([&] { return collection.kitsPublications >= before + 2; });
        const qint64 end = untilStoreDelivery ? collection.lastPublishedAt : fromMemory;
        state.SetIterationTime(static_cast<double>(end - start) / 1e9);
    }
}

void publishFromMemoryAfterUpdate(benchmark::State &state)
{
    updateOneKit(state, false);
}

void storeDeliveryAfterUpdate(benchmark::State &state)
{
    updateOneKit(state, true);
}

} // namespace

BENCHMARK(changeTagsOf500Kits)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(publishFromMemoryAfterUpdate)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(storeDeliveryAfterUpdate)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return mosalo::runBenchmarks(argc, argv);
}
