/*
 * Computes changes of bag counts and keeps the list in memory with its index by colour.
 * changeBags, moveBagsOfColors and restoreBags express a change as a function from current counts
 * to new totals. replaceTotals wraps that function to drop unchanged totals and note the old
 * counts, then passes it to the backend's writeTotals, which supplies the counts. Single edits
 * through updateStockRecordBagsLeft skip this path and run in the background. New lists arrive
 * through onNewDrillsStock, and changes in place through republish.
 */
#include "repos/drills_stock_repository.h"

#include "repos/background_write.h"
#include "utils/rounding.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace mosalo {

namespace {

const QString kBagsLeftFailure = QStringLiteral("Error saving the bags left: ");

} // namespace

DrillsStockRepository::DrillsStockRepository(QObject *parent)
    : QObject(parent)
{
}

DrillsStockRepository::~DrillsStockRepository() = default;

std::optional<CombinedStockRecord> DrillsStockRepository::getStockRecordOrNull(
    const QString &colorId) const
{
    const auto found = byColor_.constFind(colorId);
    if (found == byColor_.constEnd())
        return std::nullopt;
    return records_.at(*found);
}

void DrillsStockRepository::updateStockRecordBagsLeft(
    DrillType type, const QString &colorId, double bags)
{
    const auto found = byColor_.constFind(colorId);
    if (found == byColor_.constEnd()) {
        // A colour without a record gets a new one, in which just this count is set.
        CombinedStockRecord record;
        record.colorId = colorId;
        record.setBagsLeft(type, bags);
        finishInBackground(insertDrillsStockAndAssignDocId(std::move(record)), kBagsLeftFailure);
        return;
    }
    // Records come from the store and so always carry their id.
    const QString id = records_.at(*found).id.value_or(QString());
    finishInBackground(updateBagsLeft(id, type, bags), kBagsLeftFailure);
}

QCoro::Task<QList<StockTotal>> DrillsStockRepository::changeBags(QList<StockChange> changes)
{
    // Collected first, because the lambda below takes over `changes`.
    QStringList colorIds;
    colorIds.reserve(changes.size());
    for (const StockChange &change : changes)
        colorIds.append(change.colorId);
    ComputeTotals compute = [changes = std::move(changes)](const CurrentCount &current) {
        QList<StockTotal> totals;
        // Maps a colour and drill type to its place in `totals`, so that repeated changes of one
        // count give a single total.
        QHash<std::pair<QString, int>, qsizetype> positions;
        for (const StockChange &change : changes) {
            const std::pair<QString, int> key { change.colorId,
                static_cast<int>(change.drillType) };
            const auto found = positions.constFind(key);
            // Changes of one count in one call add up, each step rounded.
            const double base = found != positions.constEnd()
                ? totals.at(*found).bags
                : current(change.colorId, change.drillType);
            // The floor applies at each step, so order matters: from 1.5, a change of -2 gives 0
            // and a following +1 gives 1, where the plain sum would be 0.5.
            const double bags = std::max(0.0, truncatedDouble(base + change.delta));
            if (found != positions.constEnd()) {
                totals[*found].bags = bags;
            } else {
                positions.insert(key, totals.size());
                totals.append({ change.colorId, change.drillType, bags });
            }
        }
        return totals;
    };
    auto pending = replaceTotals(std::move(colorIds), std::move(compute));
    auto previous = co_await pending;
    co_return previous;
}

QCoro::Task<QList<StockTotal>> DrillsStockRepository::moveBags(
    QString colorId, DrillType source, DrillType target)
{
    QList<std::pair<QString, DrillType>> sources { { std::move(colorId), source } };
    auto pending = moveBagsOfColors(std::move(sources), target);
    auto previous = co_await pending;
    co_return previous;
}

