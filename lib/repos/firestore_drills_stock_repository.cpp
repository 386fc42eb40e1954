/*
 * Changes the list in memory first and lets the document store follow. Snapshots of the collection
 * replace the whole list, while local changes edit it through currentRecords(), publish it with
 * republish() and then start the write. writeTotals groups its totals by colour into one batch and
 * does not wait for the commit. The insert and the update of one count do wait, so their failure
 * reaches whoever awaits them.
 */
#include "repos/firestore_drills_stock_repository.h"

#include "platform/docstore/document_store.h"
#include "repos/background_write.h"
#include "utils/logger.h"
#include "utils/rounding.h"

namespace mosalo {

FirestoreDrillsStockRepository::FirestoreDrillsStockRepository(
    DocumentStore &store, QString uid, QObject *parent)
    : DrillsStockRepository(parent)
    , store_(store)
    , collectionPath_(QStringLiteral("accounts/%1/drillsStockV2").arg(uid))
{
    subscription_ = store_.watchCollection(collectionPath_);
    connect(subscription_.get(),
        &QuerySubscription::snapshot,
        this,
        &FirestoreDrillsStockRepository::onSnapshot);
    connect(subscription_.get(), &QuerySubscription::failed, this, [this](const QString &error) {
        logger().e(QStringLiteral("Error reading the drill stock: ") + error);
        onNewDrillsStock({});
    });
}

FirestoreDrillsStockRepository::~FirestoreDrillsStockRepository() = default;

void FirestoreDrillsStockRepository::stopWatching()
{
    if (!subscription_)
        return;
    subscription_->cancel();
    subscription_.reset();
}

QString FirestoreDrillsStockRepository::documentPath(const QString &id) const
{
    return collectionPath_ + QLatin1Char('/') + id;
}

void FirestoreDrillsStockRepository::onSnapshot(const QuerySnapshot &snapshot)
{
    QList<CombinedStockRecord> records;
    records.reserve(snapshot.documents.size());
    for (const DocumentSnapshot &document : snapshot.documents) {
        // Caught per document, so that one unreadable record is left out and the others are still
        // published.
        try {
            records.append(
                CombinedStockRecord::fromJson(document.data.value_or(Json()), document.id));
        } catch (const std::exception &error) {
            logger().e(QStringLiteral("Error parsing the stock document %1: %2")
                           .arg(document.id, QString::fromUtf8(error.what())));
        }
    }
    onNewDrillsStock(std::move(records));
}

QCoro::Task<> FirestoreDrillsStockRepository::writeTotals(QStringList, ComputeTotals compute)
{
    QList<CombinedStockRecord> &records = currentRecords();
    // Holds positions, not pointers, because appending new records below may move the list's
    // storage.
    QHash<QString, qsizetype> byColor;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).colorId)
            byColor.insert(*records.at(i).colorId, i); // a later record wins
    }
    const auto current = [&](const QString &colorId, DrillType type) {
        const auto found = byColor.constFind(colorId);
        // A colour without a record counts as 0 bags, so a first change of +2 gives 2.
        return found == byColor.constEnd() ? 0.0 : records.at(*found).bagsLeftFor(type);
    };
    // Runs before any record is touched, so the old counts noted by replaceTotals are really those
    // from before the change.
    const QList<StockTotal> totals = compute(current);
    if (totals.isEmpty())
        co_return;

    // Keeps the colours in the order in which they first appear, which the hash does not.
    QStringList order;
    QHash<QString, QList<StockTotal>> byColorTotals;
    for (const StockTotal &total : totals) {
        auto &group = byColorTotals[total.colorId];
        if (group.isEmpty())
            order.append(total.colorId);
        group.append(total);
    }
    WriteBatch batch;
    for (const QString &colorId : std::as_const(order)) {
        const auto found = byColor.constFind(colorId);
        if (found != byColor.constEnd()) {
            CombinedStockRecord &record = records[*found];
            // Holds just the counts that change. A move gives two totals of one colour, such as 0
            // for the source and 3.5 for the target, and both go into one update.
            Json fields = Json::object();
            for (const StockTotal &total : byColorTotals[colorId]) {
                record.setBagsLeft(total.drillType, total.bags);
                fields[toStoredName(total.drillType).toStdString()] = total.bags;
            }
            batch.update(documentPath(record.id.value_or(QString())), std::move(fields));
        } else {
            CombinedStockRecord record;
            record.colorId = colorId;
            for (const StockTotal &total : byColorTotals[colorId])
                record.setBagsLeft(total.drillType, total.bags);
            // The id is needed at once, for the document's path and so that the published record
            // can be updated later.
            record.id = store_.newDocumentId();
            batch.set(documentPath(*record.id), record.toJson());
            byColor.insert(colorId, records.size());
            records.append(std::move(record));
        }
    }
    republish();
    // Not awaited, so replaceTotals returns the old counts without waiting for the store, and a
    // failed commit shows only in the log.
    finishInBackground(
        store_.commit(std::move(batch)), QStringLiteral("Error saving the stock change: "));
}

QCoro::Task<> FirestoreDrillsStockRepository::insertDrillsStockAndAssignDocId(
    CombinedStockRecord record)
{
    record.id = store_.newDocumentId();
    currentRecords().append(record);
    // Published before the store answers, so that a second edit of this colour finds the record
    // and updates it instead of inserting another.
    republish();
    auto pending = store_.set(documentPath(*record.id), record.toJson());
    co_await pending;
}

QCoro::Task<> FirestoreDrillsStockRepository::updateBagsLeft(
    QString id, DrillType type, double bags)
{
    // Rounded once, so that memory and store get the same value.
    const double rounded = truncatedDouble(bags);
    Json fields = Json::object();
    fields[toStoredName(type).toStdString()] = rounded;
    logger().t(QStringLiteral("Updating drillStock remote: %1. document - %2")
                   .arg(QString::fromStdString(fields.dump()), id));
    // Without a record of this id nothing is published, but the store is still updated.
    for (CombinedStockRecord &record : currentRecords()) {
        if (record.id == id) {
            record.setBagsLeft(type, rounded);
            republish();
            // Leaves the loop straight after publishing, as a listener might have changed the list
            // being walked.
            break;
        }
    }
    auto pending = store_.update(documentPath(id), std::move(fields));
    co_await pending;
}

} // namespace mosalo
