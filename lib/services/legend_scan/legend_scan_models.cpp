/*
 * Translates between the service's JSON and the program's scan types. An answer is read from the
 * top down: LegendScanAnswer checks the status and id, then has LegendRow read the rows, which in
 * turn hands the symbol to LegendSymbol. Outcomes go the other way, LegendOutcomeRow::toJson
 * nesting the symbol's outcome in its own object. Reading is strict about the status, the texts
 * "scanId", "code" and "read", and the shape of the row list, where a mismatch throws
 * MalformedAnswer and ends the whole answer. Marks, candidates, boxes and symbols are read
 * leniently, so a bad one costs only that detail.
 */
#include "services/legend_scan/legend_scan_models.h"

#include "platform/json_reply.h"
#include "services/wire_enum.h"

#include <QLatin1String>

#include <array>
#include <string>
#include <utility>

namespace mosalo {

namespace {
// Wire texts are what the service reads and writes; changing one breaks the protocol.
constexpr std::array<WireNamed<LegendScanStatus>, 3> kStatuses { {
    { LegendScanStatus::ok, "ok", "ok" },
    { LegendScanStatus::tooSmall, "tooSmall", "too_small" },
    { LegendScanStatus::nothingFound, "nothingFound", "nothing_found" },
} };
// The second column is the value name and the third the wire text, so notRead travels as
// "not_read". The text "unknown" is a mark of its own; a text missing from this table is read as
// check instead (see readMark).
constexpr std::array<WireNamed<LegendRowMark>, 4> kRowMarks { {
    { LegendRowMark::corrected, "corrected", "corrected" },
    { LegendRowMark::check, "check", "check" },
    { LegendRowMark::notRead, "notRead", "not_read" },
    { LegendRowMark::unknown, "unknown", "unknown" },
} };
// Smaller than the row table: "corrected" or "unknown" on a symbol is not listed here and so reads
// as check.
constexpr std::array<WireNamed<LegendSymbolMark>, 2> kSymbolMarks { {
    { LegendSymbolMark::check, "check", "check" },
    { LegendSymbolMark::notRead, "notRead", "not_read" },
} };
constexpr std::array<WireNamed<LegendScanSource>, 5> kSources { {
    { LegendScanSource::camera, "camera", "camera" },
    { LegendScanSource::gallery, "gallery", "gallery" },
    { LegendScanSource::file, "file", "file" },
    { LegendScanSource::paste, "paste", "paste" },
    { LegendScanSource::drop, "drop", "drop" },
} };
// The value names also make up the text of LegendScanException, which therefore shows badImage and
// not "bad_image".
constexpr std::array<WireNamed<LegendScanFailure>, 4> kFailures { {
    { LegendScanFailure::offline, "offline", "offline" },
    { LegendScanFailure::server, "server", "server" },
    { LegendScanFailure::limit, "limit", "limit" },
    { LegendScanFailure::badImage, "badImage", "bad_image" },
} };
constexpr std::array<WireNamed<LegendOutcomeResult>, 2> kResults { {
    { LegendOutcomeResult::added, "added", "added" },
    { LegendOutcomeResult::closed, "closed", "closed" },
} };
constexpr std::array<WireNamed<LegendOutcomeHow>, 7> kHows { {
    { LegendOutcomeHow::kept, "kept", "kept" },
    { LegendOutcomeHow::unticked, "unticked", "unticked" },
    { LegendOutcomeHow::picked, "picked", "picked" },
    { LegendOutcomeHow::typed, "typed", "typed" },
    { LegendOutcomeHow::custom, "custom", "custom" },
    { LegendOutcomeHow::leftOut, "leftOut", "left_out" },
    { LegendOutcomeHow::inKit, "inKit", "in_kit" },
} };
// "none" is an outcome that is sent; a row without a symbol outcome leaves out the "symbol" key
// altogether.
constexpr std::array<WireNamed<LegendSymbolHow>, 4> kSymbolHows { {
    { LegendSymbolHow::kept, "kept", "kept" },
    { LegendSymbolHow::typed, "typed", "typed" },
    { LegendSymbolHow::photo, "photo", "photo" },
    { LegendSymbolHow::none, "none", "none" },
} };

// For the log texts only, where a missing code and the text "null" look alike. JSON is written
// with textOrNull, which keeps them apart.
QString nullOr(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("null"));
}

// Writes a real JSON null, so the key stays in the object when there is no text.
Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

// A member that must be text when it is there; null counts as absent.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    // A code sent as the number 310 instead of "310" is refused, not converted. An empty text
    // passes and counts as present, unlike in nonEmptyText.
    if (!found->is_string())
        throw MalformedAnswer(std::string("Legend answer holds a ") + found->type_name() + " in "
            + key + ": " + jsonExcerpt(*found));
    return QString::fromStdString(found->get<std::string>());
}

