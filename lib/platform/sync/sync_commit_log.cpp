#include "platform/sync/sync_commit_log.h"

#include <algorithm>

namespace mosalo {

void SyncCommitLog::commit(
    SqliteConnection::ChangedRows changes, const std::function<void()> &commit)
{
    std::lock_guard lock(mutex_);
    // Recorded even if the COMMIT then fails: re-reading rows that did not change is harmless.
    entries_.push_back({ ++sequence_, std::move(changes) });
    while (entries_.size() > kKeptCommits)
        entries_.pop_front();
    commit();
}

qint64 SyncCommitLog::lastCommit() const
{
    std::lock_guard lock(mutex_);
    return sequence_;
}

qint64 SyncCommitLog::snapshot(const std::function<void()> &begin)
{
    std::lock_guard lock(mutex_);
    begin();
    return sequence_;
}

void SyncCommitLog::read(SqliteConnection &db, const std::function<void(qint64 snapshot)> &read)
{
    try {
        // The read transaction takes its snapshot at its first read, so one is done here.
        const qint64 number = snapshot([&db] {
            db.exec("BEGIN");
            db.query("SELECT 1 FROM sqlite_master LIMIT 1");
        });
        read(number);
        db.exec("COMMIT");
    } catch (...) {
        if (db.inTransaction()) {
            try {
                db.exec("ROLLBACK");
            } catch (const SqlError &) {
                // Nothing was written; the read's own error is the one to report.
            }
        }
        throw;
    }
}

std::optional<std::vector<qint64>> SyncCommitLog::changedRows(
    const std::string &table, qint64 since, qint64 until) const
{
    std::lock_guard lock(mutex_);
    if (entries_.empty() ? since < sequence_ : entries_.front().sequence > since + 1)
        return std::nullopt;
    std::vector<qint64> rows;
    for (const auto &entry : entries_) {
        if (entry.sequence <= since || entry.sequence > until)
            continue;
        if (entry.changes.overflowed.contains(table))
            return std::nullopt;
        if (auto found = entry.changes.rowids.find(table); found != entry.changes.rowids.end())
            rows.insert(rows.end(), found->second.begin(), found->second.end());
        if (rows.size() > SqliteConnection::kMaxTrackedRows)
            return std::nullopt;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace mosalo
