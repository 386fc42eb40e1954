#pragma once

#include "fuzz_support.h"

#include "models/project.h"
#include "platform/sync/sqlite_connection.h"
#include "platform/sync/sync_schema_sql.h"
#include "sync/sync_schema.h"

#include <string>
#include <string_view>

namespace mosalo::fuzz {

// The id the downloaded row is stored under; the stream gives it apart from the data.
inline const std::string kRowId = "4b0c1b6e-0d7e-4a6f-9f59-0a4c2f8b1d11";

// An in-memory database laid out as an account's sync database is (bookkeeping tables, storage
// tables, views and triggers of the real schema), so that a row is read through the very view
// expressions the kits repository reads through: SQLite's JSON functions and column casts
// decide the types of the values projectFromRow sees.
class RowDatabase final {
public:
    RowDatabase()
        : db_(QStringLiteral(":memory:"), true)
        , storage_(sync_sql::storageTable(syncSchema().tables.front()))
    {
        db_.exec(sync_sql::bookkeepingTables());
        db_.exec(sync_sql::schemaObjects(syncSchema()));
    }

    // The row as the view gives it after the download stored `data` as the row's data.
    SqlRow rowStoredAs(std::string_view data)
    {
        return inRolledBackTransaction([&] {
            db_.query("REPLACE INTO \"" + storage_ + "\"(id, data) VALUES (?, ?)",
                { kRowId, std::string(data) });
            return readRow();
        });
    }

    // The row as the view gives it after the kits repository wrote `kit` with its insert
    // statement (through the view's trigger, as every local write goes).
    SqlRow rowWrittenAs(const Project &kit)
    {
        const SqlStatement insert = insertProjectStatement(QString::fromStdString(kRowId), kit);
        return inRolledBackTransaction([&] {
            db_.query(insert.sql.toStdString(), insert.params);
            return readRow();
        });
    }

private:
    SqlRow readRow()
    {
        const SqlRows rows = db_.query("SELECT * FROM projects WHERE id = ?", { kRowId });
        if (rows.size() != 1)
            fail("The stored row reads back as " + std::to_string(rows.size()) + " rows");
        return rows.front();
    }

    // Every input starts from the same empty database.
    template <class Step>
    SqlRow inRolledBackTransaction(Step &&step)
    {
        db_.exec("BEGIN");
        try {
            SqlRow row = step();
            db_.exec("ROLLBACK");
            db_.forgetChanges();
            return row;
        } catch (...) {
            db_.exec("ROLLBACK");
            db_.forgetChanges();
            throw;
        }
    }

    SqliteConnection db_;
    std::string storage_;
};

// One database for every input of every target.
inline RowDatabase &rowDatabase()
{
    static RowDatabase database;
    return database;
}

} // namespace mosalo::fuzz