// Text that is there and not empty; anything else is absent.
std::optional<QString> nonEmptyText(const Json &object, const char *key)
{
    // Never refuses: a number, null or "" simply gives none. The type is tested before get_ref,
    // which throws when the value is not text.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()
        || found->get_ref<const std::string &>().empty())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A mark: null or absent gives none, a known wire text its value, any other value check.
template <class E>
std::optional<E> readMark(const Json &object, E fallback)
{
    // E selects the table to look in, so the same text can be known for a row and unknown for a
    // symbol.
    const auto found = object.find("mark");
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (found->is_string()) {
        if (const auto known = fromWireText<E>(QString::fromStdString(found->get<std::string>())))
            return known;
    }
    // Reached by an unlisted text such as "blurred" and by a value such as 7. Both callers pass
    // their check value, so a mark the program does not know asks for a look instead of failing
    // the answer.
    return fallback;
}
} // namespace

// Connects the enumerations with their tables. These stand outside the unnamed namespace, like the
// header's declarations, so that other sources can use the conversions.
MOSALO_DEFINE_WIRE_ENUM(LegendScanStatus, kStatuses)
MOSALO_DEFINE_WIRE_ENUM(LegendRowMark, kRowMarks)
MOSALO_DEFINE_WIRE_ENUM(LegendSymbolMark, kSymbolMarks)
MOSALO_DEFINE_WIRE_ENUM(LegendScanSource, kSources)
MOSALO_DEFINE_WIRE_ENUM(LegendScanFailure, kFailures)
MOSALO_DEFINE_WIRE_ENUM(LegendOutcomeResult, kResults)
MOSALO_DEFINE_WIRE_ENUM(LegendOutcomeHow, kHows)
MOSALO_DEFINE_WIRE_ENUM(LegendSymbolHow, kSymbolHows)

LegendScanException::LegendScanException(LegendScanFailure failure)
    : std::runtime_error(
        ("LegendScanException(" + valueName(failure) + QLatin1Char(')')).toStdString())
    , failure_(failure)
{
}

QString LegendScanException::toString() const
{
    return QString::fromStdString(what());
}

