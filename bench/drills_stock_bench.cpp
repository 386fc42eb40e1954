// A stock change on a large collection: 500 colours in stock and 5,000 kits in the account's
// synchronised database. Measures changeBags of 30 colours, from the call until the changed
// list is published (the read, the write and the commit in one transaction).
#include "bench_kits.h"
#include "bench_main.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "support/await_task.h"
#include "sync/sync_schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace mosalo;

constexpr int kKits = 5000;
constexpr int kStockColors = 500;
constexpr int kChangedColors = 30;

QString stockColor(int index)
{
    return QString::number(100 + index);
}

// The account's database file, filled once: every kit and stock row as if downloaded.
const QString &collectionFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("powersync-bench.db"));
        SqliteSyncDatabase db(file, syncSchema());
        test::awaitTask(db.initialize());
        test::awaitTask(db.writeTransaction([](SqlTransaction &tx) {
            for (int i = 0; i < kKits; ++i) {
                const Project kit = makeBenchKit(i);
                const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
                tx.execute(insert.sql, insert.params);
            }
            const QString insertStock = drillsStockInsertSql();
            for (int i = 0; i < kStockColors; ++i) {
                SqlParams params { newRowId().toStdString(), stockColor(i).toStdString() };
                for (int type = 0; type < 6; ++type)
                    params.emplace_back(type == 0 ? 10.0 + i % 7 : 0.5 * (i % 3));
                tx.execute(insertStock, params);
            }
            tx.execute(QStringLiteral("DELETE FROM ps_crud"));
        }));
        test::awaitTask(db.close());
        return file;
    }();
    return path;
}

void changeBagsOfThirtyColors(benchmark::State &state)
{
    auto database = openSqliteSyncDatabase(collectionFile(), syncSchema());
    test::awaitTask(database->initialize());
    PowerSyncDrillsStockRepository repository(database);
    while (repository.stockRecords().size() < kStockColors)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int round = 0;
    size_t changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Up and down again, so the counts stay where they were and every change writes.
        const double delta = round++ % 2 == 0 ? 1.0 : -1.0;
        QList<StockChange> changes;
        for (int i = 0; i < kChangedColors; ++i)
            changes.append({ stockColor(i * 16), DrillType::Round, delta });
        state.ResumeTiming();
        changed = test::awaitTask(repository.changeBags(std::move(changes))).size();
    }
    state.counters["changed"] = static_cast<double>(changed);
    repository.close();
    test::awaitTask(database->close());
}

} // namespace

BENCHMARK(changeBagsOfThirtyColors)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return mosalo::runBenchmarks(argc, argv);
}
