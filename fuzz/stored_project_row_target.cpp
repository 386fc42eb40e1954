/*
 * Compares three ways of reading one stored row: the fast reader, the batch reader given that row
 * twice, and the view's reader over the in-memory database. The batch must agree with the fast
 * reader even on refusal. The view is consulted only for a row the fast reader took and the
 * download can store, so a row the fast reader declines may still be readable there.
 */
#include "fuzz_support.h"
#include "row_database.h"

#include "models/project.h"
#include "platform/sync/bucket_storage.h"
#include "sync/stored_project_reader.h"
#include "sync/sync_schema.h"
#include "utils/json.h"

#include <optional>
#include <stdexcept>

namespace mosalo {

namespace {

// The text is cut before it is copied into the JSON string, so a long input is not copied whole
// for a message.
std::string shownInput(std::string_view text)
{
    return jsonExcerpt(Json(std::string(text.substr(0, fuzz::kShownLength))), fuzz::kShownLength);
}

} // namespace

int fuzzStoredProjectRow(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);
    const StoredRow row { QString::fromStdString(fuzz::kRowId), 1, std::string(text) };
    const std::optional<Project> fast = projectFromStoredRow(row);
    const std::vector<std::optional<Project>> batch = projectsFromStoredRows({ row, row }, 2);
    // Presence is compared before the kits, so batch[0] and batch[1] are dereferenced only when
    // both hold one.
    if (batch.size() != 2 || batch[0].has_value() != fast.has_value()
        || batch[1].has_value() != fast.has_value()
        || (fast && (!(*batch[0] == *fast) || !(*batch[1] == *fast)))) {
        fuzz::fail("The batch reader disagrees with the row reader: " + shownInput(text));
    }
    // The download sets aside what it cannot store; such a row never reaches a reader.
    if (!fast || BucketStorage::storageFault(text))
        return 0;

    // A row the fast reader takes must read as the same kit through the view.
    const SqlRow viewRow
        = fuzz::mustSucceed("Reading the row the fast reader took through the view",
            [&] { return fuzz::rowDatabase().rowStoredAs(text); });
    std::optional<Project> viewKit;
    try {
        viewKit = projectFromRow(viewRow);
    } catch (const std::invalid_argument &error) {
        fuzz::fail(std::string("The fast reader took a row the view's reader refuses (")
            + error.what() + "): " + shownInput(text));
    }
    // The printed forms are compared too, which catches a difference that shows in toString() but
    // not in ==.
    if (!(*viewKit == *fast) || viewKit->toString() != fast->toString()) {
        fuzz::fail("The fast reader and the view's reader read different kits: "
            + fast->toString().toStdString() + " and " + viewKit->toString().toStdString());
    }
    return 0;
}

} // namespace mosalo
