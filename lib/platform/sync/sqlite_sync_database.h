#pragma once

#include "platform/sync/sql_worker_call.h"
#include "platform/sync/sql_worker_pool.h"
#include "platform/sync/sqlite_connection.h"
#include "platform/sync/sync_commit_log.h"
#include "platform/sync/sync_database.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QNetworkAccessManager;

namespace mosalo {

class BucketStorage;
class SqliteColumnsUpdates;
class SqliteStoredRowsWatch;
class SqliteSyncWatch;
class SyncStreamClient;
class SyncUploadLoop;

// Delays and sizes of the sync client; tests shorten the delays.
struct SqliteSyncOptions {
    int readerCount = 2;
    // A stored-rows watch delivers its first read of a table in slices of this many rows (see
    // StoredRowChanges), so that only a few slices' texts are held at once.
    int storedRowsSlice = 256;
    // Wait before reconnecting the download stream and before retrying a failed upload.
    std::chrono::milliseconds retryDelay { 5000 };
    // Wait before reconnecting after a checksum mismatch.
    std::chrono::milliseconds checksumRetryDelay { 50 };
    // A stream that sends no line for this long counts as dead.
    std::chrono::milliseconds streamIdleTimeout { 60000 };
    // Wait after a commit that queued changes before an upload cycle starts, so a burst of
    // writes goes up together.
    std::chrono::milliseconds uploadThrottle { 10 };
    // Wait after a change before a watched query runs again, so a burst gives one delivery.
    std::chrono::milliseconds watchThrottle { 0 };
    // Wait after the last write before the write-ahead log is folded into the file. SQLite's
    // own checkpoint ran inside a commit whenever the log had grown long; this one runs
    // between writes (a passive checkpoint on the writer) once writes have settled.
    std::chrono::milliseconds checkpointDelay { 250 };
    // A log this long (in frames of one 32 KB page) is folded right after the write that made
    // it so, not only once writes settle: steady writes cannot grow it without bound.
    int checkpointFrames = 2000;
};

// The sync client over one SQLite file per account: one writer connection and several reader
// connections on their own threads, the schema's tables as JSON-backed views whose triggers
// queue every local change, watched queries, the upload loop and the download stream.
//
// Construct it (or call openSqliteSyncDatabase), then await initialize() before any other call.
// Statements on a synchronised view may use INSERT, INSERT OR REPLACE, INSERT OR IGNORE,
// UPDATE and DELETE; UPSERT (INSERT ... ON CONFLICT DO UPDATE) is refused by SQLite on views.
class SqliteSyncDatabase final : public SyncDatabase {
    Q_OBJECT
public:
    SqliteSyncDatabase(
        QString path, SyncSchema schema, SqliteSyncOptions options = {}, QObject *parent = nullptr);
    ~SqliteSyncDatabase() override;

    QCoro::Task<> initialize() override;
    QCoro::Task<SqlRows> execute(QString sql, SqlParams params = {}) override;
    QCoro::Task<SqlRows> getAll(QString sql, SqlParams params = {}) override;
    QCoro::Task<RowsAtCommit> getAllAtCommit(QString sql, SqlParams params = {}) override;
    QCoro::Task<SqlRow> get(QString sql, SqlParams params = {}) override;
    QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, SqlParams params = {}) override;
    [[nodiscard]] std::unique_ptr<SqlWatch> watch(
        const QString &sql, const SqlParams &params = {}) override;
    [[nodiscard]] std::unique_ptr<StoredRowsWatch> watchStoredRows(const QString &table) override;
    QCoro::Task<qint64> uploadQueueCount() override;
    QCoro::Task<std::optional<CrudBatch>> getCrudBatch(int limit = 100) override;
    QCoro::Task<> connectSync(std::shared_ptr<SyncBackendConnector> connector) override;
    QCoro::Task<> disconnectSync() override;
    QCoro::Task<> close() override;
    QCoro::Task<> disconnectAndClear() override;
    [[nodiscard]] SyncStatus currentStatus() const override { return status_; }
    [[nodiscard]] qint64 lastCommit() const override { return commitLog_->lastCommit(); }
    QCoro::Task<> waitForFirstSync() override;
    [[nodiscard]] QString clientId() const override { return clientId_; }
    void setUnreadableRows(const QString &table, qint64 count) override;
    void reportRefusedUpload(const RefusedUpload &refused) override;

