#pragma once

#include "bench_kits.h"
#include "platform/sync/sync_database.h"
#include "sync/sync_schema.h"

#include <QCoro/QCoroTask>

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
inline Project benchCollectionKit(int index, bool heavy)
{
    Project kit = makeBenchKit(index);
    ProjectFields &fields = kit.edit();
    fields.isWishList = index % 5 == 0;
    if (!heavy) {
        fields.workLogRecords.clear();
        fields.progressImages.clear();
    }
    return kit;
}

// Writes the collection into an initialised database of the account's schema, as if it had
// been downloaded: nothing is left waiting for upload.
inline void writeBenchCollection(SyncDatabase &database, bool heavy)
{
    finishTask(database.writeTransaction([heavy](SqlTransaction &tx) {
        for (int i = 0; i < kBenchCollectionKits; ++i) {
            const Project kit = benchCollectionKit(i, heavy);
            const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
            tx.execute(insert.sql, insert.params);
        }
        tx.execute(QStringLiteral("DELETE FROM ps_crud"));
    }));
}

} // namespace mosalo
