#pragma once

#include "repos/drills_stock_repository.h"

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
    // Around each of the repository's own writes. While any runs, the watch's deliveries are
    // passed over: memory already shows the write, and a read taken before its commit would
    // show the stock as it was. Afterwards deliveries of reads older than the last commit are
    // passed over too, and a failed write reads the stored records again, since memory shows
    // what was not stored.
    void beginWrite();
    void endWrite(bool failed);
    QCoro::Task<> readStoredAgain();

    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<SqlWatch> watch_;
    int writesInFlight_ = 0;
    // The last commit when the latest own write ended.
    qint64 knownFrom_ = 0;
};

} // namespace mosalo
