// The kits repository over the sync client with a large collection: 5,000 kits (one in five on
// the wishlist), each row carrying the JSON texts of 40 work sessions, 30 colours and 10
// progress photos. Measures a tag change of 500 kits in one call until the repository has
// published the kits as stored, a whole-kit update (the list published from memory, the emission
// to a listener that keeps the list, the stored kit published), and changes written straight
// into the store, as a download writes them, until the repository has published them.
//
// Every figure is taken from the marks of the listeners of projectsChanged, which note when an
// emission starts and ends. Between two measurements the event loop runs until nothing has been
// published for a while, so that no work of one round is counted in the next.
#include "bench_collection.h"
#include "bench_main.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/power_sync_projects_repository.h"
#include "sync/sync_schema.h"
#include "utils/json.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace mosalo;

constexpr int kTaggedKits = 500;
// How long nothing may be published before a round counts as finished.
constexpr int kQuietMs = 20;
// The same for the first round, which also tells how many publications a change makes.
constexpr int kFirstRoundQuietMs = 500;
constexpr int kPublicationTimeoutMs = 10'000;

// One emission of projectsChanged on the collection's clock, in nanoseconds.
struct Publication {
    qint64 startedAt = 0;
    qint64 endedAt = 0; // after every listener, the keeping one included, has returned
};

// One database of the collection with a repository whose lists are loaded, and a listener that
// keeps each published kits list, as the kit library's state holder does.
class LoadedCollection {
public:
    // `keepLists`: whether the listener keeps each published kits list.
    explicit LoadedCollection(bool heavy = true, bool keepLists = true)
    {
        clock.start();
        database = openSqliteSyncDatabase(
            dir_.filePath(QStringLiteral("powersync-bench.db")), syncSchema());
        finishTask(database->initialize());
        writeBenchCollection(*database, heavy);
        repository = std::make_unique<PowerSyncProjectsRepository>(database);
        // Listeners are called in the order they were connected: the first and the last one
        // frame the emission, the keeping one in between.
        QObject::connect(
            repository.get(), &ProjectsRepository::projectsChanged, repository.get(), [this] {
                startedAt_ = clock.nsecsElapsed();
            });
        QObject::connect(repository.get(),
            &ProjectsRepository::projectsChanged,
            repository.get(),
            [this, keepLists](const QList<Project> &kits) {
                if (keepLists)
                    kept = kits;
            });
        QObject::connect(
            repository.get(), &ProjectsRepository::projectsChanged, repository.get(), [this] {
                publications.push_back({ startedAt_, clock.nsecsElapsed() });
            });
        QObject::connect(
            repository.get(), &ProjectsRepository::wishlistChanged, repository.get(), [this] {
                ++wishlistPublications;
            });
        runUntil(
            [this] { return !publications.empty() && !repository->currentWishlist().isEmpty(); });
    }
    ~LoadedCollection()
    {
        repository->close();
        repository.reset();
        finishTask(database->close());
    }

    // Runs the event loop until nothing has been published for `quietMs`.
    void settle(int quietMs) const
    {
        for (;;) {
            const size_t seen = publications.size() + wishlistPublications;
            QEventLoop loop;
            QTimer::singleShot(quietMs, &loop, &QEventLoop::quit);
            loop.exec();
            if (publications.size() + wishlistPublications == seen)
                return;
        }
    }

