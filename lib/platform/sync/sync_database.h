#pragma once

#include "platform/sync/sync_types.h"

#include <QObject>

#include <memory>
#include <type_traits>

namespace mosalo {

// Runs statements inside one write transaction, on the writer's thread. The transaction body
// must not touch QObjects or wait on the UI thread.
class SqlTransaction {
public:
    virtual ~SqlTransaction() = default;
    virtual SqlRows execute(const QString &sql, const SqlParams &params = {}) = 0;
    virtual SqlRows getAll(const QString &sql, const SqlParams &params = {}) = 0;
    // Throws SqlNoRowError when the query gives no row.
    virtual SqlRow get(const QString &sql, const SqlParams &params = {}) = 0;
    virtual std::optional<SqlRow> getOptional(const QString &sql, const SqlParams &params = {}) = 0;
    // Sets `columns` (an object from column name to value) of the row `id` of the synchronised
    // table `table` as `UPDATE <table> SET … WHERE id = ?` on its view would, with the same
    // stored row and the same upload-queue entry (only the columns whose value changed; none
    // when nothing changed), without running the view's per-row trigger. False when the table
    // has no row with that id. Throws SqlError for an unknown table or column (`id` is not one
    // that can be set) and for `columns` that are not an object.
    virtual bool updateColumns(const QString &table, const QString &id, const Json &columns) = 0;
};

// A query re-run after every committed change to a table it reads. Deliveries come on the UI
// thread; several changes may be merged into one delivery. Destroying it cancels it.
class SqlWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void cancel() = 0;
    // While resultsChanged() is delivered: the number of the last commit its read holds
    // (SyncDatabase::lastCommit); 0 where the database does not number its commits.
    [[nodiscard]] qint64 deliveredSnapshot() const { return deliveredSnapshot_; }
Q_SIGNALS:
    void resultsChanged(const mosalo::SqlRows &rows);
    void errorOccurred(const QString &message);

protected:
    void setDeliveredSnapshot(qint64 snapshot) { deliveredSnapshot_ = snapshot; }

private:
    qint64 deliveredSnapshot_ = 0;
};

// Follows the stored rows of one synchronised table: delivers what each commit that touched the
// table changed (StoredRowChanges), merged when commits come in a burst, on the UI thread.
// Nothing is held besides each row's id and a hash of its data. Destroying it cancels it.
class StoredRowsWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void cancel() = 0;
Q_SIGNALS:
    // Shared, not copied: a first delivery holds many stored rows. A receiver lets go of a
    // slice of the first read as soon as it has taken its rows: the watch reads only a few
    // slices ahead of the ones still held.
    void rowsChanged(std::shared_ptr<const mosalo::StoredRowChanges> changes);
    void errorOccurred(const QString &message);
};

