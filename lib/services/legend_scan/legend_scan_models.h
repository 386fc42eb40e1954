#pragma once

#include "services/wire_enum.h"
#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace mosalo {

// The enumerations that travel between the program and the legend-reading service. Each has a
// wire text (what the service sends or is sent), a value name (the C++ name) and a text form
// "<Enumeration>.<value name>" used in logs.

// How the service's reading of a photo went.
enum class LegendScanStatus { ok, tooSmall, nothingFound };
// How sure the service is of a row's code; no mark means it read the row with confidence.
enum class LegendRowMark { corrected, check, notRead, unknown };
// How sure the service is of a row's symbol.
enum class LegendSymbolMark { check, notRead };
// Where the photo came from.
enum class LegendScanSource { camera, gallery, file, paste, drop };
// Why a scan gave no answer.
enum class LegendScanFailure { offline, server, limit, badImage };
// How a scan ended, reported with the outcome of its rows.
enum class LegendOutcomeResult { added, closed };
// What became of one row.
enum class LegendOutcomeHow { kept, unticked, picked, typed, custom, leftOut, inKit };
// What became of one row's symbol.
enum class LegendSymbolHow { kept, typed, photo, none };

MOSALO_DECLARE_WIRE_ENUM(LegendScanStatus)
MOSALO_DECLARE_WIRE_ENUM(LegendRowMark)
MOSALO_DECLARE_WIRE_ENUM(LegendSymbolMark)
MOSALO_DECLARE_WIRE_ENUM(LegendScanSource)
MOSALO_DECLARE_WIRE_ENUM(LegendScanFailure)
MOSALO_DECLARE_WIRE_ENUM(LegendOutcomeResult)
MOSALO_DECLARE_WIRE_ENUM(LegendOutcomeHow)
MOSALO_DECLARE_WIRE_ENUM(LegendSymbolHow)

// A scan that gave no answer, and why. Also raised for a picture that cannot be encoded.
class LegendScanException final : public std::runtime_error {
public:
    explicit LegendScanException(LegendScanFailure failure);
    [[nodiscard]] LegendScanFailure failure() const { return failure_; }
    // "LegendScanException(badImage)".
    [[nodiscard]] QString toString() const;

private:
    LegendScanFailure failure_;
};

// The symbol printed beside a code in the legend.
struct LegendSymbol {
    // The symbol as a letter, digit or sign; never empty when present.
    std::optional<QString> character;
    // The symbol as an outline drawing in the form kitSymbolPath draws; never empty when present.
    std::optional<QString> outline;
    // A small picture of the symbol cut from the photo (encoded image bytes).
    std::optional<QByteArray> picture;
    std::optional<LegendSymbolMark> mark;

    bool operator==(const LegendSymbol &) const = default;

    // A symbol exists only for a JSON object holding the key "mark" (whose value may be null);
    // anything else gives none. Parts that do not read are left out rather than refused.
    [[nodiscard]] static std::optional<LegendSymbol> fromJson(const Json &json);
};

// One row the service read from the legend.
struct LegendRow {
    // The catalogue code the service settled on.
    std::optional<QString> code;
    // What the photo shows in the row's code column.
    std::optional<QString> read;
    std::optional<LegendRowMark> mark;
    // Codes the row could be, offered when it needs a check.
    QStringList candidates;
    // Where the row lies in the picture sent, as fractions of its width and height, from
    // (left, top) to (right, bottom); the null rectangle when the answer gave none. An empty
    // rectangle means no box.
    QRectF box;
    std::optional<LegendSymbol> symbol;

    bool operator==(const LegendRow &) const = default;

    // Throws MalformedAnswer (platform/json_reply.h) for a value that is not an object or a
    // "code" or "read" that is neither text nor absent; every other part reads leniently.
    [[nodiscard]] static LegendRow fromJson(const Json &json);
};

// The service's answer to one scan.
struct LegendScanAnswer {
    // The service's id of the scan, needed for the outcome report.
    std::optional<QString> scanId;
    LegendScanStatus status = LegendScanStatus::ok;
    // In the order of the answer.
    QList<LegendRow> rows;

    bool operator==(const LegendScanAnswer &) const = default;

    // Throws MalformedAnswer for anything the readers refuse: a status that is not one of the
    // wire texts ("Unknown status <value>"), a "scanId" that is not text, "rows" that is not a
    // list of objects, or a row that does not read.
    [[nodiscard]] static LegendScanAnswer fromJson(const Json &json);
};

// What became of one row's symbol.
struct LegendSymbolOutcome {
    // The symbol's letter as saved; none when the saved symbol has no letter.
    std::optional<QString> final;
    LegendSymbolHow how = LegendSymbolHow::none;

    bool operator==(const LegendSymbolOutcome &) const = default;
    // {"final": the letter or null, "how": the wire text}.
    [[nodiscard]] Json toJson() const;
    // "LegendSymbolOutcome(★, typed)", an absent letter as null.
    [[nodiscard]] QString toString() const;
};

// What became of one row of an answer.
struct LegendOutcomeRow {
    // The row's position in the answer's rows, from 0.
    int index = 0;
    // The code the row ended with.
    std::optional<QString> final;
    LegendOutcomeHow how = LegendOutcomeHow::kept;
    std::optional<LegendSymbolOutcome> symbol;

    bool operator==(const LegendOutcomeRow &) const = default;
    // {"index", "final" (null when absent; always written), "how", and "symbol" only when the
    // row has a symbol outcome}.
    [[nodiscard]] Json toJson() const;
    // "LegendOutcomeRow(3, 310, picked)" or "LegendOutcomeRow(3, 310, picked,
    // LegendSymbolOutcome(★, kept))", an absent code as null.
    [[nodiscard]] QString toString() const;
};

} // namespace mosalo
