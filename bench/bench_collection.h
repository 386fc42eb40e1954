#pragma once

#include "bench_kits.h"
#include "platform/sync/sync_database.h"
#include "sync/sync_schema.h"

#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace mosalo {

// The kits repository's large collection: 5,000 kits, one in five on the wishlist.
constexpr int kBenchCollectionKits = 5000;

// Runs the event loop until `done` holds; a benchmark may block, the program never does.
inline void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until the task is done and gives its result.
template <class T>
T finishTask(QCoro::Task<T> task)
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

// A kit of the collection: every fifth one on the wishlist. A light kit has the colours but no
// work sessions and no progress photos.
inline Project benchCollectionKit(
    int index, bool heavy, const QString &photoFolder = kBenchPhotoFolder)
{
    Project kit = makeBenchKit(index, photoFolder);
    ProjectFields &fields = kit.edit();
    if (index % 5 == 0) {
        fields.isWishList = true;
        fields.status = ProjectStatusTypes::wishList;
        fields.dateReceived.reset();
        fields.dateStarted.reset();
        fields.dateFinished.reset();
        fields.dateAbandoned.reset();
        fields.priceSold.reset();
    }
    if (!heavy) {
        fields.workLogRecords.clear();
        fields.progressImages.clear();
    }
    return kit;
}

// Inserts the account's tags and the collection's kits in a transaction of the account's schema.
inline void insertBenchCollection(
    SqlTransaction &tx, bool heavy, const QString &photoFolder = kBenchPhotoFolder)
{
    for (int i = 0; i < kBenchTags; ++i) {
        const Tag tag = benchTag(i);
        tx.execute(kInsertTagSql,
            { tag.id.toStdString(),
                tag.label.toStdString(),
                toStoredName(tag.color).toStdString(),
                Json(),
                tag.position });
    }
    for (int i = 0; i < kBenchCollectionKits; ++i) {
        const Project kit = benchCollectionKit(i, heavy, photoFolder);
        const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
        tx.execute(insert.sql, insert.params);
    }
}

// Writes the collection into an initialised database of the account's schema, as if it had
// been downloaded: nothing is left waiting for upload.
inline void writeBenchCollection(SyncDatabase &database, bool heavy)
{
    finishTask(database.writeTransaction([heavy](SqlTransaction &tx) {
        insertBenchCollection(tx, heavy);
        tx.execute(QStringLiteral("DELETE FROM ps_crud"));
    }));
}

// Whether a fresh process's figures count: it gave them, and its kit list held the collection's
// kits (the wishlist apart). Otherwise the benchmark ends with why.
template <class Figures>
bool isCollectionStart(
    benchmark::State &state, const std::optional<Figures> &figures, const QString &failure)
{
    if (!figures) {
        state.SkipWithError(failure.toStdString().c_str());
        return false;
    }
    if (figures->kits != kBenchCollectionKits - kBenchCollectionKits / 5) {
        state.SkipWithError("the kit list does not show the collection's kits");
        return false;
    }
    return true;
}

} // namespace mosalo