    // The parts below serve the client's own loops and watches.

    // Runs `job` in a write transaction on the writer thread; commits when it returns.
    template <class T>
    QCoro::Task<T> write(std::function<T(SqliteConnection &)> job);
    // Runs `job` on a reader thread.
    template <class T>
    QCoro::Task<T> read(std::function<T(SqliteConnection &)> job);
    // One run of a watched query.
    struct WatchRun {
        std::string sql;
        SqlParams params;
        // Find out whether the query is a plain scan of one table's view in row order.
        bool checkShape = false;
        // Set once it is: the query then reports the storage row of every result row.
        const SyncTable *scanned = nullptr;
        // Re-read only the rows changed after this commit (the watch holds the rest).
        std::optional<qint64> changedSince;
    };
    struct WatchResult {
        SqlRows rows;
        std::set<std::string> tables;
        std::optional<QString> error;
        qint64 snapshot = 0; // the last commit the rows reflect
        const SyncTable *scannable = nullptr; // what checkShape found
        bool shadowed = false; // the run asked for the storage rows
        std::optional<std::vector<qint64>> rowids; // the storage row of each result row
        std::optional<std::vector<qint64>> reread; // a partial run: the storage rows re-read
    };
    // Runs a watch's query on a reader; `done` is called on this object's thread.
    void runWatchQuery(WatchRun run, std::function<void(WatchResult)> done);
    // Runs `job` on a reader (with null once the readers are gone) and hands what it made to
    // `done` on this object's thread, always through the event loop.
    template <class Result>
    void readForWatch(
        std::function<Result(SqliteConnection *)> job, std::function<void(Result)> done);
    [[nodiscard]] const std::shared_ptr<SyncCommitLog> &commitLog() const { return commitLog_; }
    void changeStatus(const std::function<void(SyncStatus &)> &change);
    // Keeps the number of rows the client set aside in its own table; gives the status's
    // setAsideRows, which adds the rows the application leaves out.
    [[nodiscard]] qint64 countSetAsideRows(qint64 storedAside);
    [[nodiscard]] const BucketStorage &bucketStorage() const { return *buckets_; }
    [[nodiscard]] const SqliteSyncOptions &options() const { return options_; }
    [[nodiscard]] QNetworkAccessManager *network();
    [[nodiscard]] bool isClosed() const { return closed_; }
    // The stream tells the upload loop to look at the queue, and the other way round.
    void uploadQueueDrained();
    void nudgeUpload();

protected:
    QCoro::Task<> runWriteTransaction(std::function<void(SqlTransaction &)> body) override;

private:
    void ensureOpen() const;
    void stopLoops();
    void afterCommit(const std::set<std::string> &changed, bool queuedUpload);
    // Queues a passive checkpoint on the writer unless one is queued.
    void foldWriteAheadLog();
    void forgetWatch(SqliteSyncWatch *watch);
    void forgetWatch(SqliteStoredRowsWatch *watch);
    template <class T>
    static T inTransaction(SqliteConnection &db,
        SyncCommitLog &log,
        const std::function<T(SqliteConnection &)> &job,
        std::set<std::string> &changed,
        bool &queuedUpload);

    QString path_;
    SyncSchema schema_;
    SqliteSyncOptions options_;
    std::shared_ptr<SqlWorkerPool> writer_;
    std::shared_ptr<SqlWorkerPool> readers_;
    std::unique_ptr<BucketStorage> buckets_;
    std::shared_ptr<SyncCommitLog> commitLog_ = std::make_shared<SyncCommitLog>();
    // Shared with the writer's jobs, which alone use it.
    std::shared_ptr<SqliteColumnsUpdates> columnsUpdates_;
    bool initialized_ = false;
    bool closed_ = false;
    QString clientId_;
    SyncStatus status_;
    // What setAsideRows adds up: the rows set aside in ps_set_aside_rows, and those the
    // application leaves out, per table.
    qint64 storedAsideRows_ = 0;
    QHash<QString, qint64> unreadableRows_;
    std::vector<QPointer<SqliteSyncWatch>> watches_;
    std::vector<QPointer<SqliteStoredRowsWatch>> storedRowsWatches_;
    std::shared_ptr<SyncBackendConnector> connector_;
    std::unique_ptr<SyncStreamClient> stream_;
    std::unique_ptr<SyncUploadLoop> upload_;
    QNetworkAccessManager *network_ = nullptr;
    // The write-ahead log's length after the writer's last commit, and whether a checkpoint
    // is queued on the writer.
    std::shared_ptr<std::atomic<int>> walFrames_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> checkpointQueued_ = std::make_shared<std::atomic<bool>>();
    QTimer checkpointTimer_;

