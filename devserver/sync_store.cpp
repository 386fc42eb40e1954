/*
 * Persists per-account rows, an append-style op log and client write checkpoints through SQLite's
 * C API. An upload enters at apply(), which opens a Transaction, hands each write to
 * Impl::applyOne() with the next op id, stores the new last op id and emits accountChanged() once
 * the commit has succeeded. Readers such as bucketState() and ops() run plain selects, so what
 * they return follows from what apply() committed. The op id ties it together: it is counted per
 * account, stamped on log entries and copied into write checkpoints. When the database did not
 * open, the handle stays null and the public calls return false, empty or absent results.
 */
#include "sync_store.h"

#include "list_column_merge.h"
#include "utils/json.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QtDebug>

#include <initializer_list>
#include <string_view>
#include <variant>

namespace mosalo::devserver {

namespace {

// Table and column names below are stored data: changing them breaks existing sync.db files.
const char *const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS sync_accounts (
    user_id TEXT PRIMARY KEY NOT NULL,
    last_op_id INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_rows (
    user_id TEXT NOT NULL,
    table_name TEXT NOT NULL,
    row_id TEXT NOT NULL,
    data TEXT NOT NULL,
    PRIMARY KEY (user_id, table_name, row_id)
);
CREATE TABLE IF NOT EXISTS sync_oplog (
    user_id TEXT NOT NULL,
    op_id INTEGER NOT NULL,
    op TEXT NOT NULL,
    table_name TEXT NOT NULL,
    row_id TEXT NOT NULL,
    data TEXT,
    checksum INTEGER NOT NULL,
    PRIMARY KEY (user_id, op_id)
);
CREATE TABLE IF NOT EXISTS sync_write_checkpoints (
    user_id TEXT NOT NULL,
    client_id TEXT NOT NULL,
    op_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, client_id)
);
)sql";

// These words are stored in sync_oplog, hashed into the checksums and compared again in ops().
// With another remove word, removes already in a log would read back as puts.
const QByteArray kPutOp = QByteArrayLiteral("PUT");
const QByteArray kRemoveOp = QByteArrayLiteral("REMOVE");

using Binding = std::variant<qint64, QString, QByteArray, std::monostate>;

// A prepared statement with its values bound; finalised when it goes out of scope.
class Statement {
public:
    // A failed prepare leaves stmt_ null and binds nothing. The object can still be used: next()
    // and run() then both return false.
    Statement(sqlite3 *db, const char *sql, std::initializer_list<Binding> bindings)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            qWarning("The sync store could not prepare a statement: %s", sqlite3_errmsg(db));
            return;
        }
        // SQLite counts parameters from 1, while the result columns read below count from 0.
        int index = 1;
        for (const Binding &binding : bindings)
            bind(index++, binding);
    }
    // Finalising a null statement does nothing, so a failed prepare needs no check here.
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would hold the same handle and finalise it a second time.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // True while a row is ready to be read.
    bool next()
    {
        // lastResult_ stays SQLITE_OK here, which run() does not take for success.
        if (!stmt_)
            return false;
        lastResult_ = sqlite3_step(stmt_);
        // False covers both the end of the rows and an error; lastResult_ keeps the difference for
        // run().
        return lastResult_ == SQLITE_ROW;
    }
    // Runs a statement that returns no rows.
    bool run()
    {
        next();
        return lastResult_ == SQLITE_DONE;
    }
    // The column readers are valid only after next() has returned true, and until it is called
    // again.
    [[nodiscard]] qint64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    [[nodiscard]] bool isNull(int column) const
    {
        return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
    }
    [[nodiscard]] QByteArray bytes(int column) const
    {
        // The pointer belongs to SQLite and lasts only until the next step or finalise, so the
        // bytes are copied. The length is asked for after the pointer, so that it describes the
        // form just fetched.
        const auto *text = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
        return QByteArray(text, sqlite3_column_bytes(stmt_, column));
    }
    [[nodiscard]] QString text(int column) const { return QString::fromUtf8(bytes(column)); }

