/*
 * Keeps the drill stock list in step with the drillsStock table. A watch on the whole table
 * delivers its rows, which are published unless hold_ passes them over in favour of the
 * repository's own writes. writeTotals computes new counts inside a transaction and publishes them
 * after the commit, whereas the insert and the change of a single count show their result first
 * and store it afterwards. Each of these writes runs under a WriteHold, which reads the table
 * again after a failure so that the list returns to what is stored.
 */
#include "repos/power_sync_drills_stock_repository.h"

#include "platform/sync/sync_database.h"
#include "repos/background_write.h"
#include "sync/sync_schema.h"
#include "utils/logger.h"
#include "utils/rounding.h"

#include <QPointer>

#include <algorithm>
#include <optional>

namespace mosalo {

namespace {

// Every record of the rows; one that does not read is logged and left out.
QList<CombinedStockRecord> stockRecordsFromRows(const SqlRows &rows)
{
    QList<CombinedStockRecord> records;
    records.reserve(static_cast<qsizetype>(rows.size()));
    for (const SqlRow &row : rows) {
        try {
            // A row without an id gives null here; the check below turns that into an error caught
            // in the same pass, so only this row is lost.
            const Json &id = row.is_object() && row.contains("id") ? row["id"] : Json();
            if (!id.is_string())
                throw std::invalid_argument("CombinedStockRecord.id: expected a text");
            records.append(
                CombinedStockRecord::fromJson(row, QString::fromStdString(id.get<std::string>())));
        } catch (const std::exception &error) {
            logger().e(QStringLiteral("Error parsing the stock row %1: %2")
                           .arg(QString::fromStdString(jsonExcerpt(row)),
                               QString::fromUtf8(error.what())));
        }
    }
    return records;
}

Json countParam(const CombinedStockRecord &record, DrillType type)
{
    return record.bagsLeftFor(type);
}

// The insert statement's values: the id, the colour id and the six counts in DrillType order.
SqlParams insertParams(const CombinedStockRecord &record)
{
    SqlParams params;
    params.reserve(8);
    params.emplace_back(record.id.value_or(QString()).toStdString());
    // An absent colour id is bound as null, whereas an absent record id is bound as an empty text.
    params.emplace_back(record.colorId ? Json(record.colorId->toStdString()) : Json());
    for (const DrillType type : enumValues<DrillType>())
        params.push_back(countParam(record, type));
    return params;
}

QString selectByColorsSql(qsizetype count)
{
    QStringList marks;
    // fill also sets the list's size: a count of 3 gives "IN (?, ?, ?)", one mark for each colour
    // id that writeTotalsIn binds. writeTotals returns early on an empty list, so a count of 0
    // does not get here.
    marks.fill(QStringLiteral("?"), count);
    return QStringLiteral("SELECT * FROM drillsStock WHERE colorId IN (%1)")
        .arg(marks.join(QStringLiteral(", ")));
}

// Reads the stored records of the colours, computes the totals and writes them; gives the
// written records in write order. Runs inside the write transaction.
QList<CombinedStockRecord> writeTotalsIn(SqlTransaction &tx,
    const QStringList &colorIds,
    const DrillsStockRepository::ComputeTotals &compute)
{
    SqlParams params;
    params.reserve(static_cast<std::size_t>(colorIds.size()));
    for (const QString &colorId : colorIds)
        params.emplace_back(colorId.toStdString());
    QHash<QString, CombinedStockRecord> stored;
    for (CombinedStockRecord &record :
        stockRecordsFromRows(tx.getAll(selectByColorsSql(colorIds.size()), params))) {
        if (record.colorId)
            stored.insert(*record.colorId, std::move(record)); // a later row wins
    }
    // Gives 0 for a colour without a stored record. It refers to the local hash, so compute may
    // use it only during the call.
    const auto current = [&stored](const QString &colorId, DrillType type) {
        const auto found = stored.constFind(colorId);
        return found == stored.constEnd() ? 0.0 : found->bagsLeftFor(type);
    };
    const QList<StockTotal> totals = compute(current);

    // A QHash has no useful order, so the colours are listed apart as they first appear. Totals
    // for A, B and A again give the order A, B, with both totals of A in one group and so in one
    // statement.
    QStringList order;
    QHash<QString, QList<StockTotal>> byColor;
    for (const StockTotal &total : totals) {
        auto &group = byColor[total.colorId];
        if (group.isEmpty())
            order.append(total.colorId);
        group.append(total);
    }
    QList<CombinedStockRecord> written;
    written.reserve(order.size());
    for (const QString &colorId : std::as_const(order)) {
        const QList<StockTotal> &group = byColor[colorId];
        const auto found = stored.constFind(colorId);
        CombinedStockRecord record;
        if (found != stored.constEnd()) {
            // Starting from the stored record keeps the counts that this group does not name.
            record = *found;
        } else {
            record.id = newRowId();
            record.colorId = colorId;
        }
        // Filled in step, so that the n-th value bound belongs to the n-th type in the update
        // statement.
        QList<DrillType> types;
        SqlParams values;
        for (const StockTotal &total : group) {
            record.setBagsLeft(total.drillType, total.bags);
            types.append(total.drillType);
            values.emplace_back(total.bags);
        }
        if (found == stored.constEnd()) {
            tx.execute(drillsStockInsertSql(), insertParams(record));
        } else {
            // The id is bound last, after the counts, as in updateBagsLeft.
            values.emplace_back(record.id.value_or(QString()).toStdString());
            tx.execute(drillsStockUpdateSql(types), values);
        }
        written.append(std::move(record));
    }
    return written;
}

} // namespace

PowerSyncDrillsStockRepository::PowerSyncDrillsStockRepository(
    std::shared_ptr<SyncDatabase> database, QObject *parent)
    : DrillsStockRepository(parent)
    , database_(std::move(database))
    , hold_(*database_)
{
    watch_ = database_->watch(QStringLiteral("SELECT * FROM drillsStock"));
    // Shared by direct and replayed deliveries, so both are parsed and published alike.
    const auto show = [this](const SqlRows &rows) { onNewDrillsStock(stockRecordsFromRows(rows)); };
    hold_.setReplay(show);
    connect(watch_.get(), &SqlWatch::resultsChanged, this, [this, show](const SqlRows &rows) {
        if (!hold_.passesOver(*watch_, rows))
            show(rows);
    });
    connect(watch_.get(), &SqlWatch::errorOccurred, this, [](const QString &message) {
        logger().e(QStringLiteral("Error watching the drill stock: ") + message);
    });
}

PowerSyncDrillsStockRepository::~PowerSyncDrillsStockRepository() = default;

void PowerSyncDrillsStockRepository::stopWatching()
{
    if (!watch_)
        return;
    watch_->cancel();
    // A null watch_ also tells readStoredAgain that watching has stopped, and it then publishes
    // nothing.
    watch_.reset();
}

struct PowerSyncDrillsStockRepository::WriteHold {
    explicit WriteHold(PowerSyncDrillsStockRepository *repository)
        : repository(repository)
        , scope(repository, repository->hold_)
    {
    }
    // After a failed write the stored records are read again: memory shows what was not stored.
    ~WriteHold()
    {
        // The hold has to end before the new read starts. readStoredAgain notes the generation and
        // gives up if it changes or a write is still held; ending the scope after that would raise
        // the generation from, say, 4 to 5 and the rows would be thrown away.
        scope.finish();
        if (repository && !stored)
            finishInBackground(
                repository->readStoredAgain(), QStringLiteral("Reading the drill stock failed: "));
    }
    WriteHold(const WriteHold &) = delete;
    WriteHold &operator=(const WriteHold &) = delete;

