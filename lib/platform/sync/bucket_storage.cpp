/*
 * Keeps downloaded ops in SQLite as a log per bucket and turns them into table rows. saveData()
 * takes ops in and keeps two running checksums per bucket, failedBuckets() compares their sum with
 * a checkpoint, markComplete() moves the positions on, and publish() writes the newest version of
 * each touched row once canPublish() allows it. Ops that leave the log put their rows into
 * ps_updated_rows, which is how publish() still finds them. Data that fails the storage check goes
 * to ps_set_aside_rows, both at publish and in the two passes that run on open.
 */
#include "platform/sync/bucket_storage.h"

#include "platform/sync/sqlite_connection.h"
#include "platform/sync/sync_schema_sql.h"
#include "utils/logger.h"

#include <algorithm>

namespace mosalo {

namespace {

using sync_protocol::BucketData;
using sync_protocol::Checkpoint;

// Keeps the low 32 bits of a stored number, so checksums add and subtract modulo 2^32: a stored -1
// reads as 4294967295. Null or text reads as 0.
std::uint32_t u32(const Json &value)
{
    return value.is_number() ? static_cast<std::uint32_t>(value.get<std::int64_t>()) : 0;
}

// Queues a row for the next publish when the op that would lead there is no longer in the log. A
// row that is both marked and named by a new op still comes up once, because publish() joins the
// two sources with UNION.
void markRow(SqliteConnection &db, const std::string &type, const std::string &id)
{
    db.query("INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) VALUES (?, ?)", { type, id });
}

// Stored rows read in slices, so that a large table is never held in memory at once.
constexpr qint64 kRowsPerSlice = 256;

// Collects the rows one pass sets aside for the first time, for one log line per pass.
class SetAsideReport {
public:
    void add(const std::string &type, const Json &id, const std::string &reason)
    {
        // Only the first row's text is built; later rows just raise the count, so a pass with
        // thousands of bad rows still costs one excerpt and one log line.
        if (count_++ == 0) {
            first_ = "row " + jsonExcerpt(id, 80) + " of " + jsonExcerpt(Json(type), 80) + ": "
                + reason;
        }
    }
    void log(const char *what) const
    {
        if (count_ == 0)
            return;
        logger().w(std::string("Set aside ") + what + ": " + std::to_string(count_)
            + "; the first is " + first_);
    }

private:
    qint64 count_ = 0;
    std::string first_;
};

// Takes the row out of wherever it is stored: its table, or ps_untyped when its type has none.
void removeStored(
    SqliteConnection &db, const std::string *storage, const std::string &type, const Json &id)
{
    // SQL cannot bind a table name as a parameter, so it is put into the text in quotes. It comes
    // from the schema's map and not from the row's own type.
    if (storage)
        db.query("DELETE FROM \"" + *storage + "\" WHERE id = ?", { id });
    else
        db.query("DELETE FROM ps_untyped WHERE type = ? AND id = ?", { type, id });
}

void clearSetAside(SqliteConnection &db, const std::string &type, const Json &id)
{
    db.query("DELETE FROM ps_set_aside_rows WHERE row_type = ? AND row_id = ?", { type, id });
}

// Keeps the row in the set-aside table; false when this very data was set aside before.
bool setAside(SqliteConnection &db,
    const std::string &type,
    const Json &id,
    const Json &data,
    const std::string &reason,
    const std::string &now)
{
    // When the same data is already there, its first reason and time stay and the caller reports
    // nothing, so a row that keeps arriving unchanged is not logged at each publish.
    const SqlRows known = db.query(
        "SELECT data FROM ps_set_aside_rows WHERE row_type = ? AND row_id = ?", { type, id });
    if (!known.empty() && known[0].at("data") == data)
        return false;
    db.query("REPLACE INTO ps_set_aside_rows(row_type, row_id, data, reason, set_aside_at) "
             "VALUES (?, ?, ?, ?, ?)",
        { type, id, data, reason, now });
    return true;
}

// Stores the row in its table (ps_untyped when `storage` is null), or sets it aside when it
// breaks the rule or SQLite refuses it (an index over the view's columns reads every stored
// row). `anySetAside` says whether an earlier version may be set aside, to be cleared.
void storeRow(SqliteConnection &db,
    const std::string *storage,
    const std::string &type,
    const Json &id,
    const std::string &data,
    const std::string &now,
    bool anySetAside,
    SetAsideReport &report)
{
    std::optional<std::string> fault = BucketStorage::storageFault(data);
    if (!fault) {
        try {
            if (storage) {
                db.query("REPLACE INTO \"" + *storage + "\"(id, data) VALUES (?, ?)", { id, data });
            } else {
                db.query(
                    "REPLACE INTO ps_untyped(type, id, data) VALUES (?, ?, ?)", { type, id, data });
            }
        } catch (const SqlError &error) {
            // SQLite undoes a failed statement on its own and the transaction goes on; when the
            // transaction itself is gone, the whole publish has failed.
            if (!db.inTransaction())
                throw;
            fault = std::string("SQLite refused it: ") + error.what();
        }
    }
    if (!fault) {
        if (anySetAside)
            clearSetAside(db, type, id);
        return;
    }
    // The table never holds a version older than the one set aside.
    removeStored(db, storage, type, id);
    if (setAside(db, type, id, Json(data), *fault, now))
        report.add(type, id, *fault);
}

bool tableExists(SqliteConnection &db, const std::string &name)
{
    return !db.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", { name })
                .empty();
}

// The ps_kv key that records that a file's stored rows were checked by the current rule;
// raising its value checks every file again.
constexpr const char *kRowsCheckedKey = "stored_rows_checked";
constexpr const char *kRowsCheckedVersion = "1";

} // namespace

BucketStorage::BucketStorage(const SyncSchema &schema)
{
    for (const auto &table : schema.tables) {
        allStorage_.push_back(sync_sql::storageTable(table));
        // A local-only table is left out here, so a downloaded row that carries its name as type
        // goes to ps_untyped and does not touch local data. clearAll() still empties that table
        // through allStorage_.
        if (!table.localOnly)
            storage_.emplace(table.name.toStdString(), sync_sql::storageTable(table));
    }
}

std::vector<BucketStorage::BucketState> BucketStorage::bucketStates(SqliteConnection &db)
{
    std::vector<BucketState> states;
    // The '$local' bucket holds write checkpoint positions, not downloaded ops, so it is neither
    // offered to the stream nor reported by bucketsNotIn() as absent from a checkpoint.
    for (const auto &row : db.query("SELECT name, last_op FROM ps_buckets WHERE pending_delete = 0 "
                                    "AND name != '$local' ORDER BY id")) {
        states.push_back({ row.at("name").get<std::string>(), row.at("last_op").get<qint64>() });
    }
    return states;
}

// Applies the ops in the order given, on checksums held in variables and written back at the end.
// For one key, a PUT with checksum 10 gives op 10 and add 0; a second PUT with 7 gives op 7 and
// add 10; a REMOVE with 5 gives op 0 and add 22. The total goes 10, 17, 22, growing by each op's
// checksum although the log now holds none of them.
void BucketStorage::saveData(SqliteConnection &db, const BucketData &data)
{
    db.query("INSERT OR IGNORE INTO ps_buckets(name) VALUES (?)", { data.bucket });
    const Json bucket = db.query("SELECT id, add_checksum, op_checksum, last_op, last_applied_op "
                                 "FROM ps_buckets WHERE name = ?",
                              { data.bucket })
                            .at(0);
    const qint64 bucketId = bucket.at("id").get<qint64>();
    std::uint32_t addChecksum = u32(bucket.at("add_checksum"));
    std::uint32_t opChecksum = u32(bucket.at("op_checksum"));
    qint64 lastOp = bucket.at("last_op").get<qint64>();
    qint64 lastApplied = bucket.at("last_applied_op").get<qint64>();

    for (const auto &op : data.data) {
        if (op.op == "PUT" || op.op == "REMOVE") {
            // An op for type "lists" and id "7" without a subkey gets the key "lists/7/null". Ops
            // for one row with different subkeys have different keys, so they stay in the log side
            // by side.
            const std::string key
                = op.objectType + "/" + op.objectId + "/" + op.subkey.value_or("null");
            // Only the latest op per key stays; the checksum of what it replaces moves to the
            // bucket's add_checksum so that the bucket's total stays what the service counts.
            const SqlRows replaced
                = db.query("SELECT rowid AS r, hash FROM ps_oplog WHERE bucket = ? AND key = ?",
                    { bucketId, key });
            for (const auto &row : replaced) {
                const std::uint32_t hash = u32(row.at("hash"));
                opChecksum -= hash;
                addChecksum += hash;
                db.query("DELETE FROM ps_oplog WHERE rowid = ?", { row.at("r") });
            }
            if (op.op == "REMOVE") {
                addChecksum += op.checksum;
                // A REMOVE is not logged itself, so the row has to be marked or publish() would
                // not see that its op has gone. If this bucket held no op for the key, nothing has
                // changed for the row.
                if (!replaced.empty())
                    markRow(db, op.objectType, op.objectId);
            } else {
                db.query("INSERT INTO ps_oplog(bucket, op_id, row_type, row_id, key, data, hash) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    { bucketId,
                        op.opId,
                        op.objectType,
                        op.objectId,
                        key,
                        op.data ? Json(*op.data) : Json(nullptr),
                        static_cast<qint64>(op.checksum) });
                opChecksum += op.checksum;
            }
        } else if (op.op == "MOVE") {
            // A MOVE carries no row change here; only its checksum counts, to keep the total in
            // step with the service.
            addChecksum += op.checksum;
        } else if (op.op == "CLEAR") {
            // Every earlier op of the bucket is gone; its rows are re-evaluated at publish.
            db.query("INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) "
                     "SELECT row_type, row_id FROM ps_oplog WHERE bucket = ?",
                { bucketId });
            db.query("DELETE FROM ps_oplog WHERE bucket = ?", { bucketId });
            // The total starts again from the CLEAR op's own checksum, since the ops counted so
            // far are gone from the log.
            addChecksum = op.checksum;
            opChecksum = 0;
            // publish() looks for ops above last_applied_op, so going back to 0 makes it take in
            // the ops that follow the CLEAR, whatever was applied before.
            lastApplied = 0;
        }
        // The position never moves back, even when a batch repeats an older op.
        lastOp = std::max(lastOp, op.opId);
    }
    db.query("UPDATE ps_buckets SET add_checksum = ?, op_checksum = ?, last_op = ?, "
             "last_applied_op = ? WHERE id = ?",
        { static_cast<qint64>(addChecksum),
            static_cast<qint64>(opChecksum),
            lastOp,
            lastApplied,
            bucketId });
}

