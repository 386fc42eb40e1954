#pragma once

#include "repos/drills_stock_repository.h"

#include <memory>

namespace mosalo {
class DocumentStore;
class QuerySubscription;
struct QuerySnapshot;

// The drill stock as documents of the account's "drillsStockV2" collection in the document
// store. Changes are computed from the records in memory, published at once and committed in one
// batch that nobody waits for; concurrent changes are not serialised.
class FirestoreDrillsStockRepository final : public DrillsStockRepository {
    Q_OBJECT
public:
    // `store` must outlive the repository.
    FirestoreDrillsStockRepository(DocumentStore &store, QString uid, QObject *parent = nullptr);
    ~FirestoreDrillsStockRepository() override;

protected:
    QCoro::Task<> writeTotals(QStringList colorIds, ComputeTotals compute) override;
    QCoro::Task<> insertDrillsStockAndAssignDocId(CombinedStockRecord record) override;
    QCoro::Task<> updateBagsLeft(QString id, DrillType type, double bags) override;
    void stopWatching() override;

private:
    void onSnapshot(const QuerySnapshot &snapshot);
    [[nodiscard]] QString documentPath(const QString &id) const;

    DocumentStore &store_;
    QString collectionPath_;
    std::unique_ptr<QuerySubscription> subscription_;
};

} // namespace mosalo
