#pragma once

#include "platform/sync/sync_database.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace mosalo::test {

// An account database that answers through another one and holds back the answers of the reads
// that report their commit (a repository's read-back after its writes): each is read at once and
// handed over only after `delay()` gives it leave, so that deliveries of later commits can arrive
// first. Everything else goes straight through.
class DelayingSyncDatabase final : public SyncDatabase {
public:
    using Delay = std::function<std::chrono::milliseconds()>;

    explicit DelayingSyncDatabase(std::shared_ptr<SyncDatabase> inner)
        : inner_(std::move(inner))
    {
        connect(inner_.get(), &SyncDatabase::statusChanged, this, &SyncDatabase::statusChanged);
    }

    // How long the next answer is held back; none at all by default.
    void setDelay(Delay delay) { delay_ = std::move(delay); }
    // Reads that report their commit and have not answered yet.
    [[nodiscard]] int pendingReads() const { return pending_; }
    [[nodiscard]] int answeredReads() const { return answered_; }
    // The next reads that report their commit fail after their delay, as a broken file would.
    void failNextReads(int count) { failures_ = count; }

    QCoro::Task<RowsAtCommit> getAllAtCommit(QString sql, SqlParams params = {}) override
    {
        ++pending_;
        const std::chrono::milliseconds delay = delay_ ? delay_() : std::chrono::milliseconds(0);
        const bool fail = failures_ > 0;
        if (fail)
            --failures_;
        // The database may go while an answer is held back.
        QPointer<QObject> self(this);
        auto reading = inner_->getAllAtCommit(std::move(sql), std::move(params));
        RowsAtCommit read = co_await reading;
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        if (self) {
            --pending_;
            ++answered_;
        }
        if (fail)
            throw SqlError("The read was refused");
        co_return read;
    }

    QCoro::Task<> initialize() override { return inner_->initialize(); }
    QCoro::Task<SqlRows> execute(QString sql, SqlParams params = {}) override
    {
        return inner_->execute(std::move(sql), std::move(params));
    }
    QCoro::Task<SqlRows> getAll(QString sql, SqlParams params = {}) override
    {
        return inner_->getAll(std::move(sql), std::move(params));
    }
    QCoro::Task<SqlRow> get(QString sql, SqlParams params = {}) override
    {
        return inner_->get(std::move(sql), std::move(params));
    }
    QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, SqlParams params = {}) override
    {
        return inner_->getOptional(std::move(sql), std::move(params));
    }
    [[nodiscard]] std::unique_ptr<SqlWatch> watch(
        const QString &sql, const SqlParams &params = {}) override
    {
        return inner_->watch(sql, params);
    }
    [[nodiscard]] std::unique_ptr<StoredRowsWatch> watchStoredRows(const QString &table) override
    {
        return inner_->watchStoredRows(table);
    }
    QCoro::Task<qint64> uploadQueueCount() override { return inner_->uploadQueueCount(); }
    QCoro::Task<std::optional<CrudBatch>> getCrudBatch(int limit = 100) override
    {
        return inner_->getCrudBatch(limit);
    }
    QCoro::Task<> connectSync(std::shared_ptr<SyncBackendConnector> connector) override
    {
        return inner_->connectSync(std::move(connector));
    }
    QCoro::Task<> disconnectSync() override { return inner_->disconnectSync(); }
    QCoro::Task<> close() override { return inner_->close(); }
    QCoro::Task<> disconnectAndClear() override { return inner_->disconnectAndClear(); }
    [[nodiscard]] SyncStatus currentStatus() const override { return inner_->currentStatus(); }
    [[nodiscard]] qint64 lastCommit() const override { return inner_->lastCommit(); }
    QCoro::Task<> waitForFirstSync() override { return inner_->waitForFirstSync(); }
    [[nodiscard]] QString clientId() const override { return inner_->clientId(); }

protected:
    QCoro::Task<> runWriteTransaction(std::function<void(SqlTransaction &)> body) override
    {
        // Made, then awaited: see SyncDatabase::writeTransaction.
        auto writing = inner_->writeTransaction(std::move(body));
        co_await writing;
    }

private:
    std::shared_ptr<SyncDatabase> inner_;
    Delay delay_;
    int pending_ = 0;
    int answered_ = 0;
    int failures_ = 0;
};

} // namespace mosalo::test