std::optional<LegendSymbol> LegendSymbol::fromJson(const Json &json)
{
    // The key decides, not the content: {"char": "A"} gives no symbol, while {"mark": null} gives
    // one with nothing in it.
    if (!json.is_object() || !json.contains("mark"))
        return std::nullopt;
    LegendSymbol symbol;
    symbol.character = nonEmptyText(json, "char");
    symbol.outline = nonEmptyText(json, "outline");
    if (const auto picture = nonEmptyText(json, "picture")) {
        // The option matters: by default Qt skips characters outside the Base64 alphabet and would
        // return altered bytes instead of reporting an error.
        auto decoded = QByteArray::fromBase64Encoding(
            picture->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Text that is not Base64 only loses the picture; the symbol stays.
        if (decoded && !decoded.decoded.isEmpty())
            symbol.picture = std::move(decoded.decoded);
    }
    // The key is known to exist here, so no mark means that its value was null.
    symbol.mark = readMark(json, LegendSymbolMark::check);
    return symbol;
}

LegendRow LegendRow::fromJson(const Json &json)
{
    if (!json.is_object())
        throw MalformedAnswer(
            "Legend answer holds a row that is not an object: " + jsonExcerpt(json));
    LegendRow row;
    // These two are the only parts of a row that can throw, apart from the row not being an
    // object.
    row.code = optionalText(json, "code");
    row.read = optionalText(json, "read");
    row.mark = readMark(json, LegendRowMark::check);
    // Entries that are not text are dropped and the rest keep their order: ["310", 5, "321"] gives
    // 310 and 321. Anything but a list leaves the candidates empty.
    if (const auto candidates = json.find("candidates");
        candidates != json.end() && candidates->is_array()) {
        for (const Json &candidate : *candidates) {
            if (candidate.is_string())
                row.candidates.append(QString::fromStdString(candidate.get<std::string>()));
        }
    }
    // Needs exactly four numbers; a different length or one side that is not a number leaves the
    // null rectangle.
    if (const auto box = json.find("box");
        box != json.end() && box->is_array() && box->size() == 4) {
        bool numbers = true;
        for (const Json &side : *box)
            numbers = numbers && side.is_number();
        if (numbers) {
            // The numbers are two corners, hence the two points: [0.1, 0.2, 0.5, 0.3] gives a
            // width of 0.4 and a height of 0.1. The constructor taking four numbers would read the
            // last two as width and height.
            row.box = QRectF(QPointF((*box)[0].get<double>(), (*box)[1].get<double>()),
                QPointF((*box)[2].get<double>(), (*box)[3].get<double>()));
        }
    }
    if (const auto symbol = json.find("symbol"); symbol != json.end())
        row.symbol = LegendSymbol::fromJson(*symbol);
    return row;
}

LegendScanAnswer LegendScanAnswer::fromJson(const Json &json)
{
    if (!json.is_object())
        throw MalformedAnswer("Legend answer is not an object: " + jsonExcerpt(json));
    LegendScanAnswer answer;
    const auto status = json.find("status");
    std::optional<LegendScanStatus> known;
    if (status != json.end() && status->is_string())
        known = fromWireText<LegendScanStatus>(QString::fromStdString(status->get<std::string>()));
    // A missing status, one that is not text and an unlisted text all end here. The message shows
    // which it was: a missing one reads "Unknown status null", the others show an excerpt of the
    // value.
    if (!known) {
        std::string shown = "null";
        if (status != json.end()) {
            shown = status->is_string()
                ? textExcerpt(QByteArray::fromStdString(status->get<std::string>()))
                : jsonExcerpt(*status);
        }
        throw MalformedAnswer("Unknown status " + shown);
    }
    answer.status = *known;
    answer.scanId = optionalText(json, "scanId");
    // Rows are read whatever the status says; an absent or null list leaves them empty.
    if (const auto rows = json.find("rows"); rows != json.end() && !rows->is_null()) {
        if (!rows->is_array())
            throw MalformedAnswer(
                std::string("Legend answer holds a ") + rows->type_name() + " in rows");
        answer.rows.reserve(qsizetype(rows->size()));
        // One unreadable row throws and discards the answer. Skipping it would shift the later
        // rows, whose positions the outcome report uses as "index".
        for (const Json &row : *rows)
            answer.rows.append(LegendRow::fromJson(row));
    }
    return answer;
}

Json LegendSymbolOutcome::toJson() const
{
    Json json = Json::object();
    json["final"] = textOrNull(final);
    json["how"] = toWireText(how).toStdString();
    return json;
}

QString LegendSymbolOutcome::toString() const
{
    // Both values go into one arg call, which replaces in a single pass, so a letter text of "%2"
    // is not taken for a placeholder.
    return QStringLiteral("LegendSymbolOutcome(%1, %2)").arg(nullOr(final), valueName(how));
}

Json LegendOutcomeRow::toJson() const
{
    Json json = Json::object();
    json["index"] = index;
    json["final"] = textOrNull(final);
    json["how"] = toWireText(how).toStdString();
    // No key is written without a symbol outcome, whereas a missing code above is written as null.
    if (symbol)
        json["symbol"] = symbol->toJson();
    return json;
}

QString LegendOutcomeRow::toString() const
{
    QString text = QStringLiteral("LegendOutcomeRow(%1, %2, %3")
                       .arg(QString::number(index), nullOr(final), valueName(how));
    // The closing bracket is added only at the end, so the symbol's text falls inside it.
    if (symbol)
        text += QStringLiteral(", ") + symbol->toString();
    return text + QLatin1Char(')');
}

} // namespace mosalo
