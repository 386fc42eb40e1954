#include "platform/sync/sync_schema_sql.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace mosalo::sync_sql {

namespace {

const std::string kDataPrefix = "ps_data__";
const std::string kLocalDataPrefix = "ps_data_local__";

bool isIdentifier(const QString &name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]{0,127}")));
    return pattern.match(name).hasMatch();
}

const char *sqlType(SyncColumnType type)
{
    switch (type) {
    case SyncColumnType::integer:
        return "INTEGER";
    case SyncColumnType::real:
        return "REAL";
    case SyncColumnType::text:
        break;
    }
    return "TEXT";
}

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "x" + std::string when inlined.
std::string enclosed(const QString &text, char mark)
{
    std::string sql(1, mark);
    sql += text.toStdString();
    sql += mark;
    return sql;
}

std::string quoted(const QString &name)
{
    return enclosed(name, '"');
}

std::string literal(const QString &text)
{
    return enclosed(text, '\'');
}

// The value of a new column as the view will read it back: text columns always hold text
// (concatenation also drops a JSON subtype, so a json() value is stored as its text), numbers
// hold numbers. The stored row and the uploaded change then agree with what a read gives.
std::string normalised(const std::string &ref, SyncColumnType type)
{
    switch (type) {
    case SyncColumnType::integer:
        return "CAST(" + ref + " AS INTEGER)";
    case SyncColumnType::real:
        return "CAST(" + ref + " AS REAL)";
    case SyncColumnType::text:
        break;
    }
    return "(CAST(" + ref + " AS TEXT) || '')";
}

const SyncColumn *findColumn(const SyncTable &table, const QString &name)
{
    const auto hasName = [&name](const SyncColumn &column) { return column.name == name; };
    const auto found = std::find_if(table.columns.begin(), table.columns.end(), hasName);
    return found == table.columns.end() ? nullptr : &*found;
}

// How the view reads a column out of the stored row.
std::string columnValue(const SyncColumn &column)
{
    return "CAST(json_extract(data, '$." + quoted(column.name) + "') AS " + sqlType(column.type)
        + ")";
}

std::string rowObject(const SyncTable &table, const std::string &row)
{
    std::string sql = "json_object(";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const auto &column = table.columns[i];
        if (i > 0)
            sql += ", ";
        sql += literal(column.name) + ", "
            + normalised(row + "." + quoted(column.name), column.type);
    }
    return sql + ")";
}

bool tracksPrevious(const SyncTable &table, const SyncColumn &column)
{
    const auto &tracked = table.trackedPreviousValues;
    return std::find(tracked.begin(), tracked.end(), column.name) != tracked.end();
}

// One column of a change: its name and new value, and for a table that tracks previous values
// the value before and whether it is tracked.
std::string changedColumn(const SyncTable &table,
    const SyncColumn &column,
    const std::string &value,
    const std::string &previous)
{
    std::string sql = "SELECT " + literal(column.name) + " AS name, " + value + " AS value";
    if (!table.trackedPreviousValues.empty()) {
        sql += ", " + previous + " AS previous, " + (tracksPrevious(table, column) ? "1" : "0")
            + " AS tracked";
    }
    return sql;
}

// The aggregates over changedColumn() rows: `data`, the changed columns, and for a table that
// tracks previous values `old`, the previous values of the tracked ones ('{}' when none).
std::string changedAggregates(const SyncTable &table)
{
    std::string sql = "SELECT json_group_object(name, value) AS data";
    if (!table.trackedPreviousValues.empty())
        sql += ", json_group_object(name, previous) FILTER (WHERE tracked) AS old";
    return sql;
}

// The columns whose value changed, as an object in table order; a column set to NULL stays in
// as null. Only the changed columns are built, and the object is built once per row: the
// update queues it through `FROM ... AS changed` and skips the entry when it is '{}'.
std::string changedColumns(const SyncTable &table)
{
    std::string sql = "(" + changedAggregates(table) + " FROM (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const auto &column = table.columns[i];
        const std::string value = normalised("NEW." + quoted(column.name), column.type);
        if (i > 0)
            sql += " UNION ALL ";
        sql += changedColumn(table, column, value, "OLD." + quoted(column.name)) + " WHERE " + value
            + " IS NOT OLD." + quoted(column.name);
    }
    return sql + ")) AS changed";
}

// The previous values a queued change of `table` carries under "old", or empty when the table
// tracks none: read from `changed` (changedAggregates()).
std::string previousValues(const SyncTable &table)
{
    return table.trackedPreviousValues.empty() ? std::string() : std::string("changed.old");
}

