#include "platform/sync/bucket_storage.h"

#include "platform/sync/sqlite_connection.h"
#include "platform/sync/sync_schema_sql.h"

#include <algorithm>

namespace mosalo {

namespace {

using sync_protocol::BucketData;
using sync_protocol::Checkpoint;

std::uint32_t u32(const Json &value)
{
    return value.is_number() ? static_cast<std::uint32_t>(value.get<std::int64_t>()) : 0;
}

void markRow(SqliteConnection &db, const std::string &type, const std::string &id)
{
    db.query("INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) VALUES (?, ?)", {type, id});
}

} // namespace

BucketStorage::BucketStorage(const SyncSchema &schema)
{
    for (const auto &table : schema.tables) {
        allStorage_.push_back(sync_sql::storageTable(table));
        if (!table.localOnly)
            storage_.emplace(table.name.toStdString(), sync_sql::storageTable(table));
    }
}

std::vector<BucketStorage::BucketState> BucketStorage::bucketStates(SqliteConnection &db)
{
    std::vector<BucketState> states;
    for (const auto &row : db.query("SELECT name, last_op FROM ps_buckets WHERE pending_delete = 0 "
                                    "AND name != '$local' ORDER BY id")) {
        states.push_back({row.at("name").get<std::string>(), row.at("last_op").get<qint64>()});
    }
    return states;
}

void BucketStorage::saveData(SqliteConnection &db, const BucketData &data)
{
    db.query("INSERT OR IGNORE INTO ps_buckets(name) VALUES (?)", {data.bucket});
    const Json bucket = db.query("SELECT id, add_checksum, op_checksum, last_op, last_applied_op "
                                 "FROM ps_buckets WHERE name = ?",
                                 {data.bucket})
                            .at(0);
    const qint64 bucketId = bucket.at("id").get<qint64>();
    std::uint32_t addChecksum = u32(bucket.at("add_checksum"));
    std::uint32_t opChecksum = u32(bucket.at("op_checksum"));
    qint64 lastOp = bucket.at("last_op").get<qint64>();
    qint64 lastApplied = bucket.at("last_applied_op").get<qint64>();

    for (const auto &op : data.data) {
        if (op.op == "PUT" || op.op == "REMOVE") {
            const std::string key = op.objectType + "/" + op.objectId + "/"
                                    + op.subkey.value_or("null");
            // Only the latest op per key stays; the checksum of what it replaces moves to the
            // bucket's add_checksum so that the bucket's total stays what the service counts.
            const SqlRows replaced = db.query(
                "SELECT rowid AS r, hash FROM ps_oplog WHERE bucket = ? AND key = ?", {bucketId, key});
            for (const auto &row : replaced) {
                const std::uint32_t hash = u32(row.at("hash"));
                opChecksum -= hash;
                addChecksum += hash;
                db.query("DELETE FROM ps_oplog WHERE rowid = ?", {row.at("r")});
            }
            if (op.op == "REMOVE") {
                addChecksum += op.checksum;
                if (!replaced.empty())
                    markRow(db, op.objectType, op.objectId);
            } else {
                db.query("INSERT INTO ps_oplog(bucket, op_id, row_type, row_id, key, data, hash) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)",
                         {bucketId,
                          op.opId,
                          op.objectType,
                          op.objectId,
                          key,
                          op.data ? Json(*op.data) : Json(nullptr),
                          static_cast<qint64>(op.checksum)});
                opChecksum += op.checksum;
            }
        } else if (op.op == "MOVE") {
            addChecksum += op.checksum;
        } else if (op.op == "CLEAR") {
            // Every earlier op of the bucket is gone; its rows are re-evaluated at publish.
            db.query("INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) "
                     "SELECT row_type, row_id FROM ps_oplog WHERE bucket = ?",
                     {bucketId});
            db.query("DELETE FROM ps_oplog WHERE bucket = ?", {bucketId});
            addChecksum = op.checksum;
            opChecksum = 0;
            lastApplied = 0;
        }
        lastOp = std::max(lastOp, op.opId);
    }
    db.query("UPDATE ps_buckets SET add_checksum = ?, op_checksum = ?, last_op = ?, "
             "last_applied_op = ? WHERE id = ?",
             {static_cast<qint64>(addChecksum),
              static_cast<qint64>(opChecksum),
              lastOp,
              lastApplied,
              bucketId});
}

void BucketStorage::deleteBuckets(SqliteConnection &db, const std::vector<std::string> &names)
{
    for (const auto &name : names) {
        if (name == sync_sql::kLocalBucket)
            continue;
        const SqlRows found = db.query("SELECT id FROM ps_buckets WHERE name = ?", {name});
        if (found.empty())
            continue;
        const Json id = found.at(0).at("id");
        db.query("INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) "
                 "SELECT row_type, row_id FROM ps_oplog WHERE bucket = ?",
                 {id});
        db.query("DELETE FROM ps_oplog WHERE bucket = ?", {id});
        db.query("DELETE FROM ps_buckets WHERE id = ?", {id});
    }
}

std::vector<std::string> BucketStorage::bucketsNotIn(SqliteConnection &db, const Checkpoint &checkpoint)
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

std::vector<std::string> BucketStorage::failedBuckets(SqliteConnection &db, const Checkpoint &checkpoint)
{
    std::vector<std::string> failed;
    for (const auto &expected : checkpoint.buckets) {
        const SqlRows rows = db.query(
            "SELECT add_checksum, op_checksum FROM ps_buckets WHERE name = ?", {expected.bucket});
        std::uint32_t total = 0;
        if (!rows.empty())
            total = u32(rows[0].at("add_checksum")) + u32(rows[0].at("op_checksum"));
        if (total != expected.checksum)
            failed.push_back(expected.bucket);
    }
    return failed;
}

void BucketStorage::markComplete(SqliteConnection &db, const Checkpoint &checkpoint)
{
    for (const auto &bucket : checkpoint.buckets) {
        db.query("INSERT OR IGNORE INTO ps_buckets(name) VALUES (?)", {bucket.bucket});
        db.query("UPDATE ps_buckets SET last_op = ? WHERE name = ?",
                 {checkpoint.lastOpId, bucket.bucket});
    }
    if (checkpoint.writeCheckpoint) {
        db.query("UPDATE ps_buckets SET last_op = ? WHERE name = '$local'",
                 {*checkpoint.writeCheckpoint});
    }
}

bool BucketStorage::canPublish(SqliteConnection &db)
{
    if (!db.query("SELECT 1 FROM ps_crud LIMIT 1").empty())
        return false;
    return db.query("SELECT 1 FROM ps_buckets WHERE name = '$local' AND target_op > last_op")
        .empty();
}

void BucketStorage::publish(SqliteConnection &db, const std::string &syncedAt) const
{
    const SqlRows touched = db.query(
        "SELECT o.row_type AS type, o.row_id AS id FROM ps_oplog o JOIN ps_buckets b "
        "ON b.id = o.bucket WHERE o.op_id > b.last_applied_op "
        "UNION SELECT row_type, row_id FROM ps_updated_rows");
    for (const auto &row : touched) {
        const std::string type = row.at("type").is_string() ? row.at("type").get<std::string>() : "";
        const Json &id = row.at("id");
        // The op with the highest id across all buckets decides the row's content.
        const SqlRows latest = db.query("SELECT data FROM ps_oplog WHERE row_type = ? AND row_id = ? "
                                        "ORDER BY op_id DESC LIMIT 1",
                                        {type, id});
        const bool present = !latest.empty() && latest[0].at("data").is_string();
        const auto table = storage_.find(type);
        if (table != storage_.end()) {
            if (present) {
                db.query("REPLACE INTO \"" + table->second + "\"(id, data) VALUES (?, ?)",
                         {id, latest[0].at("data")});
            } else {
                db.query("DELETE FROM \"" + table->second + "\" WHERE id = ?", {id});
            }
        } else if (present) {
            db.query("REPLACE INTO ps_untyped(type, id, data) VALUES (?, ?, ?)",
                     {type, id, latest[0].at("data")});
        } else {
            db.query("DELETE FROM ps_untyped WHERE type = ? AND id = ?", {type, id});
        }
    }
    db.query("UPDATE ps_buckets SET last_applied_op = last_op WHERE name != '$local'");
    db.query("DELETE FROM ps_updated_rows WHERE 1");
    db.query("DELETE FROM ps_sync_state WHERE priority < ?", {sync_sql::kFullSyncPriority});
    db.query("REPLACE INTO ps_sync_state(priority, last_synced_at) VALUES (?, ?)",
             {sync_sql::kFullSyncPriority, syncedAt});
}

void BucketStorage::clearAll(SqliteConnection &db) const
{
    for (const auto &sql : {"DELETE FROM ps_oplog",
                            "DELETE FROM ps_buckets",
                            "DELETE FROM ps_crud",
                            "DELETE FROM ps_untyped",
                            "DELETE FROM ps_updated_rows",
                            "DELETE FROM ps_sync_state",
                            "DELETE FROM ps_kv WHERE key != 'client_id'"})
        db.query(sql);
    for (const auto &table : allStorage_) {
        db.query("DELETE FROM \"" + table + "\"");
        // Watches re-read a cleared table as a whole rather than row by row.
        db.noteChanged(table);
    }
    db.noteChanged("ps_crud");
}

} // namespace mosalo