    friend class SqliteStoredRowsWatch;
    friend class SqliteSyncWatch;
};

// Makes the sync client for the file at `path` (the caller builds the path, for example
// "<app data>/powersync-<uid>.db"); await initialize() before using it.
std::shared_ptr<SyncDatabase> openSqliteSyncDatabase(const QString &path, SyncSchema schema);
std::shared_ptr<SyncDatabase> openSqliteSyncDatabase(
    const QString &path, SyncSchema schema, SqliteSyncOptions options);

// Whether `uid` may become part of a file name: 1 to 128 of A-Z, a-z, 0-9, '_' and '-'.
bool isValidSyncUserId(const QString &uid);

template <class T>
T SqliteSyncDatabase::inTransaction(SqliteConnection &db,
    SyncCommitLog &log,
    const std::function<T(SqliteConnection &)> &job,
    std::set<std::string> &changed,
    bool &queuedUpload)
{
    db.forgetChanges();
    db.exec("BEGIN IMMEDIATE");
    try {
        // Every change queued in this transaction carries this transaction's id.
        db.query("UPDATE ps_tx SET current_tx = next_tx, next_tx = next_tx + 1 WHERE id = 1");
        if constexpr (std::is_void_v<T>) {
            job(db);
            log.commit(db.takeChangedRows(), [&db] { db.exec("COMMIT"); });
            changed = db.takeChangedTables();
            queuedUpload = db.inserted("ps_crud");
        } else {
            T result = job(db);
            log.commit(db.takeChangedRows(), [&db] { db.exec("COMMIT"); });
            changed = db.takeChangedTables();
            queuedUpload = db.inserted("ps_crud");
            return result;
        }
    } catch (...) {
        if (db.inTransaction()) {
            try {
                db.exec("ROLLBACK");
            } catch (const SqlError &) {
                // The transaction is gone either way; the first error is the one to report.
            }
        }
        db.forgetChanges();
        throw;
    }
}

template <class T>
QCoro::Task<T> SqliteSyncDatabase::write(std::function<T(SqliteConnection &)> job)
{
    ensureOpen();
    auto changed = std::make_shared<std::set<std::string>>();
    auto queuedUpload = std::make_shared<bool>(false);
    SqlWorkerCall<T> call(*writer_,
        this,
        [job = std::move(job), changed, queuedUpload, log = commitLog_](SqliteConnection &db) -> T {
            return inTransaction<T>(db, *log, job, *changed, *queuedUpload);
        });
    if constexpr (std::is_void_v<T>) {
        co_await call;
        afterCommit(*changed, *queuedUpload);
    } else {
        T result = co_await call;
        afterCommit(*changed, *queuedUpload);
        co_return result;
    }
}

template <class Result>
void SqliteSyncDatabase::readForWatch(
    std::function<Result(SqliteConnection *)> job, std::function<void(Result)> done)
{
    auto task = [this, job = std::move(job), done = std::move(done)](SqliteConnection *db) {
        auto result = std::make_shared<Result>(job(db));
        QMetaObject::invokeMethod(
            this, [done, result] { done(std::move(*result)); }, Qt::QueuedConnection);
    };
    if (!readers_) {
        task(nullptr);
        return;
    }
    readers_->post(std::move(task));
}

template <class T>
QCoro::Task<T> SqliteSyncDatabase::read(std::function<T(SqliteConnection &)> job)
{
    ensureOpen();
    SqlWorkerCall<T> call(*readers_, this, std::move(job));
    co_return co_await call;
}

} // namespace mosalo