void BucketStorage::deleteBuckets(SqliteConnection &db, const std::vector<std::string> &names)
{
    for (const auto &name : names) {
        if (name == sync_sql::kLocalBucket)
            continue;
        const SqlRows found = db.query("SELECT id FROM ps_buckets WHERE name = ?", { name });
        if (found.empty())
            continue;
        const Json id = found.at(0).at("id");
        // The log is the only place that links the bucket to its rows, so they must be copied out
        // before the log entries are deleted.
        db.query("INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) "
                 "SELECT row_type, row_id FROM ps_oplog WHERE bucket = ?",
            { id });
        db.query("DELETE FROM ps_oplog WHERE bucket = ?", { id });
        db.query("DELETE FROM ps_buckets WHERE id = ?", { id });
    }
}

std::vector<std::string> BucketStorage::bucketsNotIn(
    SqliteConnection &db, const Checkpoint &checkpoint)
{
    std::vector<std::string> missing;
    for (const auto &state : bucketStates(db)) {
        const bool named = std::any_of(checkpoint.buckets.begin(),
            checkpoint.buckets.end(),
            [&](const auto &b) { return b.bucket == state.name; });
        if (!named)
            missing.push_back(state.name);
    }
    return missing;
}

std::vector<std::string> BucketStorage::failedBuckets(
    SqliteConnection &db, const Checkpoint &checkpoint)
{
    std::vector<std::string> failed;
    for (const auto &expected : checkpoint.buckets) {
        const SqlRows rows = db.query(
            "SELECT add_checksum, op_checksum FROM ps_buckets WHERE name = ?", { expected.bucket });
        // A bucket that is not in the file counts as 0, so it passes only when the checkpoint
        // expects 0 for it. The sum wraps as well: 4294967295 and 3 give 2.
        std::uint32_t total = 0;
        if (!rows.empty())
            total = u32(rows[0].at("add_checksum")) + u32(rows[0].at("op_checksum"));
        if (total != expected.checksum)
            failed.push_back(expected.bucket);
    }
    return failed;
}