private:
    // Maps the variant to a SQLite type. NULL has its own alternative, std::monostate, so an empty
    // text and an absent value are different bindings.
    void bind(int index, const Binding &binding)
    {
        if (const auto *number = std::get_if<qint64>(&binding)) {
            sqlite3_bind_int64(stmt_, index, *number);
        } else if (const auto *text = std::get_if<QString>(&binding)) {
            const QByteArray utf8 = text->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text at once; utf8 is gone at the end of this
            // branch, before the statement is stepped.
            sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (const auto *bytes = std::get_if<QByteArray>(&binding)) {
            // Bound as text rather than as a blob, so that the stored JSON is a TEXT value for the
            // JSON functions in textColumn().
            sqlite3_bind_text(
                stmt_, index, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(stmt_, index);
        }
    }

    sqlite3_stmt *stmt_ = nullptr;
    int lastResult_ = SQLITE_OK;
};

// Rolls the write back unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(sqlite3 *db)
        : db_(db)
    {
        // IMMEDIATE takes the write lock at the start. The last op id that apply() reads next
        // therefore cannot be moved by another connection before the new ops are written.
        begun_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction()
    {
        // A failed COMMIT can leave the transaction open; committed_ is then still false, so it is
        // rolled back here too.
        if (begun_ && !committed_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Two copies would each try to end the same transaction.
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    [[nodiscard]] bool isBegun() const { return begun_; }
    bool commit()
    {
        // Without a successful BEGIN no COMMIT is sent, and the result is false.
        committed_ = begun_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return committed_;
    }

private:
    sqlite3 *db_ = nullptr;
    bool begun_ = false;
    bool committed_ = false;
};

// The client only adds these numbers up, so any stable hash of the op will do.
quint32 opChecksum(const QString &uid,
    qint64 opId,
    const QByteArray &op,
    const SyncWrite &write,
    const QByteArray &data)
{
    // Hashes the parts in a fixed order and keeps the first four digest bytes, highest first: 01
    // 02 03 04 gives 0x01020304. The result is stored with the op, so changing the recipe affects
    // new ops only.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &part : { uid.toUtf8(),
             QByteArray::number(opId),
             op,
             write.table.toUtf8(),
             write.rowId.toUtf8(),
             data }) {
        hash.addData(part);
        // A zero byte ends each part, so that "ab" + "c" and "a" + "bc" hash differently. The
        // explicit length is needed because the view would otherwise stop at the zero.
        hash.addData(QByteArrayView("\0", 1));
    }
    const QByteArray digest = hash.result();
    return (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16)
        | (quint32(quint8(digest[2])) << 8) | quint32(quint8(digest[3]));
}

// The row as stored: the id lives beside the data, and an absent column reads as NULL anyway,
// so neither the id nor null values are kept in it.
Json rowColumns(const QByteArray &text)
{
    // Text that does not parse, or is not an object, gives an empty row. For example,
    // {"id":"r1","n":1,"t":null} becomes {"n":1}.
    Json parsed = parseJsonOrDiscarded(text);
    Json row = Json::object();
    if (!parsed.is_object())
        return row;
    for (auto &[column, value] : parsed.items()) {
        if (column != "id" && !value.is_null())
            row[column] = std::move(value);
    }
    return row;
}

// Applies a patch's columns over the row of `table`: a null value clears the column, and a list
// column with its previous value in `oldText` is merged entry by entry.
void mergeColumns(
    Json &row, const QString &table, const QByteArray &patchText, const QByteArray &oldText)
{
    // A patch that is not a JSON object leaves the row untouched; applyOne() still logs the row as
    // a new op.
    const Json patch = parseJsonOrDiscarded(patchText);
    if (!patch.is_object())
        return;
    // Without previous values no column is found in `old`, so each patched value simply replaces
    // the current one.
    const Json old = oldText.isEmpty() ? Json::object() : parseJsonOrDiscarded(oldText);
    const std::string tableName = table.toStdString();
    for (const auto &[column, patched] : patch.items()) {
        if (column == "id")
            continue;
        Json value = patched;
        if (old.is_object()) {
            // Merging needs the previous value of this very column. A current value that is
            // missing from the row goes in as null.
            if (const auto previous = old.find(column); previous != old.end()) {
                const auto current = row.find(column);
                value = mergedColumn(tableName,
                    column,
                    current == row.end() ? Json(nullptr) : *current,
                    *previous,
                    patched);
            }
        }
        // The merged value is tested, not the patched one, so the row never gains a null. Without
        // previous values, {"a":null,"b":2} over {"a":1,"c":3} gives {"b":2,"c":3}.
        if (value.is_null())
            row.erase(column);
        else
            row[column] = std::move(value);
    }
}

QByteArray jsonText(const Json &json)
{
    return QByteArray::fromStdString(json.dump());
}

} // namespace

