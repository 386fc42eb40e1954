#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

class QByteArray;

// The JSON class is instantiated once, in json.cpp: every file that includes this header uses
// that instantiation instead of compiling its members again, which roughly halves the time to
// compile a file that reads or writes JSON.
extern template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace mosalo {
// Every JSON form of the program keeps its keys in the order they were written.
using Json = nlohmann::ordered_json;

// JSON that comes from outside (stored rows, stream lines, kit JSON, server answers, requests to
// the stand-in) is read only up to this nesting. Every form the program writes stays far below
// it, and so does every recursive walk of a value (copying, comparing, printing) on any thread's
// stack; SQLite's own JSON functions stop at 2,000.
inline constexpr std::size_t kJsonNestingLimit = 128;

// Whether the arrays and objects of `text` nest at most `limit` deep. Looks only at brackets
// outside strings, so it also answers for text that is not JSON at all.
[[nodiscard]] bool jsonNestingWithin(
    std::string_view text, std::size_t limit = kJsonNestingLimit) noexcept;

// Parses outside JSON. Throws `Json::parse_error` for text that is not JSON or nests deeper than
// `kJsonNestingLimit`.
[[nodiscard]] Json parseJson(std::string_view text);

// The same, giving a discarded value (`is_discarded()`) instead of throwing.
[[nodiscard]] Json parseJsonOrDiscarded(std::string_view text) noexcept;
[[nodiscard]] Json parseJsonOrDiscarded(const QByteArray &text) noexcept;

// At most `maxLength` bytes of the compact text of `value`, followed by "…" when cut, for error
// texts and log lines: only the part that is shown is ever printed, however large or deep the
// value is, and the cut never splits a UTF-8 sequence.
[[nodiscard]] std::string jsonExcerpt(const Json &value, std::size_t maxLength = 200);
// The same for a text that came from outside, such as the body of an answer: at most
// `maxLength` bytes of it as it is, followed by "…" when cut.
[[nodiscard]] std::string textExcerpt(const QByteArray &text, std::size_t maxLength = 200);
} // namespace mosalo