// Moves each named bucket to the checkpoint's last op, including buckets that received no data of
// their own. It belongs after failedBuckets() has come back empty; otherwise the position would
// pass over ops that did not arrive, and the stream would continue behind them.
void BucketStorage::markComplete(SqliteConnection &db, const Checkpoint &checkpoint)
{
    for (const auto &bucket : checkpoint.buckets) {
        db.query("INSERT OR IGNORE INTO ps_buckets(name) VALUES (?)", { bucket.bucket });
        db.query("UPDATE ps_buckets SET last_op = ? WHERE name = ?",
            { checkpoint.lastOpId, bucket.bucket });
    }
    if (checkpoint.writeCheckpoint) {
        db.query("UPDATE ps_buckets SET last_op = ? WHERE name = '$local'",
            { *checkpoint.writeCheckpoint });
    }
}

// Publishing earlier could overwrite a local change with the service's older version of the row.
// With a target_op of 12 and a last_op of 11 the gate stays shut, until markComplete() records
// write checkpoint 12. Without a '$local' row only the upload queue counts.
bool BucketStorage::canPublish(SqliteConnection &db)
{
    if (!db.query("SELECT 1 FROM ps_crud LIMIT 1").empty())
        return false;
    return db.query("SELECT 1 FROM ps_buckets WHERE name = '$local' AND target_op > last_op")
        .empty();
}

