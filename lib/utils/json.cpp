/*
 * Reads JSON under a nesting limit and prints shortened values for messages. Both parse paths scan
 * the raw text with jsonNestingWithin before the library builds a value, so input that is too deep
 * is turned away early. The excerpt functions let the text run past its limit as the sign that it
 * must be cut, then trim it and add the mark.
 */
#include "utils/json.h"

#include <QByteArray>

template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace mosalo {

namespace {
constexpr auto kReplaceInvalid = Json::error_handler_t::replace;

[[noreturn]] void failTooDeep()
{
    throw Json::parse_error::create(
        113, 0, "nesting deeper than " + std::to_string(kJsonNestingLimit) + " levels", nullptr);
}

void appendString(const std::string &text, std::string &out, std::size_t limit)
{
    // Escape only as much as can still be shown.
    const std::size_t room = limit - std::min(out.size(), limit) + 1;
    // The extra byte in `room` makes a long string overrun the limit, so that jsonExcerpt sees it
    // was cut: with limit 200 and 190 bytes written, 11 bytes are taken. If that splits a UTF-8
    // sequence, the replace handler writes a substitute instead of throwing, at the earliest on
    // the last byte kept, where cutAtCharacter drops it.
    out += Json(text.substr(0, room)).dump(-1, ' ', false, kReplaceInvalid);
}

// Each level writes at least one character before it goes deeper and nothing is written past the
// limit, so the recursion is never deeper than the excerpt is long.
void appendExcerpt(const Json &value, std::string &out, std::size_t limit)
{
    if (out.size() > limit)
        return;
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && out.size() <= limit; ++it) {
            if (!first)
                out += ',';
            first = false;
            appendString(it.key(), out, limit);
            out += ':';
            appendExcerpt(it.value(), out, limit);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && out.size() <= limit; ++it) {
            if (!first)
                out += ',';
            first = false;
            appendExcerpt(*it, out, limit);
        }
        out += ']';
    } else if (value.is_string()) {
        appendString(value.get_ref<const std::string &>(), out, limit);
    } else {
        out += value.dump(-1, ' ', false, kReplaceInvalid);
    }
}

// Cuts `text` to at most `length` bytes without leaving half of a UTF-8 sequence at its end.
void cutAtCharacter(std::string &text, std::size_t length)
{
    text.resize(length);
    // Steps back over continuation bytes to the lead byte, whose value tells how long the sequence
    // must be. "aé" cut to 2 bytes ends in 0xC3, which needs 2 bytes but has 1, so only "a" stays.
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t needed = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (text.size() - (start - 1) < needed)
        text.resize(start - 1);
}
} // namespace

bool jsonNestingWithin(std::string_view text, std::size_t limit) noexcept
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            // A stray closing bracket must not take the unsigned depth below zero, where it would
            // wrap to a huge number.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

Json parseJson(std::string_view text)
{
    if (!jsonNestingWithin(text))
        failTooDeep();
    return Json::parse(text);
}

Json parseJsonOrDiscarded(std::string_view text) noexcept
{
    if (!jsonNestingWithin(text))
        return Json(Json::value_t::discarded);
    try {
        return Json::parse(text, nullptr, false);
    } catch (...) {
        // Only an allocation can fail here.
        return Json(Json::value_t::discarded);
    }
}

Json parseJsonOrDiscarded(const QByteArray &text) noexcept
{
    return parseJsonOrDiscarded(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

std::string textExcerpt(const QByteArray &text, std::size_t maxLength)
{
    // One byte more than the limit is enough to tell a cut text from a complete one, without
    // copying a large body.
    std::string out = text.left(static_cast<qsizetype>(maxLength) + 1).toStdString();
    if (out.size() > maxLength) {
        cutAtCharacter(out, maxLength);
        out += "…";
    }
    return out;
}

std::string jsonExcerpt(const Json &value, std::size_t maxLength)
{
    std::string out;
    appendExcerpt(value, out, maxLength);
    if (out.size() > maxLength) {
        cutAtCharacter(out, maxLength);
        out += "…";
    }
    return out;
}
} // namespace mosalo
