// The sync client with a large collection: 5,000 kits, each row carrying the JSON texts of 40
// work sessions, 30 colours and 10 progress photos. Measures opening the file until the first
// result of the kits watch, and one whole-row update until that watch delivers again.
#include "bench_kits.h"
#include "bench_main.h"
#include "platform/sync/sqlite_sync_database.h"
#include "utils/json.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace mosalo;

// Ids run from kit-0 to kit-4999. Every fifth kit is a wish-list one, so 4,000 of them match
// kKitsQuery.
constexpr int kKits = 5000;

// Values are bound by position: this order must match the value list in kitRow, and both
// statements below are built from it. A column added here needs its value at the same place there.
const char *const kWrittenColumns[] = { "imageUrl",
    "projectName",
    "isWishList",
    "dimensions",
    "obtainedFrom",
    "obtainedFromUrl",
    "artistName",
    "cost",
    "shippingCost",
    "taxCost",
    "numberOfColors",
    "numberOfDrills",
    "drillType",
    "fullOrPartialDrillType",
    "status",
    "dateOrdered",
    "dateReceived",
    "dateStarted",
    "dateFinished",
    "dateAbandoned",
    "priceSold",
    "notes",
    "rating",
    "workLogRecords",
    "bagsRequired",
    "progressImages",
    "colourIssues",
    "leftovers",
    "tags",
    "currency" };

// Declares one column more than the benchmarks write: imageKey is in the table but not in
// kWrittenColumns, so no value is bound for it. The id is not declared here, though the statements
// use it.
SyncSchema kitSchema()
{
    const auto text = SyncColumnType::text;
    const auto real = SyncColumnType::real;
    SyncTable projects { QStringLiteral("projects"), {}, false };
    const std::pair<const char *, SyncColumnType> columns[] = { { "imageUrl", text },
        { "imageKey", text },
        { "projectName", text },
        { "isWishList", SyncColumnType::integer },
        { "dimensions", text },
        { "obtainedFrom", text },
        { "obtainedFromUrl", text },
        { "artistName", text },
        { "cost", real },
        { "shippingCost", real },
        { "taxCost", real },
        { "numberOfColors", real },
        { "numberOfDrills", real },
        { "drillType", text },
        { "fullOrPartialDrillType", text },
        { "status", text },
        { "dateOrdered", text },
        { "dateReceived", text },
        { "dateStarted", text },
        { "dateFinished", text },
        { "dateAbandoned", text },
        { "priceSold", real },
        { "notes", text },
        { "rating", real },
        { "workLogRecords", text },
        { "bagsRequired", text },
        { "progressImages", text },
        { "colourIssues", text },
        { "leftovers", text },
        { "tags", text },
        { "currency", text } };
    for (const auto &[name, type] : columns)
        projects.columns.push_back({ QString::fromLatin1(name), type });
    return SyncSchema { { projects } };
}

// The bound values of one kit row, in the written-column order.
SqlParams kitRow(int index, int revision)
{
    // Built anew on each call, and only the three large JSON texts are taken from it; the other
    // values are written out below.
    const Json json = makeBenchKit(index).toJson();
    // Only projectName depends on the revision. Index 0, 5, 10 and so on get isWishList 1; index 1
    // gets 0.
    return SqlParams { "https://photos.example/cover.jpg",
        "Kit number " + std::to_string(index) + " revision " + std::to_string(revision),
        index % 5 == 0 ? 1 : 0,
        R"({"width":40.0,"height":50.0})",
        "Shop",
        "https://shop.example/kit",
        "Artist",
        24.99,
        3.5,
        nullptr,
        42.0,
        12000.0,
        "Round",
        "Full",
        "started",
        "2024-01-01T08:00:00.000Z",
        "2024-01-05T08:00:00.000Z",
        "2024-01-11T08:00:00.000Z",
        nullptr,
        nullptr,
        nullptr,
        "A few notes about this kit",
        4.5,
        json.at("workLogRecords").dump(),
        json.at("bagsRequired").dump(),
        json.at("progressImages").dump(),
        nullptr,
        nullptr,
        R"(["tag-a","tag-b"])",
        "EUR" };
}

// Puts id first, so the caller has to put the id in front of the values from kitRow: 31 marks for
// the id and 30 columns.
std::string insertStatement()
{
    std::string columns = "id";
    std::string marks = "?";
    for (const char *column : kWrittenColumns) {
        columns += std::string(", ") + column;
        marks += ", ?";
    }
    return "INSERT OR REPLACE INTO projects (" + columns + ") VALUES (" + marks + ")";
}