qint64 BucketStorage::publish(SqliteConnection &db, const std::string &syncedAt) const
{
    // New ops are found by their position; rows whose ops were removed, cleared or dropped with a
    // bucket are found through ps_updated_rows.
    const SqlRows touched
        = db.query("SELECT o.row_type AS type, o.row_id AS id FROM ps_oplog o JOIN ps_buckets b "
                   "ON b.id = o.bucket WHERE o.op_id > b.last_applied_op "
                   "UNION SELECT row_type, row_id FROM ps_updated_rows");
    SetAsideReport report;
    // Each row comes once, so only rows set aside before this pass can need clearing; when there
    // are none, as nearly always, the stored rows are written without looking.
    const bool anySetAside = setAsideCount(db) > 0;
    // Each row is worked out afresh from the whole log, not from the new ops alone. If bucket A
    // holds op 5 and bucket B op 9 for a row, op 9 decides. When B is deleted the row is marked,
    // and the next publish goes back to the data of op 5.
    for (const auto &row : touched) {
        const std::string type
            = row.at("type").is_string() ? row.at("type").get<std::string>() : "";
        const Json &id = row.at("id");
        // The op with the highest id across all buckets decides the row's content.
        const SqlRows latest
            = db.query("SELECT data FROM ps_oplog WHERE row_type = ? AND row_id = ? "
                       "ORDER BY op_id DESC LIMIT 1",
                { type, id });
        // No op left, or a latest op without text data, means the row is to be deleted.
        const bool present = !latest.empty() && latest[0].at("data").is_string();
        const auto table = storage_.find(type);
        const std::string *storage = table != storage_.end() ? &table->second : nullptr;
        if (present) {
            storeRow(db,
                storage,
                type,
                id,
                latest[0].at("data").get_ref<const std::string &>(),
                syncedAt,
                anySetAside,
                report);
        } else {
            removeStored(db, storage, type, id);
            if (anySetAside)
                clearSetAside(db, type, id);
        }
    }
    // Must come after the query for touched rows, which compares against the old last_applied_op;
    // moved up front, it would hide the new ops from this publish.
    db.query("UPDATE ps_buckets SET last_applied_op = last_op WHERE name != '$local'");
    db.query("DELETE FROM ps_updated_rows WHERE 1");
    db.query("DELETE FROM ps_sync_state WHERE priority < ?", { sync_sql::kFullSyncPriority });
    db.query("REPLACE INTO ps_sync_state(priority, last_synced_at) VALUES (?, ?)",
        { sync_sql::kFullSyncPriority, syncedAt });
    report.log("downloaded rows that cannot be stored");
    // Counted again because this pass may have both added and cleared rows.
    return setAsideCount(db);
}