    // Runs the event loop until `done` holds; false when it did not within a few seconds.
    static bool awaitUntil(const std::function<bool()> &done)
    {
        QElapsedTimer waiting;
        waiting.start();
        // Wakes the loop now and then, so that the deadline is seen.
        QTimer wake;
        wake.start(kPublicationTimeoutMs / 100);
        while (!done()) {
            if (waiting.elapsed() > kPublicationTimeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Until `count` kits lists were published since `publications` was cleared; false when they
    // did not come (a change that publishes less than the first one did).
    bool awaitPublications(int count)
    {
        return awaitUntil([this, count] { return static_cast<int>(publications.size()) >= count; });
    }

    // Runs `change` unmeasured, waits until nothing more is published, and gives the number of
    // kits lists that the change published.
    int publicationsOf(const std::function<void()> &change)
    {
        publications.clear();
        change();
        settle(kFirstRoundQuietMs);
        return static_cast<int>(publications.size());
    }

    QElapsedTimer clock;
    std::shared_ptr<SyncDatabase> database;
    std::unique_ptr<PowerSyncProjectsRepository> repository;
    QList<Project> kept;
    // The kits lists published since the last clear().
    std::vector<Publication> publications;
    size_t wishlistPublications = 0;

private:
    QTemporaryDir dir_;
    qint64 startedAt_ = 0;
};

double milliseconds(qint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e6;
}

double seconds(qint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e9;
}

// Whether every kit of `ids` in the list carries the tag.
bool allTagged(const QList<Project> &kits, const QStringList &ids, const QString &tag)
{
    const QSet<QString> wanted(ids.begin(), ids.end());
    int tagged = 0;
    for (const Project &kit : kits) {
        if (wanted.contains(kit->documentID.value_or(QString())) && kit->tags.contains(tag))
            ++tagged;
    }
    return tagged == wanted.size();
}

// Adds a tag to 500 kits in one call and measures until the repository has published the kits
// as the store delivers them: the last kits list the change publishes (how many there are is
// counted on a first, unmeasured change). `returned_ms` is the time until the call returned.
// Argument: heavy kits (1) or light ones (0).
void changeTagsOf500Kits(benchmark::State &state)
{
    LoadedCollection collection(state.range(0) != 0);
    QStringList ids;
    for (const Project &kit : collection.repository->currentProjects().mid(0, kTaggedKits))
        ids << *kit->documentID;
    int round = 0;
    QString tag;
    const auto startChange = [&] {
        tag = QStringLiteral("round-%1").arg(++round);
        return collection.repository->changeProjectTags(ids,
            [tag](const QString &, const QStringList &tags) { return tags + QStringList { tag }; });
    };
    const int perChange = collection.publicationsOf([&] { finishTask(startChange()); });
    if (perChange == 0 || !allTagged(collection.repository->currentProjects(), ids, tag)) {
        state.SkipWithError("the tag change was not published");
        return;
    }
    qint64 untilReturned = 0;
    for (auto _ : state) {
        collection.publications.clear();
        const qint64 start = collection.clock.nsecsElapsed();
        const auto previous = finishTask(startChange());
        untilReturned += collection.clock.nsecsElapsed() - start;
        if (!collection.awaitPublications(perChange)) {
            state.SkipWithError("the tag change published less than the first one");
            return;
        }
        state.SetIterationTime(seconds(collection.publications.back().endedAt - start));
        benchmark::DoNotOptimize(previous);
        if (!allTagged(collection.repository->currentProjects(), ids, tag)) {
            state.SkipWithError("the tag change was not published");
            return;
        }
        collection.settle(kQuietMs);
    }
    state.counters["kits"] = kTaggedKits;
    state.counters["publications"] = perChange;
    state.counters["returned_ms"]
        = benchmark::Counter(milliseconds(untilReturned), benchmark::Counter::kAvgIterations);
}

// What a whole-kit update is measured until, from the call.
enum class UpdateFigure {
    // The kits list from memory has reached the listener.
    fromMemory,
    // The same, but only the emission of that list: the listeners, the keeping one included.
    emission,
    // The last kits list the update publishes, the one delivered by the store.
    storeDelivery,
};

// Renames one kit with a whole-kit update. The first update after opening is left out: it is
// when the store's watch first reads the rows it follows.
// Argument: whether the listener keeps each list (1), as the kit library's state holder does.
void updateOneKit(benchmark::State &state, UpdateFigure figure)
{
    LoadedCollection collection(true, state.range(0) != 0);
    const Project original = collection.repository->currentProjects().at(2500);
    const QString id = *original->documentID;
    int round = 0;
    QString name;
    const auto renamed = [&] {
        name = QStringLiteral("Renamed %1").arg(++round);
        Project changed = original;
        changed.edit().projectName = name;
        return changed;
    };
    const auto isPublished = [&] {
        const std::optional<Project> kit = collection.repository->projectByDocumentId(id);
        return kit && (*kit)->projectName == name;
    };
    const int perUpdate = collection.publicationsOf(
        [&] { finishTask(collection.repository->modifyProjectData(renamed())); });
    if (perUpdate == 0 || !isPublished()) {
        state.SkipWithError("the update was not published");
        return;
    }
    for (auto _ : state) {
        const Project changed = renamed();
        collection.publications.clear();
        const qint64 start = collection.clock.nsecsElapsed();
        finishTask(collection.repository->modifyProjectData(changed));
        if (!collection.awaitPublications(perUpdate)) {
            state.SkipWithError("the update published less than the first one");
            return;
        }
        const Publication &first = collection.publications.front();
        switch (figure) {
        case UpdateFigure::fromMemory:
            state.SetIterationTime(seconds(first.endedAt - start));
            break;
        case UpdateFigure::emission:
            state.SetIterationTime(seconds(first.endedAt - first.startedAt));
            break;
        case UpdateFigure::storeDelivery:
            state.SetIterationTime(seconds(collection.publications.back().endedAt - start));
            break;
        }
        if (!isPublished()) {
            state.SkipWithError("the update was not published");
            return;
        }
        collection.settle(kQuietMs);
    }
    state.counters["publications"] = perUpdate;
}

void publishFromMemoryAfterUpdate(benchmark::State &state)
{
    updateOneKit(state, UpdateFigure::fromMemory);
}

void publishToKeepingListener(benchmark::State &state)
{
    updateOneKit(state, UpdateFigure::emission);
}

void storeDeliveryAfterUpdate(benchmark::State &state)
{
    updateOneKit(state, UpdateFigure::storeDelivery);
}

// Runs `change` (a write straight into the store, as a download from another device writes it)
// once per round and measures until `isPublished` holds: the store's delivery alone, nothing
// from memory. The first change after opening is left out.
template <class Change, class Published>
void measureStoreChange(
    benchmark::State &state, LoadedCollection &collection, Change change, Published isPublished)
{
    collection.publicationsOf([&] { finishTask(change()); });
    if (!isPublished()) {
        state.SkipWithError("the stored change was not published");
        return;
    }
    for (auto _ : state) {
        collection.publications.clear();
        const qint64 start = collection.clock.nsecsElapsed();
        finishTask(change());
        if (!LoadedCollection::awaitUntil(isPublished) || collection.publications.empty()) {
            state.SkipWithError("the stored change was not published");
            return;
        }
        state.SetIterationTime(seconds(collection.publications.back().endedAt - start));
        collection.settle(kQuietMs);
    }
}

// Renames one kit with an UPDATE written straight into the store, as a download from another
// device writes it, and measures until the repository has published the kit: the store's
// delivery alone, nothing from memory. The first change after opening is left out.
void storeChangeUntilPublished(benchmark::State &state)
{
    LoadedCollection collection(true, true);
    const QString id = *collection.repository->currentProjects().at(2500)->documentID;
    int round = 0;
    QString name;
    const auto rename = [&] {
        name = QStringLiteral("Renamed elsewhere %1").arg(++round);
        return collection.database->execute(
            QStringLiteral("UPDATE projects SET projectName = ? WHERE id = ?"),
            { Json(name.toStdString()), Json(id.toStdString()) });
    };
    const auto isPublished = [&] {
        const std::optional<Project> kit = collection.repository->projectByDocumentId(id);
        return kit && (*kit)->projectName == name;
    };
    measureStoreChange(state, collection, rename, isPublished);
}

// Adds a tag to 500 kits with UPDATEs written straight into the store in one transaction, as a
// download from another device writes them, and measures until the repository has published
// the kits with it: the write and the store's delivery, nothing from memory. The first change
// after opening is left out.
void storeTagChangeOf500Kits(benchmark::State &state)
{
    LoadedCollection collection(true, true);
    QStringList ids;
    for (const Project &kit : collection.repository->currentProjects().mid(0, kTaggedKits))
        ids << *kit->documentID;
    int round = 0;
    QString tag;
    const auto change = [&] {
        tag = QStringLiteral("elsewhere-%1").arg(++round);
        const Json tags = tagsText({ QStringLiteral("tag-a"), QStringLiteral("tag-b"), tag });
        return collection.database->writeTransaction([ids, tags](SqlTransaction &tx) {
            for (const QString &id : ids)
                tx.execute(QStringLiteral("UPDATE projects SET tags = ? WHERE id = ?"),
                    { tags, Json(id.toStdString()) });
        });
    };
    const auto isPublished = [&] {
        return !collection.publications.empty()
            && allTagged(collection.repository->currentProjects(), ids, tag);
    };
    measureStoreChange(state, collection, change, isPublished);
    state.counters["kits"] = kTaggedKits;
}

} // namespace

BENCHMARK(changeTagsOf500Kits)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(publishFromMemoryAfterUpdate)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(publishToKeepingListener)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(storeDeliveryAfterUpdate)
    ->Arg(1)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(storeChangeUntilPublished)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(storeTagChangeOf500Kits)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return mosalo::runBenchmarks(argc, argv);
}
