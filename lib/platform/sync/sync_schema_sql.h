#pragma once

#include "platform/sync/sync_types.h"

#include <optional>
#include <string>
#include <vector>

namespace mosalo {

// The SQL that lays out a sync database: the client's own tables, and for every table of the
// schema a storage table `ps_data__T(id, data)` (`ps_data_local__T` for local-only tables), a
// view `T` with one typed column per schema column, INSTEAD OF triggers that write the
// storage table and queue the change for upload in the same statement, and the table's indexes
// as `ps_data__T__<name>` over the expressions the view reads.
//
// These names are stored in every database file; changing them breaks existing files.
namespace sync_sql {

inline constexpr const char *kLocalBucket = "$local";
inline constexpr qint64 kMaxOpId = 9223372036854775807LL;
inline constexpr qint64 kFullSyncPriority = 2147483647LL;

// Throws SqlError when a table or column name is not a plain identifier (they become part of
// SQL text and JSON paths) or when a table declares the column `id`.
void validateSchema(const SyncSchema &schema);

// The client's bookkeeping tables; safe to run on every open.
std::string bookkeepingTables();

// Drops and re-creates the views and triggers of the schema and creates missing storage
// tables; safe to run on every open.
std::string schemaObjects(const SyncSchema &schema);

std::string storageTable(const SyncTable &table);

// The statements that set some columns of one row of `table` as `UPDATE <view> SET … WHERE
// id = ?` and its trigger would, without the trigger. Each takes the row's id as ?1 and the new
// values as ?2, ?3, … in the order of `columns` (columns of `table`, in table order); run them
// in this order: `queueChange` queues the PATCH of the columns whose value changes (empty for
// a local-only table or no columns), `updateRow` rewrites the stored row and gives its rowid
// (no row when there is none), and only when it gave one, `markRow` (the id alone) and each
// of `markBucket` (no parameters) mark the local write (empty for a local-only table).
struct ColumnsUpdate {
    std::string queueChange;
    std::string updateRow;
    std::string markRow;
    std::vector<std::string> markBucket;
};
ColumnsUpdate columnsUpdate(const SyncTable &table, const std::vector<const SyncColumn *> &columns);

// The hidden column that a query rewritten with shadowingWith() gets after the table's own.
inline constexpr const char *kRowidColumn = "__ps_rowid";

// A WITH clause that shadows the view of `table` with the same columns plus the storage row's
// rowid as a last column; with `rowids` it holds only those rows. Prefixed to a SELECT, the
// query runs as before and reports which storage row each result row came from.
std::string shadowingWith(const SyncTable &table, const std::vector<qint64> *rowids = nullptr);

// The table name a watch reports for a table SQLite names: `ps_data__T` and
// `ps_data_local__T` become `T`, other names stay as they are.
std::string watchedName(const std::string &sqliteTable);

} // namespace sync_sql
} // namespace mosalo