// Here the id is the last mark, so the caller appends it after the values from kitRow.
std::string updateStatement()
{
    std::string sets;
    for (const char *column : kWrittenColumns)
        sets += (sets.empty() ? "" : ", ") + std::string(column) + " = ?";
    return "UPDATE projects SET " + sets + " WHERE id = ?";
}

// Runs the event loop until `done` holds; a benchmark may block, the program never does.
void runUntil(const std::function<bool()> &done)
{
    // The condition is tested before each wait, so one that already holds returns at once. It has
    // to be changed by something this thread's event loop runs, or the wait does not end.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void waitVoid(QCoro::Task<> task)
{
    bool finished = false;
    // The coroutine reaches `task` and `finished` by reference, so this function must not return
    // before the coroutine has ended; runUntil below sees to that.
    auto runner = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        finished = true;
    };
    auto running = runner();
    runUntil([&] { return finished; });
}

// Writes the collection on the first call and returns the same path afterwards, so both
// benchmarks, and repeated runs of each, share one file. They call it before their timed loops,
// which keeps the filling out of the figures.
const QString &collectionFile()
{
    // Static, so that the folder outlives the benchmarks; it is removed when the program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("powersync-bench.db"));
        SqliteSyncDatabase db(file, kitSchema());
        waitVoid(db.initialize());
        const std::string insert = insertStatement();
        // One transaction for all rows, instead of a commit for each. Taking `insert` by reference
        // is fine because waitVoid returns only after the transaction is done.
        waitVoid(db.writeTransaction([&insert](SqlTransaction &tx) {
            for (int i = 0; i < kKits; ++i) {
                SqlParams params = kitRow(i, 0);
                // The id goes in front, as insertStatement expects.
                params.insert(params.begin(), Json("kit-" + std::to_string(i)));
                tx.execute(QString::fromStdString(insert), params);
            }
            // As if downloaded: nothing waits for upload.
            tx.execute(QStringLiteral("DELETE FROM ps_crud"));
        }));
        // Closed before the path is handed out, so the benchmarks open a file no other connection
        // here is using.
        waitVoid(db.close());
        return file;
    }();
    return path;
}

// Must keep matching kit-1, the row updateUntilRedelivery writes while it waits for this watch.
const QString kKitsQuery = QStringLiteral("SELECT * FROM projects WHERE isWishList = 0");

void openUntilFirstKitsResult(benchmark::State &state)
{
    const QString &file = collectionFile();
    size_t rows = 0;
    for (auto _ : state) {
        auto db = std::make_unique<SqliteSyncDatabase>(file, kitSchema());
        waitVoid(db->initialize());
        auto watch = db->watch(kKitsQuery);
        bool delivered = false;
        // Connected before the event loop runs again, so that a result delivered through the loop
        // is not missed.
        QObject::connect(
            watch.get(), &SqlWatch::resultsChanged, watch.get(), [&](const SqlRows &result) {
                rows = result.size();
                delivered = true;
            });
        runUntil([&] { return delivered; });
        // Taking down the watch and the database is not part of opening, so the clock stops first.
        // The watch goes before the database it came from.
        state.PauseTiming();
        watch.reset();
        waitVoid(db->close());
        db.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// Keeps one database and one watch open for the whole run, so an iteration holds only the write
// and the watch's new result.
void updateUntilRedelivery(benchmark::State &state)
{
    const QString &file = collectionFile();
    SqliteSyncDatabase db(file, kitSchema());
    waitVoid(db.initialize());
    auto watch = db.watch(kKitsQuery);
    int deliveries = 0;
    QObject::connect(watch.get(), &SqlWatch::resultsChanged, watch.get(), [&](const SqlRows &) {
        ++deliveries;
    });
    // The first result belongs to opening the watch; taken as an answer to an update, it would end
    // the first iteration too early.
    runUntil([&] { return deliveries == 1; });
    const QString update = QString::fromStdString(updateStatement());
    int revision = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Making the kit and its JSON texts is kept off the clock. The rising revision gives
        // successive updates of a run different project names.
        SqlParams params = kitRow(1, revision++);
        params.emplace_back("kit-1");
        // Read before the update starts, so that its delivery is sure to count as a new one.
        const int before = deliveries;
        state.ResumeTiming();
        // The iteration ends with the watch's delivery, not with the task, which is held here
        // until then.
        auto task = db.execute(update, std::move(params));
        runUntil([&] { return deliveries > before; });
    }
    watch.reset();
    waitVoid(db.close());
}

} // namespace

BENCHMARK(openUntilFirstKitsResult)->Unit(benchmark::kMillisecond);
BENCHMARK(updateUntilRedelivery)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run, since they wait by processing its events. The
    // collection is made inside them, so it too comes after this line.
    QCoreApplication app(argc, argv);
    return mosalo::runBenchmarks(argc, argv);
}
