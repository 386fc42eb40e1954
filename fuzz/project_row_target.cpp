#include "fuzz_support.h"

#include "models/project.h"
#include "platform/sync/bucket_storage.h"
#include "platform/sync/sqlite_connection.h"
#include "platform/sync/sync_schema_sql.h"
#include "sync/sync_schema.h"
#include "utils/json.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace mosalo {

namespace {

constexpr std::size_t kShownLength = 2000;
// The id the downloaded row is stored under; the stream gives it apart from the data.
const std::string kRowId = "4b0c1b6e-0d7e-4a6f-9f59-0a4c2f8b1d11";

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
            fuzz::fail("The stored row reads back as " + std::to_string(rows.size()) + " rows");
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

RowDatabase &rowDatabase()
{
    static RowDatabase database;
    return database;
}

// SQLite 3.40's json_object, with which the view's trigger stores a written row, keeps 15
// significant digits of a real ("%!.15g"): a cost of 0.30000000000000004 is stored as 0.3. A kit
// read back from the stored row is therefore compared with the kit whose real columns went
// through that rendering; every other difference still counts.
double storedReal(double value)
{
    if (!std::isfinite(value))
        return value;
    std::array<char, 32> text {};
    std::snprintf(text.data(), text.size(), "%.15g", value);
    return std::strtod(text.data(), nullptr);
}

std::optional<double> storedReal(const std::optional<double> &value)
{
    return value ? std::optional<double>(storedReal(*value)) : std::nullopt;
}

Project withStoredReals(Project kit)
{
    for (std::optional<double> *real : { &kit.cost,
             &kit.shippingCost,
             &kit.taxCost,
             &kit.numberOfColors,
             &kit.numberOfDrills,
             &kit.priceSold }) {
        *real = storedReal(*real);
    }
    kit.rating = storedReal(kit.rating);
    return kit;
}

void requireSameKit(
    const Project &kit, const std::optional<Project> &again, const Json &row, const char *how)
{
    if (!again || !(*again == kit)) {
        fuzz::fail(std::string("A kit does not read back as itself ") + how + ": "
            + jsonExcerpt(row, kShownLength));
    }
}

} // namespace

int fuzzProjectRow(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);
    // The download sets aside what it cannot store; such a row never reaches a reader.
    if (BucketStorage::storageFault(text))
        return 0;
    RowDatabase &database = rowDatabase();
    const SqlRow row
        = fuzz::mustSucceed("Reading the stored row", [&] { return database.rowStoredAs(text); });

    std::optional<Project> kit;
    try {
        kit = projectFromRow(row);
    } catch (const std::invalid_argument &) {
    }
    // The list reader logs and leaves out what projectFromRow refuses, and throws nothing.
    const QList<Project> listed
        = fuzz::mustSucceed("Reading the row as a list", [&] { return projectsFromRows({ row }); });
    if (listed.size() != (kit ? 1 : 0) || (kit && !(listed.front() == *kit)))
        fuzz::fail(
            "The list reader disagrees with the row reader: " + jsonExcerpt(row, kShownLength));
    if (!kit)
        return 0;

    Json written
        = fuzz::mustSucceed("Writing the kit as a row", [&] { return projectToRow(*kit); });
    written["id"] = kRowId;
    requireSameKit(*kit,
        fuzz::mustSucceed("Reading the written row", [&] { return projectFromRow(written); }),
        written,
        "from its row");

    const SqlRow stored = fuzz::mustSucceed(
        "Storing the kit with its insert statement", [&] { return database.rowWrittenAs(*kit); });
    requireSameKit(withStoredReals(*kit),
        fuzz::mustSucceed("Reading the stored kit", [&] { return projectFromRow(stored); }),
        stored,
        "from the stored row");
    return 0;
}

} // namespace mosalo