QCoro::Task<QList<StockTotal>> DrillsStockRepository::moveBagsOfColors(
    QList<std::pair<QString, DrillType>> sources, DrillType target)
{
    QList<std::pair<QString, DrillType>> moved;
    QSet<QString> seen;
    for (const auto &[colorId, source] : sources) {
        if (seen.contains(colorId))
            continue;
        // Marked even when this source is the target, so a later entry of the same colour is
        // skipped as well.
        seen.insert(colorId);
        if (source != target)
            moved.append({ colorId, source });
    }
    if (moved.isEmpty())
        co_return QList<StockTotal> {};
    QStringList colorIds;
    for (const auto &entry : std::as_const(moved))
        colorIds.append(entry.first);
    ComputeTotals compute = [moved, target](const CurrentCount &current) {
        QList<StockTotal> totals;
        for (const auto &[colorId, source] : moved) {
            // Both counts are read before either total is written. With 2 bags in the target and
            // 1.5 in the source, the source becomes 0 and the target 3.5.
            const double bags
                = truncatedDouble(current(colorId, target) + current(colorId, source));
            totals.append({ colorId, source, 0.0 });
            totals.append({ colorId, target, bags });
        }
        return totals;
    };
    auto pending = replaceTotals(std::move(colorIds), std::move(compute));
    auto previous = co_await pending;
    co_return previous;
}

QCoro::Task<QList<StockTotal>> DrillsStockRepository::restoreBags(QList<StockTotal> totals)
{
    QStringList colorIds;
    colorIds.reserve(totals.size());
    for (const StockTotal &total : totals)
        colorIds.append(total.colorId);
    // Ignores the current counts, so changes made since these totals were taken are overwritten.
    // The counts replaced here are returned in turn, so an undo can itself be undone.
    ComputeTotals compute = [totals = std::move(totals)](const CurrentCount &) { return totals; };
    auto pending = replaceTotals(std::move(colorIds), std::move(compute));
    auto previous = co_await pending;
    co_return previous;
}

void DrillsStockRepository::close()
{
    if (closed_)
        return;
    // Set before the backend stops, so that a list arriving meanwhile is dropped.
    closed_ = true;
    stopWatching();
}

void DrillsStockRepository::onNewDrillsStock(QList<CombinedStockRecord> records)
{
    if (closed_)
        return;
    records_ = std::move(records);
    republish();
}

void DrillsStockRepository::republish()
{
    if (closed_)
        return;
    // Must come before the signal: a listener may call getStockRecordOrNull, and after an append
    // or a replaced list the old positions no longer fit records_.
    rebuildIndex();
    Q_EMIT stockChanged(records_);
}

QCoro::Task<QList<StockTotal>> DrillsStockRepository::replaceTotals(
    QStringList colorIds, ComputeTotals compute)
{
    // Shared with the computation, which may run on the store's thread; filled afresh by every
    // run so that a retried transaction does not count twice. Touches no member after the
    // wait, so the repository may be gone by then.
    auto previous = std::make_shared<QList<StockTotal>>();
    ComputeTotals keepChanged
        = [previous, compute = std::move(compute)](const CurrentCount &current) {
              previous->clear();
              QList<StockTotal> changed;
              for (const StockTotal &total : compute(current)) {
                  const double now = current(total.colorId, total.drillType);
                  // An unchanged total is neither written nor returned, so a later undo leaves
                  // that count alone. When nothing differs, the backend gets an empty list.
                  if (total.bags == now)
                      continue;
                  previous->append({ total.colorId, total.drillType, now });
                  changed.append(total);
              }
              return changed;
          };
    // One colour can come with several drill types, and then its id is listed more than once.
    colorIds.removeDuplicates();
    auto pending = writeTotals(std::move(colorIds), std::move(keepChanged));
    co_await pending;
    // Read after the wait, because keepChanged fills it while writeTotals runs.
    QList<StockTotal> result = *previous;
    co_return result;
}

void DrillsStockRepository::rebuildIndex()
{
    byColor_.clear();
    byColor_.reserve(records_.size());
    for (qsizetype i = 0; i < records_.size(); ++i) {
        // A record without a colour stays in the list but cannot be looked up.
        if (records_.at(i).colorId)
            byColor_.insert(*records_.at(i).colorId, i);
    }
}

} // namespace mosalo
