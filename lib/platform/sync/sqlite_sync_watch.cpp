/*
 * Turns commit notifications into fresh query results. tablesChanged() filters them by the tables
 * the query reads and passes the relevant ones to the schedule, whose callback run() sends a
 * request to a reader. The answer comes back on the database's thread in finished(), which updates
 * the watched tables and the held rows, then emits. The held rows, their row ids and heldSince_
 * belong together: a partial run is requested only while heldSince_ is set.
 */
#include "platform/sync/sqlite_sync_watch.h"

#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/sync_schema_sql.h"
#include "utils/logger.h"

#include <algorithm>

namespace mosalo {

SqliteSyncWatch::SqliteSyncWatch(SqliteSyncDatabase *database, std::string sql, SqlParams params)
    : database_(database)
    , sql_(std::move(sql))
    , params_(std::move(params))
    , schedule_(this, database->options().watchThrottle, [this] { return run(); })
{
}

SqliteSyncWatch::~SqliteSyncWatch()
{
    if (database_)
        database_->forgetWatch(this);
}

void SqliteSyncWatch::cancel()
{
    schedule_.cancel();
    if (database_)
        database_->forgetWatch(this);
}

void SqliteSyncWatch::start()
{
    schedule_.start();
}

void SqliteSyncWatch::tablesChanged(const std::set<std::string> &tables)
{
    if (schedule_.isCancelled())
        return;
    bool affected = !tables_;
    if (tables_) {
        for (const auto &table : tables) {
            if (tables_->contains(table)) {
                affected = true;
                break;
            }
        }
    }
    if (affected)
        schedule_.changed();
}

// Returning true means that finished() will follow; false means that no request was made.
bool SqliteSyncWatch::run()
{
    if (!database_ || database_->isClosed())
        return false;
    SqliteSyncDatabase::WatchRun request;
    request.sql = sql_;
    request.params = params_;
    request.checkShape = !shapeChecked_;
    request.scanned = scanned_;
    request.changedSince = heldSince_;
    // The watch may be destroyed while its query runs; the result is then dropped.
    QPointer<SqliteSyncWatch> self(this);
    database_->runWatchQuery(std::move(request), [self](SqliteSyncDatabase::WatchResult result) {
        if (self)
            self->finished(std::move(result));
    });
    return true;
}

void SqliteSyncWatch::finished(SqliteSyncDatabase::WatchResult result)
{
    // Comes before the early return, so the schedule learns that the run ended even when its
    // result is discarded.
    schedule_.finished();
    if (schedule_.isCancelled() || !database_ || database_->isClosed())
        return;
    // Done before the error check, so a failed query that did report its tables still re-runs when
    // they change.
    if (!result.tables.empty()) {
        std::set<std::string> watched;
        for (const auto &table : result.tables)
            watched.insert(sync_sql::watchedName(table));
        tables_ = std::move(watched);
    }
    if (result.error) {
        // Without a held snapshot the next run reads the whole query.
        heldSince_.reset();
        Q_EMIT errorOccurred(*result.error);
        return;
    }
    setDeliveredSnapshot(result.snapshot);
    // A run that failed never gets here, so the next one checks the shape again.
    if (!shapeChecked_) {
        shapeChecked_ = true;
        scanned_ = result.scannable;
    }
    if (!result.rowids) {
        if (result.shadowed) {
            // The query does not report its rows' storage rows: re-run it whole from now on.
            scanned_ = nullptr;
        }
        heldSince_.reset();
        Q_EMIT resultsChanged(result.rows);
        return;
    }
    if (result.reread && heldSince_) {
        logger().t("Refreshing a watched query from its changed rows: "
            + std::to_string(result.reread->size()));
        merge(std::move(result.rows), std::move(*result.rowids), *result.reread);
    } else {
        rows_ = std::move(result.rows);
        rowids_ = std::move(*result.rowids);
    }
    heldSince_ = result.snapshot;
    // merge() relies on ascending row ids; a result in another order is still delivered, but later
    // runs are whole.
    if (!std::is_sorted(rowids_.begin(), rowids_.end())) {
        scanned_ = nullptr;
        heldSince_.reset();
    }
    Q_EMIT resultsChanged(rows_);
}

void SqliteSyncWatch::merge(
    SqlRows rows, std::vector<qint64> rowids, const std::vector<qint64> &reread)
{
    // The re-read rows replace whatever the held result had for those storage rows; every
    // other held row is unchanged since the held snapshot.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(
        order.begin(), order.end(), [&](size_t a, size_t b) { return rowids[a] < rowids[b]; });
    SqlRows mergedRows;
    std::vector<qint64> mergedRowids;
    mergedRows.reserve(rows_.size() + rows.size());
    mergedRowids.reserve(rows_.size() + rows.size());
    size_t next = 0;
    // The extra pass past the last held row appends the remaining new rows. With 1, 3, 5 held, 3,
    // 4, 5 re-read and rows returned for 3 and 4, the result is 1, 3, 4: row 5 no longer matches.
    for (size_t i = 0; i <= rows_.size(); ++i) {
        const bool atEnd = i == rows_.size();
        while (next < order.size() && (atEnd || rowids[order[next]] < rowids_[i])) {
            mergedRows.push_back(std::move(rows[order[next]]));
            mergedRowids.push_back(rowids[order[next]]);
            ++next;
        }
        if (atEnd)
            break;
        // The search needs `reread` in ascending order, as SyncCommitLog::changedRows() gives it.
        if (std::binary_search(reread.begin(), reread.end(), rowids_[i]))
            continue;
        mergedRows.push_back(std::move(rows_[i]));
        mergedRowids.push_back(rowids_[i]);
    }
    rows_ = std::move(mergedRows);
    rowids_ = std::move(mergedRowids);
}

} // namespace mosalo
