#pragma once

#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/watch_run_schedule.h"

#include <QPointer>

#include <optional>
#include <set>
#include <string>

namespace mosalo {

// A watched query of SqliteSyncDatabase: runs once at start and again after every commit that
// changed a table it reads (learnt from SQLite when the query is prepared). At most one run is
// in flight; changes during a run lead to exactly one more run, so bursts merge.
//
// A query that selects every column of one table's view and reads it in row order (a scan of
// the table, or the rows of one key of one of its indexes; no sorting, grouping, limit or
// join) is refreshed row by row: the watch keeps its last result
// with the storage row of each result row, re-reads only the rows that commits changed since
// then and merges them in, which gives the same rows as running the whole query again.
class SqliteSyncWatch final : public SqlWatch {
    Q_OBJECT
public:
    SqliteSyncWatch(SqliteSyncDatabase *database, std::string sql, SqlParams params);
    ~SqliteSyncWatch() override;

    void cancel() override;
    void start();
    // Called by the database after a commit, with the changed tables as watches name them.
    void tablesChanged(const std::set<std::string> &tables);

private:
    bool run();
    void finished(SqliteSyncDatabase::WatchResult result);
    void merge(SqlRows rows, std::vector<qint64> rowids, const std::vector<qint64> &reread);

    QPointer<SqliteSyncDatabase> database_;
    std::string sql_;
    SqlParams params_;
    // Absent until a run has prepared the query; until then every change re-runs it.
    std::optional<std::set<std::string>> tables_;
    WatchRunSchedule schedule_;
    bool shapeChecked_ = false;
    const SyncTable *scanned_ = nullptr;
    // The last result of a row-by-row refreshable query, with the storage row of each result
    // row (ascending), and the last commit it reflects.
    SqlRows rows_;
    std::vector<qint64> rowids_;
    std::optional<qint64> heldSince_;
};

} // namespace mosalo