std::vector<std::string> markLocalWriteStatements(const SyncTable &table, const std::string &idRef)
{
    // Written without conflict clauses: the conflict policy of the statement on the view
    // (INSERT OR REPLACE, OR IGNORE) applies to every statement of the trigger. The bucket row
    // is only written when it is not already marked, which spares a write per changed row.
    const std::string type = literal(table.name);
    return { "INSERT INTO ps_updated_rows(row_type, row_id) SELECT " + type + ", " + idRef
            + " WHERE NOT EXISTS (SELECT 1 FROM ps_updated_rows WHERE row_type = " + type
            + " AND row_id = " + idRef + ")",
        "UPDATE ps_buckets SET target_op = " + std::to_string(kMaxOpId)
            + ", last_op = 0 WHERE name = '$local' AND (target_op != " + std::to_string(kMaxOpId)
            + " OR last_op != 0)",
        "INSERT INTO ps_buckets(name, last_op, target_op) SELECT '$local', 0, "
            + std::to_string(kMaxOpId)
            + " WHERE NOT EXISTS (SELECT 1 FROM ps_buckets WHERE name = '$local')" };
}

std::string markLocalWrite(const SyncTable &table, const std::string &idRef)
{
    std::string sql;
    for (const auto &statement : markLocalWriteStatements(table, idRef))
        sql += statement + ";\n";
    return sql;
}

// `source` is read next to ps_tx: a subquery named by `data` or `condition`. `previous`, when
// given, is an object of previous values added under "old" unless it is empty.
std::string queueChange(const SyncTable &table,
    const char *op,
    const std::string &idRef,
    const std::string &data,
    const std::string &condition,
    const std::string &source = {},
    const std::string &previous = {})
{
    std::string entry = "json_object('op', '" + std::string(op) + "', 'type', "
        + literal(table.name) + ", 'id', " + idRef;
    if (!data.empty())
        entry += ", 'data', " + data;
    entry += ")";
    if (!previous.empty()) {
        entry = "(CASE WHEN " + previous + " = '{}' THEN " + entry + " ELSE json_insert(" + entry
            + ", '$.old', json(" + previous + ")) END)";
    }
    return "INSERT INTO ps_crud(tx_id, data) SELECT current_tx, " + entry + " FROM ps_tx"
        + (source.empty() ? "" : ", " + source) + " WHERE ps_tx.id = 1" + condition + ";\n";
}

std::string viewColumns(const SyncTable &table)
{
    std::string sql;
    for (const auto &column : table.columns)
        sql += ", " + columnValue(column) + " AS " + quoted(column.name);
    return sql;
}

std::string tableObjects(const SyncTable &table)
{
    const std::string name = quoted(table.name);
    const std::string storage = quoted(QString::fromStdString(storageTable(table)));
    const std::string triggerBase = "ps_view_" + table.name.toStdString();
    std::string sql;
    sql += "CREATE TABLE IF NOT EXISTS " + storage + "(id TEXT PRIMARY KEY NOT NULL, data TEXT);\n";

    sql += "CREATE VIEW " + name + " AS SELECT id" + viewColumns(table) + " FROM " + storage
        + ";\n";

    // Over the very expressions the view reads, so that a query on the view can use them.
    for (const auto &index : table.indexes) {
        sql += "CREATE INDEX IF NOT EXISTS "
            + quoted(
                QString::fromStdString(storageTable(table)) + QStringLiteral("__") + index.name)
            + " ON " + storage + "(";
        for (size_t i = 0; i < index.columns.size(); ++i) {
            // validateSchema has made sure that the column exists.
            sql += (i > 0 ? ", " : "") + columnValue(*findColumn(table, index.columns[i]));
        }
        sql += ");\n";
    }

    const bool synced = !table.localOnly;
    const std::string newId = "CAST(NEW.id AS TEXT)";

    sql += "CREATE TRIGGER \"" + triggerBase + "_insert\" INSTEAD OF INSERT ON " + name
        + " FOR EACH ROW BEGIN\n"
          "SELECT RAISE(FAIL, 'id is required') WHERE NEW.id IS NULL;\n"
          "INSERT INTO "
        + storage + "(id, data) VALUES (" + newId + ", " + rowObject(table, "NEW") + ");\n";
    if (synced) {
        // changes() is 0 when the statement's OR IGNORE skipped the row: nothing to upload.
        sql += queueChange(table,
            "PUT",
            newId,
            "json_patch('{}', " + rowObject(table, "NEW") + ")",
            " AND changes() > 0");
        sql += markLocalWrite(table, newId);
    }
    sql += "END;\n";

    sql += "CREATE TRIGGER \"" + triggerBase + "_update\" INSTEAD OF UPDATE ON " + name
        + " FOR EACH ROW BEGIN\n"
          "SELECT RAISE(FAIL, 'Cannot update id') WHERE OLD.id IS NOT NEW.id;\n"
          "UPDATE "
        + storage + " SET data = " + rowObject(table, "NEW") + " WHERE id = OLD.id;\n";
    if (synced) {
        // An update that changes nothing queues nothing.
        sql += queueChange(table,
            "PATCH",
            "OLD.id",
            "json(changed.data)",
            " AND changed.data != '{}'",
            changedColumns(table),
            previousValues(table));
        sql += markLocalWrite(table, "OLD.id");
    }
    sql += "END;\n";

    sql += "CREATE TRIGGER \"" + triggerBase + "_delete\" INSTEAD OF DELETE ON " + name
        + " FOR EACH ROW BEGIN\n"
          "DELETE FROM "
        + storage + " WHERE id = OLD.id;\n";
    if (synced) {
        sql += queueChange(table, "DELETE", "OLD.id", {}, {});
        sql += markLocalWrite(table, "OLD.id");
    }
    sql += "END;\n";
    return sql;
}

} // namespace

