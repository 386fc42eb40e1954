#pragma once

#include "platform/sync/sync_protocol.h"
#include "platform/sync/sync_types.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mosalo {

class SqliteConnection;

// The download side's bookkeeping on the writer connection: the op log per bucket with its
// checksums, checkpoint validation, the publish gate and the publish into the storage tables.
// Every function runs inside a write transaction that its caller opens and commits. Rows
// published here go straight to the storage tables, so the view triggers never queue them.
class BucketStorage final {
public:
    explicit BucketStorage(const SyncSchema &schema);

    struct BucketState {
        std::string name;
        qint64 lastOp = 0;
    };
    // Every bucket the stream should continue, with the last op received.
    static std::vector<BucketState> bucketStates(SqliteConnection &db);

    static void saveData(SqliteConnection &db, const sync_protocol::BucketData &data);
    // Forgets buckets; their rows are re-evaluated at the next publish.
    static void deleteBuckets(SqliteConnection &db, const std::vector<std::string> &names);
    // Buckets of the local file that the checkpoint does not name.
    static std::vector<std::string> bucketsNotIn(
        SqliteConnection &db, const sync_protocol::Checkpoint &checkpoint);
    // The buckets whose checksum does not match the checkpoint.
    static std::vector<std::string> failedBuckets(
        SqliteConnection &db, const sync_protocol::Checkpoint &checkpoint);
    // Records that the checkpoint's data has arrived (and the write checkpoint it carries).
    static void markComplete(SqliteConnection &db, const sync_protocol::Checkpoint &checkpoint);
    // The upload queue is empty and the service has acknowledged every uploaded write.
    static bool canPublish(SqliteConnection &db);
    // Applies every row touched since the last publish to the storage tables and records the
    // sync time (ISO-8601 UTC text). A row that cannot be stored (storageFault(), or SQLite
    // refuses it) is set aside in the local table ps_set_aside_rows instead, so that it neither
    // fails the publish nor makes its view unreadable; a later version of the row, or its
    // removal, takes it out again. Gives the number of rows set aside now.
    qint64 publish(SqliteConnection &db, const std::string &syncedAt) const;
    // Run on open inside the schema's transaction, before the views and indexes are made: sets
    // aside the stored rows that do not meet the rule of publish() (a file written before the
    // rule held them), once per file.
    void setAsideUnreadableRows(SqliteConnection &db, const std::string &now) const;
    // Run on open after the views are made: moves the rows that ps_untyped keeps for a table
    // the schema has gained into that table, by the rule of publish().
    void adoptUntypedRows(SqliteConnection &db, const std::string &now) const;
    static qint64 setAsideCount(SqliteConnection &db);
    // Why a row's data cannot be stored, or nothing when it can: it must be a JSON object that
    // nests at most kJsonNestingLimit deep, which every reader of the program (and SQLite's
    // JSON functions, which stop at 2,000) can read.
    static std::optional<std::string> storageFault(std::string_view data);
    // Empties the synchronised and local tables and the client's bookkeeping, keeping the
    // client id.
    void clearAll(SqliteConnection &db) const;

private:
    // Row type → storage table, for the synchronised tables only.
    std::map<std::string, std::string> storage_;
    std::vector<std::string> allStorage_;
};

} // namespace mosalo
