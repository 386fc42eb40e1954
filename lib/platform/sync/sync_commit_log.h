#pragma once

#include "platform/sync/sqlite_connection.h"

#include <QtGlobal>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mosalo {

// The row ids of the storage tables that each write transaction changed, numbered in commit
// order, so that a watched query over one table can re-read just those rows. The writer
// appends under the lock right before COMMIT and readers take their snapshot under the same
// lock, so a reader knows exactly which commits its snapshot holds. Only the latest commits
// are kept; older ones are answered with "unknown".
class SyncCommitLog final {
public:
    // Runs `commit` (which commits the writer's transaction) with the changes recorded first.
    void commit(SqliteConnection::ChangedRows changes, const std::function<void()> &commit);
    // Runs `begin` (which opens a read transaction and takes its snapshot) and gives the number
    // of the last commit the snapshot holds.
    qint64 snapshot(const std::function<void()> &begin);
    // Runs `read` in one read transaction of `db` whose snapshot is taken as snapshot() takes
    // it, with the number of the last commit the snapshot holds. The transaction ends with
    // `read`, also when it throws (the exception then reaches the caller).
    void read(SqliteConnection &db, const std::function<void(qint64 snapshot)> &read);
    // The row ids of `table` changed by the commits after `since` up to `until`; absent when
    // that is no longer known or too many rows changed.
    std::optional<std::vector<qint64>> changedRows(
        const std::string &table, qint64 since, qint64 until) const;

    // The number of the last commit.
    [[nodiscard]] qint64 lastCommit() const;

    static constexpr size_t kKeptCommits = 256;

private:
    struct Entry {
        qint64 sequence = 0;
        SqliteConnection::ChangedRows changes;
    };
    mutable std::mutex mutex_;
    qint64 sequence_ = 0;
    std::deque<Entry> entries_;
};

} // namespace mosalo