    QPointer<PowerSyncDrillsStockRepository> repository;
    OwnWritesHold::Scope scope;
    // Set only after the awaited write has returned, so an exception leaves it false and the
    // destructor sees a failed write.
    bool stored = false;
};

QCoro::Task<> PowerSyncDrillsStockRepository::readStoredAgain()
{
    QPointer<PowerSyncDrillsStockRepository> self(this);
    // The generation goes up only when a write ends, so it cannot reveal one that is still
    // running; the check after the read asks isHolding for that.
    const qint64 generation = hold_.generation();
    auto reading = database_->getAll(QStringLiteral("SELECT * FROM drillsStock"));
    const SqlRows rows = co_await std::move(reading);
    // A write that began or ended meanwhile brings its own delivery.
    if (!self || !watch_ || hold_.isHolding() || hold_.generation() != generation)
        co_return;
    onNewDrillsStock(stockRecordsFromRows(rows));
}

QCoro::Task<> PowerSyncDrillsStockRepository::writeTotals(
    QStringList colorIds, ComputeTotals compute)
{
    if (colorIds.isEmpty())
        co_return;
    QPointer<PowerSyncDrillsStockRepository> self(this);
    auto body = [colorIds = std::move(colorIds), compute = std::move(compute)](
                    SqlTransaction &tx) { return writeTotalsIn(tx, colorIds, compute); };
    QList<CombinedStockRecord> written;
    {
        // The inner scope ends the hold before publishWritten runs: a delivery kept meanwhile is
        // replayed first, and the written records are then merged into the list it left.
        WriteHold hold(this);
        auto pending = database_->writeTransaction(std::move(body));
        written = co_await std::move(pending);
        hold.stored = true;
    }
    if (self && !written.isEmpty())
        publishWritten(written);
}

void PowerSyncDrillsStockRepository::publishWritten(const QList<CombinedStockRecord> &written)
{
    // Maps each written id to its position. With A and B listed and C, B, D written, B is replaced
    // in place and its entry erased; positions 0 and 2 remain, and the list becomes A, B, C, D.
    QHash<QString, qsizetype> writtenById;
    for (qsizetype i = 0; i < written.size(); ++i)
        writtenById.insert(written.at(i).id.value_or(QString()), i);
    QList<CombinedStockRecord> next = stockRecords();
    for (CombinedStockRecord &record : next) {
        const auto found = record.id ? writtenById.find(*record.id) : writtenById.end();
        if (found == writtenById.end())
            continue;
        record = written.at(*found);
        writtenById.erase(found);
    }
    // What is left is new: appended in the order it was written.
    QList<qsizetype> added(writtenById.cbegin(), writtenById.cend());
    // The hash gives the positions in arbitrary order; sorting them restores the order of writing.
    std::sort(added.begin(), added.end());
    for (const qsizetype i : std::as_const(added))
        next.append(written.at(i));
    onNewDrillsStock(std::move(next));
}

QCoro::Task<> PowerSyncDrillsStockRepository::insertDrillsStockAndAssignDocId(
    CombinedStockRecord record)
{
    // The id is assigned before the record is shown, so the list and the table know it by the same
    // one.
    record.id = newRowId();
    currentRecords().append(record);
    republish();
    WriteHold hold(this);
    auto pending = database_->execute(drillsStockInsertSql(), insertParams(record));
    co_await std::move(pending);
    hold.stored = true;
}

QCoro::Task<> PowerSyncDrillsStockRepository::updateBagsLeft(
    QString id, DrillType type, double bags)
{
    const double rounded = truncatedDouble(bags);
    logger().t(QStringLiteral("Updating drillStock local: %1=%2. document - %3")
                   .arg(toStoredName(type), QString::number(rounded), id));
    // The step from the count shown to the new one is made to the count the store holds: a
    // change that reached the store but not yet this list (a download, or a write whose
    // delivery is on its way) is kept rather than overwritten with a count built on an older one.
    std::optional<double> shown;
    for (CombinedStockRecord &record : currentRecords()) {
        if (record.id == id) {
            // The old count has to be taken before the next line overwrites it, as the transaction
            // needs it to work out the step.
            shown = record.bagsLeftFor(type);
            record.setBagsLeft(type, rounded);
            republish();
            break;
        }
    }
    auto body = [id, type, rounded, shown](SqlTransaction &tx) {
        double next = rounded;
        if (shown) {
            const std::optional<SqlRow> row = tx.getOptional(
                QStringLiteral("SELECT * FROM drillsStock WHERE id = ?"), { id.toStdString() });
            const QList<CombinedStockRecord> stored
                = row ? stockRecordsFromRows(SqlRows { *row }) : QList<CombinedStockRecord> {};
            if (!stored.isEmpty()) {
                // With 5 shown, 3 asked for and 7 stored, the step is -2 and 5 is written; with 1
                // stored the sum would be -1, and 0 is written. When the record was not in the
                // list, or its row is missing or does not read, next stays at the count asked for.
                next = std::max(
                    0.0, truncatedDouble(stored.first().bagsLeftFor(type) + (rounded - *shown)));
            }
        }
        tx.execute(drillsStockUpdateSql({ type }), SqlParams { next, id.toStdString() });
    };
    WriteHold hold(this);
    auto pending = database_->writeTransaction(std::move(body));
    co_await std::move(pending);
    hold.stored = true;
}

} // namespace mosalo
