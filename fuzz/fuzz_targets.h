#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// The fuzz targets of the readers of outside input. Each entry function takes one input as the
// fuzzer hands it over and returns 0 when the reader behaved: it read the input, or refused it
// in the way its contract allows. Anything else is a finding and leaves the function as an
// exception (FuzzFinding for a broken property, or the reader's own unexpected exception) or as a
// crash. The libFuzzer programs and the replay test (tests/fuzz) go through these same functions.

namespace mosalo {

// A property of a reader that an input broke, e.g. a kit that does not read back as itself.
class FuzzFinding final : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

using FuzzEntry = int (*)(const std::uint8_t *data, std::size_t size);

struct FuzzTarget {
    // Also the name of its folders fuzz/corpus/<name> and fuzz/reproducers/<name> and of its
    // program fuzz_<name>.
    const char *name;
    FuzzEntry run;
};

// A kit's JSON text: parseJson, Project::fromJson; a kit that reads must read back as itself
// from its JSON and from that JSON's text.
int fuzzKitJson(const std::uint8_t *data, std::size_t size);
// The data text of a downloaded `projects` row, stored and read through the real view as the
// sync client does; projectFromRow may refuse the row only with std::invalid_argument, and a kit
// that reads must come back as itself through projectToRow and through the insert statement.
int fuzzProjectRow(const std::uint8_t *data, std::size_t size);
// The same data text read straight from the stored row (projectFromStoredRow, and as a batch on
// two threads): it never fails, and a kit it gives is the one projectFromRow reads from the
// view's row.
int fuzzStoredProjectRow(const std::uint8_t *data, std::size_t size);
// The text of the custom-colours row's `data` column (readCustomColorsData) and the same text as
// a document (readCustomColorsJson); what reads must read back the same after it is written.
int fuzzCustomColors(const std::uint8_t *data, std::size_t size);
// Lines of the sync download stream, one per line of the input, through the readers of
// sync_protocol.h in the order the stream client applies them.
int fuzzSyncLine(const std::uint8_t *data, std::size_t size);
// A colour table as shipped in assets/res (ColorCodesService::processColorsFileString).
int fuzzColorTable(const std::uint8_t *data, std::size_t size);
// A message template after a first line of arguments ("<language>;<type>:<value>;…"): checked
// as the catalogue generator checks it and, when sound, filled in with the plural, select and
// number rules of message_format.h.
int fuzzMessageTemplate(const std::uint8_t *data, std::size_t size);

// A kit's symbols file (kitSymbolsFromFileText): what reads must read back the same from the
// text kitSymbolsFileText writes for it; every outline in it, and the whole input as an
// outline, reads through kitSymbolPath alike at two sides and gives only finite points.
int fuzzKitSymbols(const std::uint8_t *data, std::size_t size);

// An update feed (readAppcast): every release it gives may be offered (a version, an http or
// https archive), the versions compare like an order, and the update chosen is newer.
int fuzzAppcast(const std::uint8_t *data, std::size_t size);

// Every target, in a fixed order.
[[nodiscard]] std::span<const FuzzTarget> fuzzTargets();
// The target of that name, or null.
[[nodiscard]] const FuzzTarget *fuzzTargetNamed(std::string_view name);

// Inside a catch block: the type of the exception in flight and its message.
[[nodiscard]] std::string describeCurrentException();

} // namespace mosalo