// One account's local database, kept in step with the sync service. Every call completes on the
// UI thread; writes run one at a time in the order they were called.
class SyncDatabase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Creates or migrates the file and its tables; must complete before any other call.
    virtual QCoro::Task<> initialize() = 0;

    virtual QCoro::Task<SqlRows> execute(QString sql, SqlParams params = {}) = 0;
    virtual QCoro::Task<SqlRows> getAll(QString sql, SqlParams params = {}) = 0;
    virtual QCoro::Task<SqlRow> get(QString sql, SqlParams params = {}) = 0;
    virtual QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, SqlParams params = {}) = 0;
    // The rows of a read and the number of the last commit its snapshot holds (lastCommit()), so
    // that a caller can tell the read from a newer or older stored-rows delivery. Where commits
    // are not numbered exactly, a number the snapshot holds at least.
    struct RowsAtCommit {
        SqlRows rows;
        qint64 snapshot = 0;
    };
    virtual QCoro::Task<RowsAtCommit> getAllAtCommit(QString sql, SqlParams params = {})
    {
        const qint64 before = lastCommit();
        auto reading = getAll(std::move(sql), std::move(params));
        SqlRows rows = co_await reading;
        co_return RowsAtCommit { std::move(rows), before };
    }

    // Commits when the body returns, rolls back when it throws (the exception reaches the
    // caller); nothing is queued for upload on a rollback.
    template <class Body>
    auto writeTransaction(Body body) -> QCoro::Task<std::invoke_result_t<Body &, SqlTransaction &>>;

    [[nodiscard]] virtual std::unique_ptr<SqlWatch> watch(
        const QString &sql, const SqlParams &params = {})
        = 0;

    // The stored rows of a synchronised table (see StoredRowsWatch). Throws SqlError for a table
    // the schema does not have.
    [[nodiscard]] virtual std::unique_ptr<StoredRowsWatch> watchStoredRows(const QString &table)
        = 0;

    virtual QCoro::Task<qint64> uploadQueueCount() = 0;
    // Absent when the queue is empty.
    virtual QCoro::Task<std::optional<CrudBatch>> getCrudBatch(int limit = 100) = 0;

    // Starts syncing with the service through `connector` (a previous connection is dropped first);
    // returns once the sync loops run, without waiting for data.
    virtual QCoro::Task<> connectSync(std::shared_ptr<SyncBackendConnector> connector) = 0;
    virtual QCoro::Task<> disconnectSync() = 0;
    // Disconnects and closes the file; the object cannot be used afterwards.
    virtual QCoro::Task<> close() = 0;
    // Disconnects and empties every synchronised table and the queue; local writes not yet
    // uploaded are lost.
    virtual QCoro::Task<> disconnectAndClear() = 0;

    [[nodiscard]] virtual SyncStatus currentStatus() const = 0;
    // The number of the last committed write: a stored-rows delivery whose snapshot is at least
    // this number holds every write completed so far. 0 where commits are not numbered.
    [[nodiscard]] virtual qint64 lastCommit() const { return 0; }
    // Completes when the file has completed a sync at least once (at once if it did before).
    virtual QCoro::Task<> waitForFirstSync() = 0;
    [[nodiscard]] virtual QString clientId() const = 0;

    // The stored rows of `table` that the application cannot read and leaves out (a row another
    // device or a newer version wrote): they count in the status's setAsideRows. Each call
    // replaces the table's previous count.
    virtual void setUnreadableRows(const QString &table, qint64 count)
    {
        Q_UNUSED(table)
        Q_UNUSED(count)
    }
    // The connector took a change out of the queue that the service refused for good; it shows
    // in the status (refusedUploadCount, refusedUploads).
    virtual void reportRefusedUpload(const RefusedUpload &refused) { Q_UNUSED(refused) }

Q_SIGNALS:
    void statusChanged(const mosalo::SyncStatus &status);

protected:
    // Runs `body` inside a write transaction on the writer's thread.
    virtual QCoro::Task<> runWriteTransaction(std::function<void(SqlTransaction &)> body) = 0;
};

// GCC 12 mishandles the temporaries of an awaited expression: a closure built inside
// `co_await f([...] { ... })` can be destroyed before the task has run it, or twice. A task that
// takes a closure is therefore made in one statement, which keeps it and the closure in named
// variables of the coroutine frame, and awaited in the next:
//     auto pending = database->write<void>([rows](SqliteConnection &db) { ... });
//     co_await pending;
// The code of the sync client does this everywhere and points here.
template <class Body>
auto SyncDatabase::writeTransaction(Body body)
    -> QCoro::Task<std::invoke_result_t<Body &, SqlTransaction &>>
{
    using Result = std::invoke_result_t<Body &, SqlTransaction &>;
    if constexpr (std::is_void_v<Result>) {
        auto pending = runWriteTransaction(
            [body = std::move(body)](SqlTransaction &tx) mutable { body(tx); });
        co_await pending;
    } else {
        std::optional<Result> result;
        auto pending
            = runWriteTransaction([&result, body = std::move(body)](
                                      SqlTransaction &tx) mutable { result.emplace(body(tx)); });
        co_await pending;
        co_return std::move(*result);
    }
}

} // namespace mosalo
