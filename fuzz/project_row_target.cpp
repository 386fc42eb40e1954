#include "fuzz_support.h"
#include "row_database.h"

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
    ProjectFields &fields = kit.edit();
    for (std::optional<double> *real : { &fields.cost,
             &fields.shippingCost,
             &fields.taxCost,
             &fields.numberOfColors,
             &fields.numberOfDrills,
             &fields.priceSold }) {
        *real = storedReal(*real);
    }
    fields.rating = storedReal(fields.rating);
    return kit;
}

void requireSameRowKit(
    const Project &kit, const std::optional<Project> &again, const Json &row, const char *how)
{
    if (!again || !(*again == kit)) {
        fuzz::fail(std::string("A kit does not read back as itself ") + how + ": "
            + jsonExcerpt(row, fuzz::kShownLength));
    }
}

} // namespace

int fuzzProjectRow(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);
    // The download sets aside what it cannot store; such a row never reaches a reader.
    if (BucketStorage::storageFault(text))
        return 0;
    fuzz::RowDatabase &database = fuzz::rowDatabase();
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
        fuzz::fail("The list reader disagrees with the row reader: "
            + jsonExcerpt(row, fuzz::kShownLength));
    if (!kit)
        return 0;

    Json written
        = fuzz::mustSucceed("Writing the kit as a row", [&] { return projectToRow(*kit); });
    written["id"] = fuzz::kRowId;
    requireSameRowKit(*kit,
        fuzz::mustSucceed("Reading the written row", [&] { return projectFromRow(written); }),
        written,
        "from its row");

    const SqlRow stored = fuzz::mustSucceed(
        "Storing the kit with its insert statement", [&] { return database.rowWrittenAs(*kit); });
    requireSameRowKit(withStoredReals(*kit),
        fuzz::mustSucceed("Reading the stored kit", [&] { return projectFromRow(stored); }),
        stored,
        "from the stored row");
    return 0;
}

} // namespace mosalo
