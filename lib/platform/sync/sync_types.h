#pragma once

#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mosalo {

// Values travel between the application and SQLite as JSON values: null, integer, real or text.
using SqlParams = std::vector<Json>;
// One result row: a JSON object from column name to value, in the statement's column order.
using SqlRow = Json;
using SqlRows = std::vector<SqlRow>;

// One row of a synchronised table as stored: its id, the storage row it occupies (storage
// order is the order of a scan of the table's view) and its data, the JSON object of its
// columns.
struct StoredRow {
    QString id;
    qint64 rowid = 0;
    std::string data;
    bool operator==(const StoredRow &) const = default;
};

// What a watch of a table's stored rows delivers: the rows inserted and changed since its last
// delivery (each list in storage order) and the ids removed; an id is named at most once. The
// first delivery has `initial` set and every row of the table in `inserted`, and comes also for
// an empty table. Later deliveries are never empty: commits that left the rows as they were
// deliver nothing. A row that kept its id but moved to another storage row (INSERT OR REPLACE,
// a download that removed and wrote it again) comes as changed, with its new rowid.
//
// The first delivery may come in slices, read one after the other from the same snapshot while
// the receiver takes the ones before: the first slice has `initial` set, every slice but the last
// has `more` set, and the slices after the first carry only inserted rows. The table is whole
// only with the last slice.
struct StoredRowChanges {
    bool initial = false;
    bool more = false;
    // The number of the last commit the delivery's read holds (SyncDatabase::lastCommit); 0
    // where the database does not number its commits.
    qint64 snapshot = 0;
    std::vector<StoredRow> inserted;
    std::vector<StoredRow> changed;
    std::vector<QString> removed;
    bool operator==(const StoredRowChanges &) const = default;
};

// A statement that failed to prepare or run, a constraint that failed, a closed database.
class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// get() on a query that returned no row.
class SqlNoRowError : public SqlError {
public:
    using SqlError::SqlError;
};

// The column types a synchronised table can declare.
enum class SyncColumnType { text, integer, real };

struct SyncColumn {
    QString name;
    SyncColumnType type = SyncColumnType::text;
    bool operator==(const SyncColumn &) const = default;
};

// An index over columns of its table, ascending on each; stored under a name of its own.
struct SyncIndex {
    QString name;
    std::vector<QString> columns;
    bool operator==(const SyncIndex &) const = default;
};

// A table the application sees under `name`; every table has a text primary key `id` besides
// its columns. A local-only table is never uploaded and never filled by the download.
struct SyncTable {
    QString name;
    std::vector<SyncColumn> columns;
    bool localOnly = false;
    std::vector<SyncIndex> indexes {};
    // Columns whose previous value an update records with its queued change when it changes
    // the column (CrudEntry::previousValues), so that the service can tell what this device
    // changed in them from what another device changed meanwhile.
    std::vector<QString> trackedPreviousValues {};
    bool operator==(const SyncTable &) const = default;
};

struct SyncSchema {
    std::vector<SyncTable> tables;
    bool operator==(const SyncSchema &) const = default;
};

// How a queued change alters its row; stored and sent as "PUT", "PATCH" and "DELETE".
enum class CrudOp { put, patch, remove };

// One entry of the upload queue.
struct CrudEntry {
    qint64 clientId = 0; // position in the queue
    std::optional<qint64> transactionId; // the write transaction that queued it
    CrudOp op = CrudOp::put;
    QString table;
    QString id;
    std::optional<Json> opData; // column → value for puts and patches; absent for deletes
    // For patches: column → value before the change, for the changed columns that the table
    // tracks (SyncTable::trackedPreviousValues); absent when none of them changed.
    std::optional<Json> previousValues;
    bool operator==(const CrudEntry &) const = default;
};

// The oldest entries of the upload queue. Calling complete() removes them from the queue; a
// batch that is never completed stays queued and is handed out again.
struct CrudBatch {
    std::vector<CrudEntry> crud;
    bool haveMore = false;
    std::function<QCoro::Task<>(std::optional<QString> writeCheckpoint)> complete;
};

// What the sync service needs to accept a connection.
struct SyncCredentials {
    QString endpoint; // http(s) address of the sync service, no trailing slash
    QString token;
    std::optional<QDateTime> expiresAt;
    bool operator==(const SyncCredentials &) const = default;
};

// A queued change the service refused for good: it was taken out of the upload queue, so it
// stays on this device only.
struct RefusedUpload {
    QString table;
    QString id;
    QString reason; // the service's answer, shortened
    bool operator==(const RefusedUpload &) const = default;
};

struct SyncStatus {
    // How many of the latest refused changes refusedUploads keeps.
    static constexpr std::size_t kRefusedUploadsKept = 20;

    bool connected = false;
    bool connecting = false;
    bool downloading = false;
    bool uploading = false;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<bool> hasSynced; // absent while the file is still being read
    std::optional<QString> downloadError;
    std::optional<QString> uploadError;
    // Downloaded rows that could not be stored and are kept aside (with their type, id, data
    // and reason) in the local-only table ps_set_aside_rows instead of their table, until a
    // later version of the row replaces or removes them, and stored rows the application cannot
    // read and leaves out (SyncDatabase::setUnreadableRows). The rest of the data syncs as usual.
    qint64 setAsideRows = 0;
    // Changes the service refused for good since the file was opened (SyncDatabase::
    // reportRefusedUpload), and the latest of them, oldest first, at most kRefusedUploadsKept.
    qint64 refusedUploadCount = 0;
    std::vector<RefusedUpload> refusedUploads;
    bool operator==(const SyncStatus &) const = default;
};

class SyncDatabase;

// The application's side of the sync client for one account.
class SyncBackendConnector {
public:
    virtual ~SyncBackendConnector() = default;
    // Absent: nobody is signed in, do not connect. Throws on a temporary failure.
    virtual QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() = 0;
    // Uploads queued changes until the queue is empty; throws to have the call retried later.
    virtual QCoro::Task<> uploadData(SyncDatabase &database) = 0;
};

} // namespace mosalo