void BucketStorage::setAsideUnreadableRows(SqliteConnection &db, const std::string &now) const
{
    const SqlRows checked = db.query("SELECT value FROM ps_kv WHERE key = ?", { kRowsCheckedKey });
    if (!checked.empty() && checked[0].at("value") == Json(kRowsCheckedVersion))
        return;
    SetAsideReport report;
    for (const auto &[type, storage] : storage_) {
        // This runs while the schema is being set up, so a table may not exist yet.
        if (!tableExists(db, storage))
            continue;
        qint64 after = -1;
        while (true) {
            // Each slice continues after the last rowid of the one before, so deleting rows on the
            // way does not shift the next slice as an offset would.
            const SqlRows rows = db.query("SELECT rowid AS r, id, data FROM \"" + storage
                    + "\" WHERE rowid > ? ORDER BY rowid LIMIT ?",
                { after, kRowsPerSlice });
            for (const auto &row : rows) {
                const Json &data = row.at("data");
                std::optional<std::string> fault;
                // A null is left where it is and is no fault; a number or blob is set aside
                // without looking further.
                if (data.is_string())
                    fault = storageFault(data.get_ref<const std::string &>());
                else if (!data.is_null())
                    fault = "the data is not a text";
                if (!fault)
                    continue;
                db.query("DELETE FROM \"" + storage + "\" WHERE rowid = ?", { row.at("r") });
                if (setAside(db, type, row.at("id"), data, *fault, now))
                    report.add(type, row.at("id"), *fault);
            }
            if (rows.size() < static_cast<size_t>(kRowsPerSlice))
                break;
            // Only a full slice gets here, so there is a last row to read.
            after = rows.back().at("r").get<qint64>();
        }
    }
    // Recorded even when rows were set aside, since they have left the table. clearAll() drops
    // this key, so the next open after it checks the tables again.
    db.query(
        "REPLACE INTO ps_kv(key, value) VALUES (?, ?)", { kRowsCheckedKey, kRowsCheckedVersion });
    report.log("stored rows that cannot be read");
}

void BucketStorage::adoptUntypedRows(SqliteConnection &db, const std::string &now) const
{
    SetAsideReport report;
    for (const auto &[type, storage] : storage_) {
        while (true) {
            // No position is needed here: every row read is deleted from ps_untyped, so the same
            // query gives the next slice and the loop comes to an end.
            const SqlRows rows
                = db.query("SELECT id, data FROM ps_untyped WHERE type = ? ORDER BY id LIMIT ?",
                    { type, kRowsPerSlice });
            for (const auto &row : rows) {
                db.query(
                    "DELETE FROM ps_untyped WHERE type = ? AND id = ?", { type, row.at("id") });
                const Json &data = row.at("data");
                // storeRow() gets a table here, so it cannot put the row back into ps_untyped. A
                // row without text data is just dropped, in line with publish(), which treats such
                // a row as absent.
                if (data.is_string())
                    storeRow(db,
                        &storage,
                        type,
                        row.at("id"),
                        data.get_ref<const std::string &>(),
                        now,
                        true,
                        report);
            }
            if (rows.size() < static_cast<size_t>(kRowsPerSlice))
                break;
        }
    }
    report.log("rows of a table the schema has gained that cannot be stored");
}

qint64 BucketStorage::setAsideCount(SqliteConnection &db)
{
    return db.query("SELECT count(*) AS n FROM ps_set_aside_rows").at(0).at("n").get<qint64>();
}

void BucketStorage::clearAll(SqliteConnection &db) const
{
    // The bucket positions have to go together with the rows. If ps_buckets stayed, the stream
    // would continue after the old last op and the emptied tables would not be filled again.
    for (const auto &sql : { "DELETE FROM ps_oplog",
             "DELETE FROM ps_buckets",
             "DELETE FROM ps_crud",
             "DELETE FROM ps_untyped",
             "DELETE FROM ps_set_aside_rows",
             "DELETE FROM ps_updated_rows",
             "DELETE FROM ps_sync_state",
             "DELETE FROM ps_kv WHERE key != 'client_id'" })
        db.query(sql);
    for (const auto &table : allStorage_) {
        db.query("DELETE FROM \"" + table + "\"");
        // Watches re-read a cleared table as a whole rather than row by row.
        db.noteChanged(table);
    }
    db.noteChanged("ps_crud");
}

std::optional<std::string> BucketStorage::storageFault(std::string_view data)
{
    // Checked first, so data that is too deep gets this reason even when it is also not valid
    // JSON.
    if (!jsonNestingWithin(data))
        return "the data nests deeper than " + std::to_string(kJsonNestingLimit) + " levels";
    // Checked without building the value: every published row passes through here.
    if (!Json::accept(data))
        return std::string("the data is not JSON");
    // The text is known to be valid JSON by now, so its first character after white space settles
    // the kind: {"a":1} passes, while [1], "x" and 7 do not.
    const auto first = data.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || data[first] != '{')
        return std::string("the data is not a JSON object");
    return std::nullopt;
}

} // namespace mosalo
