#pragma once

#include "models/combined_stock_record.h"
#include "models/project_enums.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace mosalo {

// The account's drill stock: the bags left per colour and drill type outside any kit. Keeps the
// records in memory, publishes every new list on stockChanged (no replay: a new listener reads
// stockRecords() first) and changes counts. Every change of bags returns the totals that held
// before it, so that a screen can undo it with restoreBags. A backend stores the records and
// decides where the current counts of a change come from.
class DrillsStockRepository : public QObject {
    Q_OBJECT
public:
    // The current count of a colour and drill type while a change is computed.
    using CurrentCount = std::function<double(const QString &colorId, DrillType type)>;
    // Gives the totals to write; runs where the backend reads its counts (possibly inside a
    // transaction on another thread), so it touches neither the repository nor the store.
    using ComputeTotals = std::function<QList<StockTotal>(const CurrentCount &current)>;

    explicit DrillsStockRepository(QObject *parent = nullptr);
    ~DrillsStockRepository() override;

    // The list as last published; the records by colour follow it.
    [[nodiscard]] const QList<CombinedStockRecord> &stockRecords() const { return records_; }
    // The record of a colour; of two records of one colour, the later in the list.
    [[nodiscard]] std::optional<CombinedStockRecord> getStockRecordOrNull(
        const QString &colorId) const;

    // Sets one count from the colours view. The write runs on without the caller; its failure
    // is logged, never reported.
    void updateStockRecordBagsLeft(DrillType type, const QString &colorId, double bags);

    // Each change adds its delta to the count (rounded to one decimal, never below 0); several
    // changes of one count add up. Gives the totals before the change, one per changed count.
    QCoro::Task<QList<StockTotal>> changeBags(QList<StockChange> changes);
    // Moves all bags of a colour from one drill type to another.
    QCoro::Task<QList<StockTotal>> moveBags(QString colorId, DrillType source, DrillType target);
    // As moveBags for several colours, each with its own source type, in the given order; a
    // colour listed twice counts once, with its first source.
    QCoro::Task<QList<StockTotal>> moveBagsOfColors(
        QList<std::pair<QString, DrillType>> sources, DrillType target);
    // Writes the totals as they are (the result of a change undoes it).
    QCoro::Task<QList<StockTotal>> restoreBags(QList<StockTotal> totals);

    // Stops the backend's watch and publishes nothing more. Safe to call again.
    virtual void close();
    [[nodiscard]] bool isClosed() const { return closed_; }

Q_SIGNALS:
    void stockChanged(const QList<mosalo::CombinedStockRecord> &records);

protected:
    // Writes the totals that `compute` gives for the current counts of the colours and
    // publishes the stored result.
    virtual QCoro::Task<> writeTotals(QStringList colorIds, ComputeTotals compute) = 0;
    // Stores a new record, giving it its id.
    virtual QCoro::Task<> insertDrillsStockAndAssignDocId(CombinedStockRecord record) = 0;
    // Sets one count of a stored record, rounded to one decimal.
    virtual QCoro::Task<> updateBagsLeft(QString id, DrillType type, double bags) = 0;
    // Stops the backend's watch or subscription; called once, by close().
    virtual void stopWatching() = 0;

    // Makes `records` the current list and hands it to the listeners.
    void onNewDrillsStock(QList<CombinedStockRecord> records);
    // Publishes the current list again after a change in place.
    void republish();
    // The current list, for changes in place before republish().
    [[nodiscard]] QList<CombinedStockRecord> &currentRecords() { return records_; }
    // Writes what `compute` gives where it differs from the current count, and gives the
    // current counts of the written totals, in their order.
    QCoro::Task<QList<StockTotal>> replaceTotals(QStringList colorIds, ComputeTotals compute);

private:
    void rebuildIndex();

    QList<CombinedStockRecord> records_;
    // Colour id → position in records_; a later record of a colour wins.
    QHash<QString, qsizetype> byColor_;
    bool closed_ = false;
};

} // namespace mosalo