// Holds the connection and the steps that run inside a caller's transaction. `db` is null after a
// failed open, so the public methods test it before they come here.
struct SyncStore::Impl {
    sqlite3 *db = nullptr;

    // An account without a record counts as being at 0, so its first op gets id 1.
    [[nodiscard]] qint64 lastOpId(const QString &uid) const
    {
        Statement select(db, "SELECT last_op_id FROM sync_accounts WHERE user_id = ?", { uid });
        return select.next() ? select.integer(0) : 0;
    }

    // Applies one write as op `opId`; false when it changed nothing, absent when SQLite failed.
    std::optional<bool> applyOne(const QString &uid, qint64 opId, const SyncWrite &write)
    {
        Statement select(db,
            "SELECT data FROM sync_rows WHERE user_id = ? AND table_name = ? "
            "AND row_id = ?",
            { uid, write.table, write.rowId });
        std::optional<QByteArray> current;
        if (select.next())
            current = select.bytes(0);
        // Returning false leaves the op id unused, so the next write that changes something takes
        // it and the account's ids have no gaps.
        if (!current && write.kind != SyncWrite::Kind::put)
            return false;

        const bool isRemove = write.kind == SyncWrite::Kind::remove;
        QByteArray data;
        if (write.kind == SyncWrite::Kind::put) {
            data = jsonText(rowColumns(write.data));
        } else if (write.kind == SyncWrite::Kind::patch) {
            // `current` is set here: a patch without a row has already returned above.
            Json row = rowColumns(*current);
            mergeColumns(row, write.table, write.data, write.old);
            data = jsonText(row);
        }
        // A patch is logged as a put of the whole merged row, so a reader of the log never has to
        // merge.
        const QByteArray &op = isRemove ? kRemoveOp : kPutOp;
        // Computed from the exact text that is stored below; for a remove that text is empty.
        const quint32 checksum = opChecksum(uid, opId, op, write, data);

        // A plain INSERT on purpose of the key (user_id, op_id): an op id used twice fails and
        // undoes the upload instead of overwriting history.
        Statement insertOp(db,
            "INSERT INTO sync_oplog (user_id, op_id, op, table_name, row_id, data, "
            "checksum) VALUES (?, ?, ?, ?, ?, ?, ?)",
            { uid,
                opId,
                op,
                write.table,
                write.rowId,
                isRemove ? Binding(std::monostate()) : Binding(data),
                qint64(checksum) });
        if (!insertOp.run())
            return std::nullopt;
        // Only the current row goes; its earlier ops stay in the log, followed by the remove.
        if (isRemove) {
            Statement remove(db,
                "DELETE FROM sync_rows WHERE user_id = ? AND table_name = ? "
                "AND row_id = ?",
                { uid, write.table, write.rowId });
            return remove.run() ? std::optional(true) : std::nullopt;
        }
        // Replaces the whole row, so columns a put leaves out are gone afterwards.
        Statement upsert(db,
            "INSERT OR REPLACE INTO sync_rows (user_id, table_name, row_id, data) "
            "VALUES (?, ?, ?, ?)",
            { uid, write.table, write.rowId, data });
        return upsert.run() ? std::optional(true) : std::nullopt;
    }
};