void validateSchema(const SyncSchema &schema)
{
    for (const auto &table : schema.tables) {
        if (!isIdentifier(table.name) || table.name.startsWith(QStringLiteral("ps_"))
            || table.name.startsWith(QStringLiteral("sqlite_")))
            throw SqlError("The table name " + table.name.toStdString() + " is not allowed");
        for (const auto &column : table.columns) {
            if (!isIdentifier(column.name))
                throw SqlError("The column name " + column.name.toStdString() + " of "
                    + table.name.toStdString() + " is not allowed");
            if (column.name.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
                throw SqlError("The table " + table.name.toStdString()
                    + " declares id, which every table has already");
        }
        for (const auto &name : table.trackedPreviousValues) {
            if (!findColumn(table, name))
                throw SqlError("The table " + table.name.toStdString()
                    + " tracks the previous value of the unknown column " + name.toStdString());
        }
        for (const auto &index : table.indexes) {
            if (!isIdentifier(index.name) || index.columns.empty())
                throw SqlError("The index name " + index.name.toStdString() + " of "
                    + table.name.toStdString() + " is not allowed");
            for (const auto &name : index.columns) {
                if (!findColumn(table, name))
                    throw SqlError("The index " + index.name.toStdString() + " of "
                        + table.name.toStdString() + " names the unknown column "
                        + name.toStdString());
            }
        }
    }
}

std::string bookkeepingTables()
{
    return R"SQL(
CREATE TABLE IF NOT EXISTS ps_buckets(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  last_applied_op INTEGER NOT NULL DEFAULT 0,
  last_op INTEGER NOT NULL DEFAULT 0,
  target_op INTEGER NOT NULL DEFAULT 0,
  add_checksum INTEGER NOT NULL DEFAULT 0,
  op_checksum INTEGER NOT NULL DEFAULT 0,
  pending_delete INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS ps_oplog(
  bucket INTEGER NOT NULL,
  op_id INTEGER NOT NULL,
  row_type TEXT,
  row_id TEXT,
  key TEXT,
  data TEXT,
  hash INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS ps_oplog_key ON ps_oplog(bucket, key);
CREATE INDEX IF NOT EXISTS ps_oplog_row ON ps_oplog(row_type, row_id);
CREATE INDEX IF NOT EXISTS ps_oplog_op ON ps_oplog(bucket, op_id);
CREATE TABLE IF NOT EXISTS ps_updated_rows(
  row_type TEXT NOT NULL,
  row_id TEXT NOT NULL,
  PRIMARY KEY(row_type, row_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS ps_untyped(
  type TEXT NOT NULL,
  id TEXT NOT NULL,
  data TEXT,
  PRIMARY KEY(type, id));
CREATE TABLE IF NOT EXISTS ps_set_aside_rows(
  row_type TEXT NOT NULL,
  row_id TEXT NOT NULL,
  data TEXT,
  reason TEXT NOT NULL,
  set_aside_at TEXT NOT NULL,
  PRIMARY KEY(row_type, row_id));
CREATE TABLE IF NOT EXISTS ps_crud(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  data TEXT,
  tx_id INTEGER);
CREATE TABLE IF NOT EXISTS ps_tx(
  id INTEGER PRIMARY KEY NOT NULL,
  current_tx INTEGER,
  next_tx INTEGER NOT NULL);
INSERT OR IGNORE INTO ps_tx(id, current_tx, next_tx) VALUES (1, NULL, 1);
CREATE TABLE IF NOT EXISTS ps_kv(
  key TEXT PRIMARY KEY NOT NULL,
  value BLOB);
CREATE TABLE IF NOT EXISTS ps_sync_state(
  priority INTEGER NOT NULL PRIMARY KEY,
  last_synced_at TEXT NOT NULL);
)SQL";
}

std::string schemaObjects(const SyncSchema &schema)
{
    std::string sql;
    for (const auto &table : schema.tables) {
        const std::string base = "ps_view_" + table.name.toStdString();
        sql += "DROP TRIGGER IF EXISTS \"" + base + "_insert\";\n";
        sql += "DROP TRIGGER IF EXISTS \"" + base + "_update\";\n";
        sql += "DROP TRIGGER IF EXISTS \"" + base + "_delete\";\n";
        sql += "DROP VIEW IF EXISTS " + quoted(table.name) + ";\n";
        sql += tableObjects(table);
    }
    return sql;
}

std::string shadowingWith(const SyncTable &table, const std::vector<qint64> *rowids)
{
    std::string sql = "WITH " + quoted(table.name) + " AS (SELECT id" + viewColumns(table)
        + ", rowid AS " + kRowidColumn + " FROM main."
        + quoted(QString::fromStdString(storageTable(table)));
    if (rowids) {
        // Row ids from SQLite's own pre-update hook, never from outside input.
        sql += " WHERE rowid IN (";
        for (size_t i = 0; i < rowids->size(); ++i) {
            if (i > 0)
                sql += ',';
            sql += std::to_string((*rowids)[i]);
        }
        sql += ")";
    }
    return sql + ") ";
}

namespace {

// A new value as the trigger's NEW.<column> holds it: the view's column gives it its type's
// affinity, so a text that reads as a number becomes that number ('1e3' is 1000 in an integer
// column, which a plain CAST reads as 1). Comparing with CAST(… AS NUMERIC) applies that very
// affinity to the parameter, so the CAST is taken only when the text reads as a number.
std::string withAffinity(const std::string &ref, SyncColumnType type)
{
    if (type == SyncColumnType::text)
        return ref; // the CAST to text converts numbers as the affinity would
    const std::string number = "CAST(" + ref + " AS NUMERIC)";
    return "(CASE WHEN " + number + " = " + ref + " THEN " + number + " ELSE " + ref + " END)";
}

} // namespace

ColumnsUpdate columnsUpdate(const SyncTable &table, const std::vector<const SyncColumn *> &columns)
{
    // The values are normalised as the update trigger normalises them, and the queued change
    // is the trigger's. The stored row is changed in place (json_set) instead of rebuilt from
    // every column: a row parsed once instead of once per column, which is most of the cost of
    // a change to many kits. A row the view wrote comes out the same to the byte; one the
    // download stored keeps its own key order and the keys this version does not know, and
    // reads the same through the view.
    const auto parameter = [&columns](const SyncColumn &column) -> std::optional<std::string> {
        const auto found = std::find(columns.begin(), columns.end(), &column);
        if (found == columns.end())
            return std::nullopt;
        return withAffinity("?" + std::to_string(found - columns.begin() + 2), column.type);
    };
    const std::string storage = "main." + quoted(QString::fromStdString(storageTable(table)));
    ColumnsUpdate update;

    std::string assignments;
    for (const auto &column : table.columns) {
        const auto value = parameter(column);
        if (value) {
            assignments += ", '$." + quoted(column.name) + "', " + normalised(*value, column.type);
        }
    }
    update.updateRow = "UPDATE " + storage + " SET data = "
        + (assignments.empty() ? std::string("data")
                               : "json_set(coalesce(data, '{}')" + assignments + ")")
        + " WHERE id = ?1 RETURNING rowid";

    if (table.localOnly)
        return update;
    const auto marks = markLocalWriteStatements(table, "?1");
    update.markRow = marks.at(0);
    update.markBucket.assign(marks.begin() + 1, marks.end());
    if (columns.empty())
        return update;
    std::string changed;
    for (const auto &column : table.columns) {
        const auto value = parameter(column);
        if (!value)
            continue;
        const std::string newValue = normalised(*value, column.type);
        changed += std::string(changed.empty() ? "" : " UNION ALL ")
            + changedColumn(table, column, newValue, columnValue(column)) + " FROM old WHERE "
            + newValue + " IS NOT " + columnValue(column);
    }
    update.queueChange = "WITH old AS (SELECT id, data FROM " + storage
        + " WHERE id = ?1), changed AS (" + changedAggregates(table) + " FROM (" + changed + ")) "
        + queueChange(table,
            "PATCH",
            "old.id",
            "json(changed.data)",
            " AND changed.data != '{}'",
            "old, changed",
            previousValues(table));
    return update;
}

std::string storageTable(const SyncTable &table)
{
    return (table.localOnly ? kLocalDataPrefix : kDataPrefix) + table.name.toStdString();
}

std::string watchedName(const std::string &sqliteTable)
{
    if (sqliteTable.starts_with(kLocalDataPrefix))
        return sqliteTable.substr(kLocalDataPrefix.size());
    if (sqliteTable.starts_with(kDataPrefix))
        return sqliteTable.substr(kDataPrefix.size());
    return sqliteTable;
}

} // namespace mosalo::sync_sql
