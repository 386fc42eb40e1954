#pragma once

#include "repos/drills_stock_repository.h"
#include "repos/own_writes_hold.h"

#include <memory>

namespace mosalo {
class SqlWatch;
class SyncDatabase;

// The drill stock in the account's synchronised `drillsStock` table. A change of bags reads the
// stored counts and writes the new ones in one transaction and publishes after the commit, so
// concurrent changes of one colour apply one after the other on stored values.
class PowerSyncDrillsStockRepository final : public DrillsStockRepository {
    Q_OBJECT
public:
    explicit PowerSyncDrillsStockRepository(
        std::shared_ptr<SyncDatabase> database, QObject *parent = nullptr);
    ~PowerSyncDrillsStockRepository() override;

protected:
    QCoro::Task<> writeTotals(QStringList colorIds, ComputeTotals compute) override;
    QCoro::Task<> insertDrillsStockAndAssignDocId(CombinedStockRecord record) override;
    QCoro::Task<> updateBagsLeft(QString id, DrillType type, double bags) override;
    void stopWatching() override;

private:
    void publishWritten(const QList<CombinedStockRecord> &written);
    // One of the repository's own writes, held from its start to its end.
    struct WriteHold;
    QCoro::Task<> readStoredAgain();

    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<SqlWatch> watch_;
    OwnWritesHold hold_;
};

} // namespace mosalo
