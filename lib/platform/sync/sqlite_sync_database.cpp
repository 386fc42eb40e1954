#include "platform/sync/sqlite_sync_database.h"

#include "platform/sync/bucket_storage.h"
#include "platform/sync/sqlite_stored_rows_watch.h"
#include "platform/sync/sqlite_sync_watch.h"
#include "platform/sync/sync_credentials_cache.h"
#include "platform/sync/sync_protocol.h"
#include "platform/sync/sync_schema_sql.h"
#include "platform/sync/sync_stream_client.h"
#include "platform/sync/sync_upload_loop.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUuid>
#include <QtConcurrent>

#include <algorithm>
#include <map>
#include <utility>

namespace mosalo {

namespace {

} // namespace

// The statements of column updates, made once per table and set of columns: a change of one
// column of many rows runs the same statements for each. Used on the writer's thread only.
class SqliteColumnsUpdates final {
public:
    const sync_sql::ColumnsUpdate &statements(
        const SyncTable &table, const std::vector<const SyncColumn *> &columns)
    {
        auto found = made_.find({ &table, columns });
        if (found == made_.end())
            found = made_.emplace(Key { &table, columns }, sync_sql::columnsUpdate(table, columns))
                        .first;
        return found->second;
    }

private:
    // Into the database's schema, which outlives this.
    using Key = std::pair<const SyncTable *, std::vector<const SyncColumn *>>;
    std::map<Key, sync_sql::ColumnsUpdate> made_;
};

namespace {

// The body of writeTransaction() sees the writer connection through this.
class ConnectionTransaction final : public SqlTransaction {
public:
    ConnectionTransaction(
        SqliteConnection &db, const SyncSchema &schema, SqliteColumnsUpdates &columnsUpdates)
        : db_(db)
        , schema_(schema)
        , columnsUpdates_(columnsUpdates)
    {
    }
    SqlRows execute(const QString &sql, const SqlParams &params) override
    {
        return db_.query(sql.toStdString(), params);
    }
    SqlRows getAll(const QString &sql, const SqlParams &params) override
    {
        return db_.query(sql.toStdString(), params);
    }
    SqlRow get(const QString &sql, const SqlParams &params) override
    {
        SqlRows rows = db_.query(sql.toStdString(), params);
        if (rows.empty())
            throw SqlNoRowError("The query gave no row");
        return std::move(rows.front());
    }
    std::optional<SqlRow> getOptional(const QString &sql, const SqlParams &params) override
    {
        SqlRows rows = db_.query(sql.toStdString(), params);
        if (rows.empty())
            return std::nullopt;
        return std::move(rows.front());
    }
    bool updateColumns(const QString &table, const QString &id, const Json &columns) override
    {
        const auto found = std::find_if(schema_.tables.begin(),
            schema_.tables.end(),
            [&table](const SyncTable &candidate) { return candidate.name == table; });
        if (found == schema_.tables.end())
            throw SqlError("The schema has no table " + table.toStdString());
        if (!columns.is_object())
            throw SqlError("The columns to set are not given as an object");
        // Chosen in table order, the order of the queued change's columns.
        std::vector<const SyncColumn *> chosen;
        SqlParams params { Json(id.toStdString()) };
        for (const auto &column : found->columns) {
            const auto value = columns.find(column.name.toStdString());
            if (value == columns.end())
                continue;
            chosen.push_back(&column);
            params.push_back(*value);
        }
        if (chosen.size() != columns.size()) {
            for (const auto &item : columns.items()) {
                const std::string &name = item.key();
                const bool known
                    = std::any_of(chosen.begin(), chosen.end(), [&name](const SyncColumn *column) {
                          return column->name.toStdString() == name;
                      });
                if (!known)
                    throw SqlError("The table " + table.toStdString() + " has no column " + name);
            }
        }
        const sync_sql::ColumnsUpdate &sql = columnsUpdates_.statements(*found, chosen);
        if (!sql.queueChange.empty())
            db_.query(sql.queueChange, params);
        if (db_.query(sql.updateRow, params).empty())
            return false;
        if (!sql.markRow.empty())
            db_.query(sql.markRow, { params.front() });
        for (const auto &statement : sql.markBucket)
            db_.query(statement);
        return true;
    }

private:
    SqliteConnection &db_;
    const SyncSchema &schema_;
    SqliteColumnsUpdates &columnsUpdates_;
};

struct LoadedState {
    QString clientId;
    std::optional<QDateTime> lastSyncedAt;
    qint64 setAsideRows = 0;
};

LoadedState prepareFile(SqliteConnection &db, const SyncSchema &schema, const std::string &now)
{
    const BucketStorage storage(schema);
    db.exec(sync_sql::bookkeepingTables());
    db.exec("BEGIN IMMEDIATE");
    try {
        // Before the indexes are made: an index over the view's columns reads every row.
        storage.setAsideUnreadableRows(db, now);
        db.exec(sync_sql::schemaObjects(schema));
        storage.adoptUntypedRows(db, now);
        db.query("INSERT OR IGNORE INTO ps_kv(key, value) VALUES ('client_id', ?)",
            { QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() });
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
    db.forgetChanges();
    LoadedState state;
    const SqlRows id = db.query("SELECT value FROM ps_kv WHERE key = 'client_id'");
    state.clientId = QString::fromStdString(id.at(0).at("value").get<std::string>());
    const SqlRows synced = db.query("SELECT last_synced_at FROM ps_sync_state WHERE priority = ?",
        { sync_sql::kFullSyncPriority });
    if (!synced.empty() && synced[0].at("last_synced_at").is_string()) {
        state.lastSyncedAt = QDateTime::fromString(
            QString::fromStdString(synced[0].at("last_synced_at").get<std::string>()),
            Qt::ISODateWithMs);
    }
    state.setAsideRows = BucketStorage::setAsideCount(db);
    return state;
}

CrudEntry crudEntryFrom(const SqlRow &row)
{
    CrudEntry entry;
    entry.clientId = row.at("id").get<qint64>();
    if (row.at("tx_id").is_number_integer())
        entry.transactionId = row.at("tx_id").get<qint64>();
    const Json data = row.at("data").is_string()
        ? parseJsonOrDiscarded(row.at("data").get_ref<const std::string &>())
        : Json(Json::value_t::discarded);
    if (!data.is_object()) {
        // The triggers write every entry; one that does not read stays queued, visibly.
        throw SqlError(
            "The upload queue entry " + std::to_string(entry.clientId) + " is not a JSON object");
    }
    const std::string op = data.value("op", "");
    entry.op = op == "PATCH" ? CrudOp::patch : op == "DELETE" ? CrudOp::remove : CrudOp::put;
    entry.table = QString::fromStdString(data.value("type", ""));
    entry.id = QString::fromStdString(data.value("id", ""));
    if (data.contains("data") && entry.op != CrudOp::remove)
        entry.opData = data.at("data");
    if (const auto old = data.find("old"); old != data.end() && entry.op == CrudOp::patch)
        entry.previousValues = *old;
    return entry;
}

QCoro::Task<> completeBatch(
    QPointer<SqliteSyncDatabase> database, qint64 lastId, std::optional<QString> writeCheckpoint)
{
    if (!database || database->isClosed())
        throw SqlError("The database is closed");
    std::optional<qint64> checkpoint;
    if (writeCheckpoint) {
        try {
            checkpoint
                = sync_protocol::opIdFrom(Json(writeCheckpoint->toStdString()), "write_checkpoint");
        } catch (const std::invalid_argument &error) {
            throw SqlError(error.what());
        }
    }
    // Made, then awaited: see SyncDatabase::writeTransaction.
    auto pending = database->write<void>([lastId, checkpoint](SqliteConnection &db) {
        db.query("DELETE FROM ps_crud WHERE id <= ?", { lastId });
        const bool empty = db.query("SELECT 1 FROM ps_crud LIMIT 1").empty();
        // With the queue empty, the service's write checkpoint tells when it has our writes;
        // otherwise the upload loop asks for one once the queue drains.
        const qint64 target = checkpoint && empty ? *checkpoint : sync_sql::kMaxOpId;
        db.query("UPDATE ps_buckets SET target_op = ? WHERE name = '$local'", { target });
    });
    co_await pending;
}

// Operations of a program that scans one table in row order and turns each row into at most
// one result row on its own. Anything else (sorting, grouping, limits, DISTINCT, temporary
// tables, subqueries run once, IN lists) makes a watch re-run the whole query.
const std::set<std::string> &plainScanOpcodes()
{
    static const std::set<std::string> opcodes = { "Init",
        "Transaction",
        "TableLock",
        "Goto",
        "OpenRead",
        "Rewind",
        "Column",
        "Rowid",
        "Function",
        "PureFunc",
        "Cast",
        "Affinity",
        "Ne",
        "Eq",
        "Lt",
        "Le",
        "Gt",
        "Ge",
        "IsNull",
        "NotNull",
        "If",
        "IfNot",
        "IsTrue",
        "Not",
        "And",
        "Or",
        "BitAnd",
        "BitOr",
        "BitNot",
        "ShiftLeft",
        "ShiftRight",
        "Add",
        "Subtract",
        "Multiply",
        "Divide",
        "Remainder",
        "Concat",
        "Integer",
        "Int64",
        "Real",
        "String8",
        "String",
        "Null",
        "Variable",
        "Copy",
        "SCopy",
        "IntCopy",
        "Move",
        "ResultRow",
        "Next",
        "Halt",
        "CollSeq",
        "RealAffinity",
        "ZeroOrNull",
        "ColumnsUsed",
        "Noop" };
    return opcodes;
}

// What an equality lookup through an index adds: the seek to the first entry of the key, the
// end of the key's entries and the move of the table cursor to each entry's row.
const std::set<std::string> &indexSeekOpcodes()
{
    static const std::set<std::string> opcodes = { "SeekGE", "IdxGT", "DeferredSeek" };
    return opcodes;
}

// Where a table and its indexes start in the file, to tell what each OpenRead opens.
struct StoredObjects {
    qint64 table = 0;
    std::map<qint64, qint64> indexKeyColumns; // by root page
};

StoredObjects storedObjects(SqliteConnection &db, const std::string &table)
{
    StoredObjects objects;
    const SqlRows rows = db.query("SELECT type, name, rootpage FROM main.sqlite_master "
                                  "WHERE tbl_name = ? AND type IN ('table', 'index')",
        { table });
    for (const auto &row : rows) {
        if (!row.at("rootpage").is_number_integer())
            continue;
        const qint64 root = row.at("rootpage").get<qint64>();
        if (row.at("type") == "table") {
            objects.table = root;
            continue;
        }
        const SqlRows keys = db.query(
            "SELECT count(*) AS n FROM pragma_index_info(?, 'main')", { row.at("name") });
        objects.indexKeyColumns[root] = keys.at(0).at("n").get<qint64>();
    }
    return objects;
}

qint64 stepNumber(const SqliteConnection::ProgramStep &step)
{
    bool ok = false;
    const qint64 value = QString::fromStdString(step.p4).toLongLong(&ok);
    return ok ? value : -1;
}

// Rows come in row id order when the loop walks the table itself, or walks the entries of one
// key of an index: an index orders the rows of equal keys by row id. The key must then cover
// every column of the index; a leading part of it, or a range, orders by the other columns.
bool readsInRowOrder(const std::vector<SqliteConnection::ProgramStep> &steps,
    qint64 tableCursor,
    std::optional<qint64> indexCursor,
    qint64 indexKeyColumns)
{
    const SqliteConnection::ProgramStep *seek = nullptr;
    const SqliteConnection::ProgramStep *end = nullptr;
    const qint64 loopCursor = indexCursor.value_or(tableCursor);
    for (const auto &step : steps) {
        if (step.opcode == "Next" && step.p1 != loopCursor)
            return false;
        if (step.opcode == "Rewind" && (indexCursor || step.p1 != tableCursor))
            return false;
        if (!indexSeekOpcodes().contains(step.opcode))
            continue;
        if (!indexCursor || step.p1 != *indexCursor)
            return false;
        if (step.opcode == "DeferredSeek") {
            if (step.p3 != tableCursor)
                return false;
            continue;
        }
        const SqliteConnection::ProgramStep *&found = step.opcode == "SeekGE" ? seek : end;
        if (found)
            return false;
        found = &step;
    }
    if (!indexCursor)
        return true;
    // The same key registers start and end the walk: one key, compared in full.
    return seek && end && seek->p3 == end->p3 && stepNumber(*seek) == indexKeyColumns
        && stepNumber(*end) == indexKeyColumns;
}

const SyncTable *scannedTable(SqliteConnection &db,
    const SyncSchema &schema,
    const std::string &sql,
    const SqlParams &params,
    const std::set<std::string> &tables)
{
    // SQLite names both the view and its storage table; nothing else may be read.
    const SyncTable *scanned = nullptr;
    for (const auto &table : schema.tables) {
        if (tables.contains(sync_sql::storageTable(table)))
            scanned = &table;
    }
    if (!scanned)
        return nullptr;
    for (const auto &name : tables) {
        if (name != sync_sql::storageTable(*scanned) && name != scanned->name.toStdString())
            return nullptr;
    }
    // The rewrite puts a WITH clause in front, which only a plain SELECT takes.
    const QString text = QString::fromStdString(sql).trimmed();
    if (!text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return nullptr;
    const auto steps = db.program(sql, params);
    const StoredObjects stored = storedObjects(db, sync_sql::storageTable(*scanned));
    // SQLite's flag for an OpenRead whose root page is in a register, not in p2.
    constexpr qint64 kRootInRegister = 0x10;
    std::optional<qint64> tableCursor;
    std::optional<qint64> indexCursor;
    qint64 indexKeyColumns = 0;
    for (const auto &step : steps) {
        if (!plainScanOpcodes().contains(step.opcode) && !indexSeekOpcodes().contains(step.opcode))
            return nullptr;
        if (step.opcode != "OpenRead")
            continue;
        // Only main's objects, each opened once: a second cursor is a join.
        if (step.p3 != 0 || (step.p5 & kRootInRegister) != 0)
            return nullptr;
        const auto index = stored.indexKeyColumns.find(step.p2);
        if (step.p2 == stored.table && !tableCursor) {
            tableCursor = step.p1;
        } else if (index != stored.indexKeyColumns.end() && !indexCursor) {
            indexCursor = step.p1;
            indexKeyColumns = index->second;
        } else {
            return nullptr;
        }
    }
    if (!tableCursor || !readsInRowOrder(steps, *tableCursor, indexCursor, indexKeyColumns))
        return nullptr;
    return scanned;
}

// Takes the hidden row id column out of every row; absent when a row has none (the query
// does not select every column of the table).
std::optional<std::vector<qint64>> takeRowids(SqlRows &rows)
{
    std::vector<qint64> rowids;
    rowids.reserve(rows.size());
    bool complete = true;
    for (auto &row : rows) {
        auto &fields = row.get_ref<Json::object_t &>();
        auto found = fields.find(sync_sql::kRowidColumn);
        if (found == fields.end() || !found->second.is_number_integer()) {
            complete = false;
            continue;
        }
        rowids.push_back(found->second.get<qint64>());
        fields.erase(found);
    }
    if (!complete)
        return std::nullopt;
    return rowids;
}

void runWatch(SqliteConnection &db,
    SyncCommitLog &log,
    const SyncSchema &schema,
    const SqliteSyncDatabase::WatchRun &run,
    SqliteSyncDatabase::WatchResult &result)
{
    try {
        log.read(db, [&](qint64 snapshot) {
            result.snapshot = snapshot;
            if (run.scanned) {
                std::optional<std::vector<qint64>> changed;
                if (run.changedSince)
                    changed = log.changedRows(
                        sync_sql::storageTable(*run.scanned), *run.changedSince, snapshot);
                const std::string sql
                    = sync_sql::shadowingWith(*run.scanned, changed ? &*changed : nullptr)
                    + run.sql;
                result.rows = changed ? db.queryOnce(sql, run.params, result.tables)
                                      : db.query(sql, run.params, result.tables);
                result.shadowed = true;
                result.rowids = takeRowids(result.rows);
                result.reread = std::move(changed);
            } else {
                result.rows = db.query(run.sql, run.params, result.tables);
                if (run.checkShape)
                    result.scannable = scannedTable(db, schema, run.sql, run.params, result.tables);
            }
        });
    } catch (const std::exception &error) {
        result.error = QString::fromUtf8(error.what());
        result.rows.clear();
    }
}

} // namespace

SqliteSyncDatabase::SqliteSyncDatabase(
    QString path, SyncSchema schema, SqliteSyncOptions options, QObject *parent)
    : SyncDatabase(parent)
    , path_(std::move(path))
    , schema_(std::move(schema))
    , options_(options)
    , buckets_(std::make_unique<BucketStorage>(schema_))
    , columnsUpdates_(std::make_shared<SqliteColumnsUpdates>())
{
    checkpointTimer_.setSingleShot(true);
    checkpointTimer_.setInterval(options_.checkpointDelay);
    connect(&checkpointTimer_, &QTimer::timeout, this, &SqliteSyncDatabase::foldWriteAheadLog);
}

SqliteSyncDatabase::~SqliteSyncDatabase()
{
    stopLoops();
    // Joined before the QObject goes: no worker may post a resumption to a dead object. The
    // writer closes last, so that it folds the write-ahead log back into the file.
    if (readers_)
        readers_->stop();
    if (writer_)
        writer_->stop();
}

void SqliteSyncDatabase::ensureOpen() const
{
    if (closed_)
        throw SqlError("The database is closed");
    if (!initialized_ || !writer_ || !readers_)
        throw SqlError("The database is not initialized");
}

QCoro::Task<> SqliteSyncDatabase::initialize()
{
    if (closed_)
        throw SqlError("The database is closed");
    if (initialized_)
        co_return;
    sync_sql::validateSchema(schema_);
    QPointer<SqliteSyncDatabase> self(this);
    const QString path = path_;
    auto openError = std::make_shared<std::string>();
    if (!writer_) {
        writer_ = std::make_shared<SqlWorkerPool>(1, [path, openError, frames = walFrames_] {
            try {
                auto db = std::make_unique<SqliteConnection>(path, true);
                // Large pages keep a whole kit row on one page: a watched query then reads
                // each row in place instead of copying it out of a chain of overflow pages.
                // The page size only takes effect on a new file, before WAL is switched on.
                // No memory mapping (see the readers): the writer reads every row on open.
                // An 8 MB cache holds a large change (a tag on 500 kits dirties 5 MB of pages)
                // without spilling it early; a larger one only filled up with the rows of the
                // first sync (16 MB of 5,000 kits' pages, kept for good).
                db->exec("PRAGMA page_size=32768; PRAGMA journal_mode=WAL; "
                         "PRAGMA synchronous=NORMAL; PRAGMA mmap_size=0; "
                         "PRAGMA cache_size=-8192;");
                // Checkpoints run between writes (foldWriteAheadLog), not inside a commit.
                db->holdCheckpoints(frames);
                return db;
            } catch (const std::exception &error) {
                *openError = error.what();
                throw;
            }
        });
    }
    const SyncSchema schema = schema_;
    const std::string now = appClock().now().toUTC().toString(Qt::ISODateWithMs).toStdString();
    SqlWorkerCall<LoadedState> call(*writer_, this, [schema, openError, now](SqliteConnection &db) {
        return prepareFile(db, schema, now);
    });
    LoadedState loaded;
    try {
        loaded = co_await call;
    } catch (const SqlError &) {
        if (!openError->empty())
            throw SqlError(*openError);
        throw;
    }
    if (!self)
        co_return;
    readers_ = std::make_shared<SqlWorkerPool>(std::max(1, options_.readerCount), [path] {
        auto db = std::make_unique<SqliteConnection>(path, false);
        // Neither a mapped file nor a large page cache pays here. A reader's big read is a
        // whole table read once (the first delivery of a watch; later ones re-read only the
        // changed rows): mapped, its pages all stay resident besides the copies the caller
        // keeps (5,000 kits: 110 MB resident instead of 58 MB, read no faster), and a 16 MB
        // cache only adds its own pages (+14 MB, and slower for their page faults).
        db->exec("PRAGMA query_only=1; PRAGMA mmap_size=0; PRAGMA cache_size=-2048;");
        return db;
    });
    clientId_ = loaded.clientId;
    initialized_ = true;
    changeStatus([&](SyncStatus &status) {
        status.lastSyncedAt = loaded.lastSyncedAt;
        status.hasSynced = loaded.lastSyncedAt.has_value();
        status.setAsideRows = countSetAsideRows(loaded.setAsideRows);
    });
}

QCoro::Task<SqlRows> SqliteSyncDatabase::execute(QString sql, SqlParams params)
{
    // Made, then awaited: see SyncDatabase::writeTransaction.
    auto pending = write<SqlRows>([sql = sql.toStdString(), params = std::move(params)](
                                      SqliteConnection &db) { return db.query(sql, params); });
    co_return co_await pending;
}

QCoro::Task<SqlRows> SqliteSyncDatabase::getAll(QString sql, SqlParams params)
{
    // Made, then awaited: see SyncDatabase::writeTransaction.
    auto pending = read<SqlRows>([sql = sql.toStdString(), params = std::move(params)](
                                     SqliteConnection &db) { return db.query(sql, params); });
    co_return co_await pending;
}

QCoro::Task<SyncDatabase::RowsAtCommit> SqliteSyncDatabase::getAllAtCommit(
    QString sql, SqlParams params)
{
    // Made, then awaited: see SyncDatabase::writeTransaction.
    auto pending = read<RowsAtCommit>(
        [sql = sql.toStdString(), params = std::move(params), log = commitLog_](
            SqliteConnection &db) {
            RowsAtCommit result;
            log->read(db, [&](qint64 snapshot) {
                result.snapshot = snapshot;
                result.rows = db.query(sql, params);
            });
            return result;
        });
    co_return co_await pending;
}

QCoro::Task<SqlRow> SqliteSyncDatabase::get(QString sql, SqlParams params)
{
    SqlRows rows = co_await getAll(std::move(sql), std::move(params));
    if (rows.empty())
        throw SqlNoRowError("The query gave no row");
    co_return std::move(rows.front());
}

QCoro::Task<std::optional<SqlRow>> SqliteSyncDatabase::getOptional(QString sql, SqlParams params)
{
    SqlRows rows = co_await getAll(std::move(sql), std::move(params));
    if (rows.empty())
        co_return std::nullopt;
    co_return std::move(rows.front());
}

QCoro::Task<> SqliteSyncDatabase::runWriteTransaction(std::function<void(SqlTransaction &)> body)
{
    // Made, then awaited: see SyncDatabase::writeTransaction.
    // The schema never changes after construction, so the writer may read it.
    auto pending
        = write<void>([body = std::move(body), schema = &schema_, updates = columnsUpdates_](
                          SqliteConnection &db) {
              ConnectionTransaction transaction(db, *schema, *updates);
              body(transaction);
          });
    co_await pending;
}

std::unique_ptr<SqlWatch> SqliteSyncDatabase::watch(const QString &sql, const SqlParams &params)
{
    auto watch = std::make_unique<SqliteSyncWatch>(this, sql.toStdString(), params);
    watches_.emplace_back(watch.get());
    watch->start();
    return watch;
}

void SqliteSyncDatabase::forgetWatch(SqliteSyncWatch *watch)
{
    std::erase_if(
        watches_, [watch](const QPointer<SqliteSyncWatch> &w) { return !w || w == watch; });
}

std::unique_ptr<StoredRowsWatch> SqliteSyncDatabase::watchStoredRows(const QString &table)
{
    const auto found = std::find_if(schema_.tables.begin(),
        schema_.tables.end(),
        [&table](const SyncTable &candidate) { return candidate.name == table; });
    if (found == schema_.tables.end())
        throw SqlError("The schema has no table " + table.toStdString());
    auto watch = std::make_unique<SqliteStoredRowsWatch>(this, *found);
    storedRowsWatches_.emplace_back(watch.get());
    watch->start();
    return watch;
}

void SqliteSyncDatabase::forgetWatch(SqliteStoredRowsWatch *watch)
{
    std::erase_if(storedRowsWatches_,
        [watch](const QPointer<SqliteStoredRowsWatch> &w) { return !w || w == watch; });
}

void SqliteSyncDatabase::runWatchQuery(WatchRun run, std::function<void(WatchResult)> done)
{
    readForWatch<WatchResult>(
        [this, run = std::move(run), log = commitLog_](SqliteConnection *db) {
            WatchResult result;
            if (!db)
                result.error = QStringLiteral("The database is closed");
            else
                runWatch(*db, *log, schema_, run, result);
            return result;
        },
        std::move(done));
}

void SqliteSyncDatabase::afterCommit(const std::set<std::string> &changed, bool queuedUpload)
{
    if (walFrames_->load(std::memory_order_relaxed) >= options_.checkpointFrames)
        foldWriteAheadLog();
    else
        checkpointTimer_.start();
    if (!changed.empty()) {
        std::set<std::string> names;
        for (const auto &table : changed)
            names.insert(sync_sql::watchedName(table));
        // Copies: a watch may forget itself meanwhile.
        const auto watches = watches_;
        for (const auto &watch : watches) {
            if (watch)
                watch->tablesChanged(names);
        }
        const auto storedRowsWatches = storedRowsWatches_;
        for (const auto &watch : storedRowsWatches) {
            if (watch)
                watch->tablesChanged(names);
        }
    }
    if (queuedUpload && upload_)
        upload_->trigger();
}

void SqliteSyncDatabase::foldWriteAheadLog()
{
    checkpointTimer_.stop();
    if (closed_ || !writer_ || checkpointQueued_->exchange(true))
        return;
    // A checkpoint changes no data: committed writes are safe in the log either way, and
    // closing the writer folds the rest.
    writer_->post([queued = checkpointQueued_](SqliteConnection *db) {
        queued->store(false);
        if (!db)
            return;
        try {
            db->checkpoint();
        } catch (const SqlError &error) {
            logger().w(std::string("The write-ahead log was not folded: ") + error.what());
        }
    });
}

QCoro::Task<qint64> SqliteSyncDatabase::uploadQueueCount()
{
    QString sql = QStringLiteral("SELECT count(*) AS n FROM ps_crud");
    const SqlRow row = co_await get(std::move(sql));
    co_return row.at("n").get<qint64>();
}

QCoro::Task<std::optional<CrudBatch>> SqliteSyncDatabase::getCrudBatch(int limit)
{
    const int size = std::max(1, limit);
    // Made, then awaited: see SyncDatabase::writeTransaction.
    auto pending = read<SqlRows>([size](SqliteConnection &db) {
        return db.query("SELECT id, tx_id, data FROM ps_crud ORDER BY id LIMIT ?", { size + 1 });
    });
    const SqlRows rows = co_await pending;
    if (rows.empty())
        co_return std::nullopt;
    CrudBatch batch;
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(size); ++i)
        batch.crud.push_back(crudEntryFrom(rows[i]));
    batch.haveMore = rows.size() > static_cast<size_t>(size);
    const qint64 lastId = batch.crud.back().clientId;
    batch.complete
        = [self = QPointer<SqliteSyncDatabase>(this), lastId](std::optional<QString> checkpoint) {
              return completeBatch(self, lastId, std::move(checkpoint));
          };
    co_return batch;
}

QCoro::Task<> SqliteSyncDatabase::connectSync(std::shared_ptr<SyncBackendConnector> connector)
{
    ensureOpen();
    co_await disconnectSync();
    if (closed_)
        throw SqlError("The database is closed");
    connector_ = std::move(connector);
    auto credentials = std::make_shared<SyncCredentialsCache>(connector_);
    stream_ = std::make_unique<SyncStreamClient>(this, credentials);
    upload_ = std::make_unique<SyncUploadLoop>(this, connector_, credentials);
    stream_->start();
    upload_->trigger();
}

void SqliteSyncDatabase::stopLoops()
{
    if (stream_)
        stream_->stop();
    stream_.reset();
    if (upload_)
        upload_->stop();
    upload_.reset();
}

QCoro::Task<> SqliteSyncDatabase::disconnectSync()
{
    stopLoops();
    connector_.reset();
    changeStatus([](SyncStatus &status) {
        status.connected = false;
        status.connecting = false;
        status.downloading = false;
        status.uploading = false;
    });
    co_return;
}

QCoro::Task<> SqliteSyncDatabase::close()
{
    if (closed_)
        co_return;
    co_await disconnectSync();
    closed_ = true;
    checkpointTimer_.stop();
    for (const auto &watch : storedRowsWatches_) {
        if (watch)
            watch->stopReading();
    }
    QPointer<SqliteSyncDatabase> self(this);
    auto writer = writer_;
    auto readers = readers_;
    // Joining waits for the queued statements; off the UI thread, since a long read may run.
    // Made, then awaited: see SyncDatabase::writeTransaction.
    // The writer closes last, so that it folds the write-ahead log back into the file.
    auto pending = QtConcurrent::run([writer, readers] {
        if (readers)
            readers->stop();
        if (writer)
            writer->stop();
    });
    co_await pending;
    if (self)
        Q_EMIT statusChanged(status_); // wakes waitForFirstSync, which then fails
}

QCoro::Task<> SqliteSyncDatabase::disconnectAndClear()
{
    ensureOpen();
    co_await disconnectSync();
    const BucketStorage &storage = *buckets_;
    // Made, then awaited: see SyncDatabase::writeTransaction.
    auto pending = write<void>([&storage](SqliteConnection &db) { storage.clearAll(db); });
    co_await pending;
    // The rows the application left out went with the tables; it tells its new counts.
    unreadableRows_.clear();
    changeStatus([this](SyncStatus &status) {
        status.hasSynced = false;
        status.lastSyncedAt.reset();
        status.downloadError.reset();
        status.uploadError.reset();
        status.setAsideRows = countSetAsideRows(0);
    });
}

QCoro::Task<> SqliteSyncDatabase::waitForFirstSync()
{
    ensureOpen();
    QPointer<SqliteSyncDatabase> self(this);
    while (!status_.hasSynced.value_or(false)) {
        co_await qCoro(static_cast<SyncDatabase *>(this), &SyncDatabase::statusChanged);
        if (!self || closed_)
            throw SqlError("The database is closed");
    }
}

void SqliteSyncDatabase::changeStatus(const std::function<void(SyncStatus &)> &change)
{
    SyncStatus next = status_;
    change(next);
    if (next == status_)
        return;
    status_ = std::move(next);
    Q_EMIT statusChanged(status_);
}

qint64 SqliteSyncDatabase::countSetAsideRows(qint64 storedAside)
{
    storedAsideRows_ = storedAside;
    qint64 total = storedAside;
    for (const qint64 count : std::as_const(unreadableRows_))
        total += count;
    return total;
}

void SqliteSyncDatabase::setUnreadableRows(const QString &table, qint64 count)
{
    if (count > 0)
        unreadableRows_.insert(table, count);
    else
        unreadableRows_.remove(table);
    changeStatus(
        [this](SyncStatus &status) { status.setAsideRows = countSetAsideRows(storedAsideRows_); });
}

void SqliteSyncDatabase::reportRefusedUpload(const RefusedUpload &refused)
{
    changeStatus([&refused](SyncStatus &status) {
        ++status.refusedUploadCount;
        status.refusedUploads.push_back(refused);
        if (status.refusedUploads.size() > SyncStatus::kRefusedUploadsKept)
            status.refusedUploads.erase(status.refusedUploads.begin());
    });
}

QNetworkAccessManager *SqliteSyncDatabase::network()
{
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    return network_;
}

void SqliteSyncDatabase::uploadQueueDrained()
{
    if (stream_)
        stream_->uploadQueueDrained();
}

void SqliteSyncDatabase::nudgeUpload()
{
    if (upload_)
        upload_->trigger();
}

std::shared_ptr<SyncDatabase> openSqliteSyncDatabase(const QString &path, SyncSchema schema)
{
    return openSqliteSyncDatabase(path, std::move(schema), SqliteSyncOptions {});
}

std::shared_ptr<SyncDatabase> openSqliteSyncDatabase(
    const QString &path, SyncSchema schema, SqliteSyncOptions options)
{
    return std::make_shared<SqliteSyncDatabase>(path, std::move(schema), options);
}

bool isValidSyncUserId(const QString &uid)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,128}")));
    return pattern.match(uid).hasMatch();
}

} // namespace mosalo
