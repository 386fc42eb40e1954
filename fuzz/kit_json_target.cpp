#include "fuzz_support.h"

#include "models/project.h"
#include "utils/json.h"

#include <stdexcept>

namespace mosalo {

namespace {

void requireSameKit(const Project &kit, const Project &again, const Json &written, const char *how)
{
    if (!(again == kit)) {
        fuzz::fail(std::string("A kit does not read back as itself ") + how + ": "
            + jsonExcerpt(written, fuzz::kShownLength));
    }
    // Sets and hashes of kits rely on the hash agreeing with equality.
    if (qHash(again) != qHash(kit))
        fuzz::fail("Equal kits hash differently: " + jsonExcerpt(written, fuzz::kShownLength));
}

} // namespace

int fuzzKitJson(const std::uint8_t *data, std::size_t size)
{
    Json json;
    try {
        json = parseJson(fuzz::textOf(data, size));
    } catch (const Json::exception &) {
        return 0; // not JSON, too deep, or a number out of range: refused before the reader
    }
    Project kit;
    try {
        kit = Project::fromJson(json);
    } catch (const std::invalid_argument &) {
        return 0;
    }
    (void)fuzz::mustSucceed("Printing the kit", [&] { return kit.toString(); });

    const Json written = fuzz::mustSucceed("Writing the kit", [&] { return kit.toJson(); });
    const Project again
        = fuzz::mustSucceed("Reading the written kit", [&] { return Project::fromJson(written); });
    requireSameKit(kit, again, written, "from its JSON");

    // A stored document is its JSON text: what the program writes must also read from the text.
    const Project fromText = fuzz::mustSucceed("Reading the written kit's text", [&] {
        return Project::fromJson(
            parseJson(written.dump(-1, ' ', false, Json::error_handler_t::replace)));
    });
    requireSameKit(kit, fromText, written, "from its JSON text");
    return 0;
}

} // namespace mosalo
