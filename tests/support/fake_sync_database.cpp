/*
 * Keeps the upload queue and the sync status in memory, so that code using a sync database can run
 * without SQL. Changes enter through enqueue, are copied out by getCrudBatch and leave the queue
 * when that batch's complete callback runs; until then the same entries are handed out again.
 * Status changes go through setStatus, which emits the signal.
 */
#include "support/fake_sync_database.h"

#include <QCoro/QCoroTimer>

#include <algorithm>

namespace mosalo::test {

namespace {

[[noreturn]] void noSql()
{
    throw SqlError("The fake sync database runs no SQL");
}

} // namespace

FakeSyncDatabase::FakeSyncDatabase(QString path, QObject *parent)
    : SyncDatabase(parent)
    , path(std::move(path))
{
}

void FakeSyncDatabase::enqueue(CrudOp op,
    const QString &table,
    const QString &id,
    std::optional<Json> data,
    std::optional<Json> previousValues)
{
    queue_.push_back(CrudEntry {
        nextClientId_++, 1, op, table, id, std::move(data), std::move(previousValues) });
}

void FakeSyncDatabase::enqueuePuts(int count)
{
    for (int i = 0; i < count; ++i) {
        enqueue(CrudOp::put,
            QStringLiteral("projects"),
            QStringLiteral("row-%1").arg(i),
            Json { { "projectName", "Kit " + std::to_string(i) } });
    }
}

void FakeSyncDatabase::setStatus(const SyncStatus &status)
{
    if (status == status_)
        return;
    status_ = status;
    Q_EMIT statusChanged(status_);
}

void FakeSyncDatabase::reportRefusedUpload(const RefusedUpload &refused)
{
    // Changes a copy, because setStatus compares with status_ and would stay silent if the member
    // had been changed first.
    SyncStatus next = status_;
    ++next.refusedUploadCount;
    next.refusedUploads.push_back(refused);
    setStatus(next);
}

QCoro::Task<> FakeSyncDatabase::initialize()
{
    ++initializeCalls;
    if (initializeDelay.count() > 0)
        co_await QCoro::sleepFor(initializeDelay);
    // Read after the delay, so a test can still set the flag while a call is waiting.
    if (failInitialize)
        throw SqlError("The database file cannot be opened");
}

QCoro::Task<SqlRows> FakeSyncDatabase::execute(QString, SqlParams)
{
    // The co_return below makes this a coroutine, so the error is kept in the task and thrown when
    // the caller awaits it.
    noSql();
    co_return {};
}

QCoro::Task<SqlRows> FakeSyncDatabase::getAll(QString, SqlParams)
{
    noSql();
    co_return {};
}

QCoro::Task<SqlRow> FakeSyncDatabase::get(QString, SqlParams)
{
    noSql();
    co_return {};
}

QCoro::Task<std::optional<SqlRow>> FakeSyncDatabase::getOptional(QString, SqlParams)
{
    noSql();
    co_return std::nullopt;
}

std::unique_ptr<SqlWatch> FakeSyncDatabase::watch(const QString &, const SqlParams &)
{
    // Not a coroutine, so this throws at the call itself.
    noSql();
}

QCoro::Task<qint64> FakeSyncDatabase::uploadQueueCount()
{
    co_return static_cast<qint64>(queue_.size());
}

QCoro::Task<std::optional<CrudBatch>> FakeSyncDatabase::getCrudBatch(int limit)
{
    if (queue_.empty())
        co_return std::nullopt;
    // With 5 entries queued, a limit of 2 takes two and sets haveMore; a limit of 100 takes all
    // five and leaves it false.
    const auto taken = std::min<std::size_t>(queue_.size(), static_cast<std::size_t>(limit));
    CrudBatch batch;
    batch.crud.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
    batch.haveMore = taken < queue_.size();
    const qint64 last = batch.crud.back().clientId;
    // Removes by clientId and not by count: entries queued after the batch was taken have higher
    // ids and stay. The callback uses this object, which must outlive it.
    batch.complete = [this, last](std::optional<QString>) -> QCoro::Task<> {
        std::erase_if(queue_, [last](const CrudEntry &entry) { return entry.clientId <= last; });
        ++completedBatches;
        co_return;
    };
    co_return batch;
}

QCoro::Task<> FakeSyncDatabase::connectSync(std::shared_ptr<SyncBackendConnector> next)
{
    ++connectCalls;
    connector = std::move(next);
    co_return;
}

QCoro::Task<> FakeSyncDatabase::disconnectSync()
{
    connector.reset();
    co_return;
}

QCoro::Task<> FakeSyncDatabase::close()
{
    ++closeCalls;
    connector.reset();
    co_return;
}

QCoro::Task<> FakeSyncDatabase::disconnectAndClear()
{
    connector.reset();
    // nextClientId_ runs on, so the callback of a batch taken earlier cannot remove entries queued
    // later.
    queue_.clear();
    co_return;
}

QCoro::Task<> FakeSyncDatabase::waitForFirstSync()
{
    // Polls the status every 10 ms; an unset hasSynced counts as not synced.
    while (!status_.hasSynced.value_or(false))
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

QCoro::Task<> FakeSyncDatabase::runWriteTransaction(std::function<void(SqlTransaction &)>)
{
    noSql();
    co_return;
}

} // namespace mosalo::test
