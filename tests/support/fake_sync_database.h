#pragma once

#include "platform/sync/sync_database.h"

#include <chrono>
#include <vector>

namespace mosalo::test {

// A sync database with an in-memory upload queue and a status the test sets, counting the
// calls a service makes. It runs no SQL.
class FakeSyncDatabase final : public SyncDatabase {
    Q_OBJECT
public:
    explicit FakeSyncDatabase(QString path = {}, QObject *parent = nullptr);

    // Appends a change to the upload queue and gives it the next queue position.
    void enqueue(CrudOp op,
        const QString &table,
        const QString &id,
        std::optional<Json> data,
        std::optional<Json> previousValues = std::nullopt);
    // `count` puts of "projects" rows with the ids "row-0", "row-1", …
    void enqueuePuts(int count);
    [[nodiscard]] const std::vector<CrudEntry> &queue() const { return queue_; }
    // Sets the status and announces it when it changed.
    void setStatus(const SyncStatus &status);

    QCoro::Task<> initialize() override;
    QCoro::Task<SqlRows> execute(QString sql, SqlParams params = {}) override;
    QCoro::Task<SqlRows> getAll(QString sql, SqlParams params = {}) override;
    QCoro::Task<SqlRow> get(QString sql, SqlParams params = {}) override;
    QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, SqlParams params = {}) override;
    [[nodiscard]] std::unique_ptr<SqlWatch> watch(
        const QString &sql, const SqlParams &params = {}) override;
    // Like watch(): the fake keeps no tables to follow.
    [[nodiscard]] std::unique_ptr<StoredRowsWatch> watchStoredRows(const QString &) override
    {
        throw SqlError("The fake sync database keeps no stored rows");
    }
    QCoro::Task<qint64> uploadQueueCount() override;
    QCoro::Task<std::optional<CrudBatch>> getCrudBatch(int limit = 100) override;
    QCoro::Task<> connectSync(std::shared_ptr<SyncBackendConnector> connector) override;
    QCoro::Task<> disconnectSync() override;
    QCoro::Task<> close() override;
    QCoro::Task<> disconnectAndClear() override;
    [[nodiscard]] SyncStatus currentStatus() const override { return status_; }
    QCoro::Task<> waitForFirstSync() override;
    [[nodiscard]] QString clientId() const override { return QStringLiteral("fake-client"); }
    // Kept in the status as the real client keeps them.
    void reportRefusedUpload(const RefusedUpload &refused) override;

    QString path;
    // initialize() waits this long first, so that a test can overlap calls.
    std::chrono::milliseconds initializeDelay { 0 };
    bool failInitialize = false;
    int initializeCalls = 0;
    int connectCalls = 0;
    int closeCalls = 0;
    int completedBatches = 0;
    std::shared_ptr<SyncBackendConnector> connector;

protected:
    QCoro::Task<> runWriteTransaction(std::function<void(SqlTransaction &)> body) override;

private:
    std::vector<CrudEntry> queue_;
    qint64 nextClientId_ = 1;
    SyncStatus status_;
};

} // namespace mosalo::test