SyncStore::SyncStore(const QString &folder, QObject *parent)
    : QObject(parent)
    , d_(std::make_unique<Impl>())
{
    const QString path = QDir(folder).filePath(QStringLiteral("sync.db"));
    // The steps run in this order and stop at the first failure. The schema uses IF NOT EXISTS, so
    // running it on an existing file keeps its data.
    if (sqlite3_open_v2(
            path.toUtf8().constData(), &d_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK
        || sqlite3_exec(d_->db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(d_->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        qWarning("The sync store could not open %s: %s",
            qPrintable(path),
            d_->db ? sqlite3_errmsg(d_->db) : "out of memory");
        // SQLite usually hands out a handle even when opening fails, so it must be closed, and
        // only after its message has been read. Closing null does nothing.
        sqlite3_close(d_->db);
        d_->db = nullptr;
    }
}

SyncStore::~SyncStore()
{
    // sqlite3_close() refuses while statements are unfinalised; Statement objects here are locals
    // of single calls, so none is left.
    sqlite3_close(d_->db);
}

bool SyncStore::apply(const QString &uid, const std::vector<SyncWrite> &writes)
{
    if (!d_->db)
        return false;
    Transaction transaction(d_->db);
    if (!transaction.isBegun())
        return false;
    // Ids are handed out from here. With the account at 7, a put, a patch of a missing row and a
    // remove of an existing one use 8, none and 9, and 9 is stored.
    const qint64 before = d_->lastOpId(uid);
    qint64 lastOpId = before;
    for (const SyncWrite &write : writes) {
        const std::optional<bool> changed = d_->applyOne(uid, lastOpId + 1, write);
        // Leaving here destroys the transaction, which also undoes the earlier writes of this
        // upload.
        if (!changed)
            return false;
        if (*changed)
            ++lastOpId;
    }
    // Nothing was written, so the rollback loses nothing. No signal goes out, and the upload still
    // counts as successful.
    if (lastOpId == before)
        return true;
    Statement account(d_->db,
        "INSERT OR REPLACE INTO sync_accounts (user_id, last_op_id) VALUES (?, ?)",
        { uid, lastOpId });
    if (!account.run() || !transaction.commit())
        return false;
    // Emitted only after the commit, so a directly connected slot that reads the store finds the
    // new ops.
    Q_EMIT accountChanged(uid);
    return true;
}

SyncBucketState SyncStore::bucketState(const QString &uid) const
{
    SyncBucketState state;
    if (!d_->db)
        return state;
    state.lastOpId = d_->lastOpId(uid);
    // Each checksum is below 2^32, so the 64-bit sum cannot overflow before 2^31 ops.
    Statement sum(d_->db,
        "SELECT COALESCE(SUM(checksum), 0), COUNT(*) FROM sync_oplog WHERE user_id = ?",
        { uid });
    if (sum.next()) {
        // Keeps the low 32 bits, which is the wrapping sum: 0xFFFFFFFF + 2 = 0x100000001 becomes
        // 1.
        state.checksum = quint32(quint64(sum.integer(0)));
        state.count = sum.integer(1);
    }
    return state;
}

std::vector<SyncOp> SyncStore::ops(const QString &uid, qint64 after, qint64 upTo, int limit) const
{
    std::vector<SyncOp> result;
    if (!d_->db)
        return result;
    // Ordered by op id and cut at `limit`, so a caller gets the next page by passing the last
    // returned id as `after`.
    Statement select(d_->db,
        "SELECT op_id, op, table_name, row_id, data, checksum FROM sync_oplog "
        "WHERE user_id = ? AND op_id > ? AND op_id <= ? ORDER BY op_id LIMIT ?",
        { uid, after, upTo, qint64(limit) });
    while (select.next()) {
        SyncOp op;
        op.opId = select.integer(0);
        op.isRemove = select.bytes(1) == kRemoveOp;
        op.table = select.text(2);
        op.rowId = select.text(3);
        // Removes store NULL, which leaves op.data empty.
        if (!select.isNull(4))
            op.data = select.bytes(4);
        op.checksum = quint32(select.integer(5));
        result.push_back(std::move(op));
    }
    return result;
}

std::optional<QByteArray> SyncStore::row(
    const QString &uid, const QString &table, const QString &rowId) const
{
    if (!d_->db)
        return std::nullopt;
    Statement select(d_->db,
        "SELECT data FROM sync_rows WHERE user_id = ? AND table_name = ? AND row_id = ?",
        { uid, table, rowId });
    // Absent means that there is no such row; a row without columns comes back as "{}".
    if (!select.next())
        return std::nullopt;
    return select.bytes(0);
}

std::vector<std::pair<QString, std::optional<QString>>> SyncStore::textColumn(
    const QString &uid, const QString &table, const QString &column) const
{
    std::vector<std::pair<QString, std::optional<QString>>> values;
    if (!d_->db)
        return values;
    // The path is bound, never spliced into the statement. Rows are checked JSON when they are
    // written; json_valid keeps one damaged row from failing the whole read.
    Statement select(d_->db,
        "SELECT row_id, CASE WHEN json_valid(data) THEN CASE WHEN json_type(data, ?) = 'text' "
        "THEN json_extract(data, ?) END END FROM sync_rows WHERE user_id = ? AND table_name = ? "
        "ORDER BY row_id",
        { QStringLiteral("$.") + column, QStringLiteral("$.") + column, uid, table });
    while (select.next()) {
        values.emplace_back(select.text(0),
            select.isNull(1) ? std::nullopt : std::optional<QString>(select.text(1)));
    }
    return values;
}

bool SyncStore::deleteAccount(const QString &uid)
{
    if (!d_->db)
        return false;
    Transaction transaction(d_->db);
    if (!transaction.isBegun())
        return false;
    for (const char *sql : { "DELETE FROM sync_rows WHERE user_id = ?",
             "DELETE FROM sync_oplog WHERE user_id = ?",
             "DELETE FROM sync_write_checkpoints WHERE user_id = ?",
             "DELETE FROM sync_accounts WHERE user_id = ?" }) {
        // Finalised at the end of each pass, before the commit. A delete that matches no rows
        // still succeeds, so an unknown account gives true.
        Statement remove(d_->db, sql, { uid });
        if (!remove.run())
            return false;
    }
    // With its sync_accounts record gone, the same user id would start again at op 1.
    return transaction.commit();
}

std::optional<qint64> SyncStore::recordWriteCheckpoint(const QString &uid, const QString &clientId)
{
    if (!d_->db)
        return std::nullopt;
    // Writes applied before this call have op ids at or below this one, so a client that has
    // received ops up to it has seen its own uploads.
    const qint64 opId = d_->lastOpId(uid);
    Statement upsert(d_->db,
        "INSERT OR REPLACE INTO sync_write_checkpoints (user_id, client_id, op_id) "
        "VALUES (?, ?, ?)",
        { uid, clientId, opId });
    if (!upsert.run())
        return std::nullopt;
    // Emitted even when the op id equals the one recorded before.
    Q_EMIT writeCheckpointRecorded(uid, clientId);
    return opId;
}

std::optional<qint64> SyncStore::writeCheckpoint(const QString &uid, const QString &clientId) const
{
    if (!d_->db)
        return std::nullopt;
    Statement select(d_->db,
        "SELECT op_id FROM sync_write_checkpoints WHERE user_id = ? AND client_id = ?",
        { uid, clientId });
    // Also absent when this client has never recorded a checkpoint.
    if (!select.next())
        return std::nullopt;
    return select.integer(0);
}

} // namespace mosalo::devserver
