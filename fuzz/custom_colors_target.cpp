#include "fuzz_support.h"

#include "sync/sync_schema.h"
#include "utils/json.h"

#include <optional>
#include <stdexcept>

namespace mosalo {

namespace {

// The repositories write back what they read (the readable colours, then the unreadable entries
// unchanged), so a list that reads must read the same from the text that is written for it.
void requireSameAfterWriting(const StoredCustomColors &stored)
{
    const Json document = fuzz::mustSucceed(
        "Writing the custom colours", [&] { return customColorsDocument(stored); });
    const std::string text = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    const StoredCustomColors again = fuzz::mustSucceed(
        "Reading the written custom colours", [&] { return readCustomColorsData(Json(text)); });
    if (!(again == stored))
        fuzz::fail("Custom colours do not read back as written: "
            + jsonExcerpt(document, fuzz::kShownLength));
}

} // namespace

int fuzzCustomColors(const std::uint8_t *data, std::size_t size)
{
    const std::string text(fuzz::textOf(data, size));

    // The `data` column as the sync database's view gives it: always a text.
    std::optional<StoredCustomColors> fromRow;
    try {
        fromRow = readCustomColorsData(Json(text));
    } catch (const std::invalid_argument &) {
    }
    if (fromRow)
        requireSameAfterWriting(*fromRow);

    // The same list as a field of a document of the document store.
    const Json document = parseJsonOrDiscarded(text);
    if (!document.is_object())
        return 0;
    const auto found = document.find("customColors");
    std::optional<StoredCustomColors> fromDocument;
    try {
        fromDocument = readCustomColorsJson(found == document.end() ? Json(nullptr) : *found);
    } catch (const std::invalid_argument &) {
    }
    if (fromDocument)
        requireSameAfterWriting(*fromDocument);
    if (fromRow.has_value() != fromDocument.has_value()
        || (fromRow && !(*fromRow == *fromDocument)))
        fuzz::fail("A row and a document of the same text read differently: "
            + text.substr(0, fuzz::kShownLength));
    return 0;
}

} // namespace mosalo
