#pragma once

#include "models/color_code_item.h"
#include "services/kit_symbols.h"
#include "services/legend_scan/legend_scan_models.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace mosalo {

struct ColorsCatalogue;

// The code lookup of one legend answer: catalogue and custom colours by code key. Built once per
// answer and never changed afterwards.
class LegendColorLists final {
public:
    LegendColorLists() = default;
    // `catalogues` in the order the colour codes service gives them; of several colours with one
    // key the first met wins (catalogues in order, colours in catalogue order, custom colours in
    // list order). Custom colours without a code that has more than white space are left out.
    LegendColorLists(const QList<ColorsCatalogue> &catalogues, const QList<ColorCodeItem> &custom);

    // The key codes are compared by: every run of white space removed, then upper case, so that
    // "ab 310" and "AB310" share "AB310".
    [[nodiscard]] static QString keyOf(const QString &code);

    // A code as the service read it: the DMC, Aurora Borealis and Fairy Dust colours, else the
    // custom colours.
    [[nodiscard]] std::optional<ColorCodeItem> colorOfRead(const QString &code) const;
    // A code the person typed or picked: every catalogue (Diamond Dotz too), else the custom
    // colours.
    [[nodiscard]] std::optional<ColorCodeItem> colorOfTyped(const QString &code) const;

private:
    QHash<QString, ColorCodeItem> scanned_;
    QHash<QString, ColorCodeItem> all_;
    QHash<QString, ColorCodeItem> custom_;
};

// A new custom colour entered for a row.
struct LegendNewColor {
    // The code printed on the canvas; required.
    QString code;
    std::optional<QString> name;
    std::optional<QColor> color;

    bool operator==(const LegendNewColor &) const = default;
};

// What the person chose for a row's symbol; `text` is the typed letter or digit for `typed`.
struct LegendSymbolChoice {
    LegendSymbolHow how = LegendSymbolHow::kept;
    std::optional<QString> text;

    bool operator==(const LegendSymbolChoice &) const = default;
};

// How the person settled a row that needed a check.
enum class LegendRowFix {
    // Settled to the colour of one of its candidates, chosen or typed.
    picked,
    // Settled to a colour none of its candidates stands for.
    typed,
    // Given a new custom colour.
    custom,
};
[[nodiscard]] LegendOutcomeHow outcomeHowOf(LegendRowFix fix);

// One row of the answer as the review holds it.
struct LegendReviewRow {
    // The row's position in the answer, from 0.
    int index = 0;
    LegendRow row;
    // The row had no automatic match; stays true after the person settled it.
    bool needsCheck = false;
    std::optional<ColorCodeItem> match;
    std::optional<LegendNewColor> newColor;
    std::optional<LegendRowFix> fix;
    // For rows without a check: whether the row will be added.
    bool ticked = true;
    // The matched colour is one of the kit's colours already.
    bool inKit = false;
    std::optional<LegendSymbolChoice> symbolChoice;

    bool operator==(const LegendReviewRow &) const = default;

    // Not in the kit and, with a check, matched or given a new colour; without, ticked and
    // matched.
    [[nodiscard]] bool willBeAdded() const;
    // The match; else an item with an empty id and the new colour's code, name and colour; else
    // an empty item.
    [[nodiscard]] ColorCodeItem swatch() const;
    // What the row would save as its symbol: none when the service read no symbol. Its number is
    // the row's place in the printed legend (index + 1).
    [[nodiscard]] std::optional<KitSymbol> symbol() const;
};

// The rows of one answer with the person's fixes. A value: every change gives a new review (or
// an equal one when the change does not apply).
class LegendReview final {
public:
    LegendReview() = default;

    // Matches each row automatically where that is safe: only rows with a code and no mark, or
    // the mark corrected or unknown, against colorOfRead. `kitColorIds` are the colours of the
    // kit's bags required when the answer arrived.
    [[nodiscard]] static LegendReview of(const QList<LegendRow> &rows,
        QSet<QString> kitColorIds,
        std::shared_ptr<const LegendColorLists> lists);

    [[nodiscard]] const QList<LegendReviewRow> &rows() const { return rows_; }
    [[nodiscard]] const QSet<QString> &kitColorIds() const { return kitColorIds_; }
    [[nodiscard]] const LegendColorLists &lists() const { return *lists_; }
    // The row of that index, or null.
    [[nodiscard]] const LegendReviewRow *rowAt(int index) const;

    // What a typed code would be settled to.
    [[nodiscard]] std::optional<ColorCodeItem> colorOfTyped(const QString &code) const;

    // Changes; an index no row has gives an equal review.
    [[nodiscard]] LegendReview toggled(int index) const;
    [[nodiscard]] LegendReview settled(int index, const QString &code) const;
    [[nodiscard]] LegendReview settledWithNewColor(int index, const LegendNewColor &color) const;
    [[nodiscard]] LegendReview symbolChosen(int index, const LegendSymbolChoice &choice) const;
    [[nodiscard]] LegendReview reopened(int index) const;

    // Rows that need a check, in order.
    [[nodiscard]] QList<LegendReviewRow> toCheck() const;
    // Rows without a check that are not in the kit.
    [[nodiscard]] QList<LegendReviewRow> ready() const;
    // Rows without a check that are in the kit.
    [[nodiscard]] QList<LegendReviewRow> alreadyInKit() const;
    // Rows in the kit, settled rows included.
    [[nodiscard]] int inKitCount() const;
    // Rows that need a check and have neither a match nor a new colour.
    [[nodiscard]] int openCount() const;
    // The rows to add, in order, one per colour (a new colour keyed by its code trimmed and in
    // upper case).
    [[nodiscard]] QList<LegendReviewRow> toAdd() const;
    // The symbol of every row that is in the kit or will be added and has one, in row order.
    [[nodiscard]] QList<std::pair<LegendReviewRow, KitSymbol>> symbols() const;
    // What became of each row that has something to report, in row order.
    [[nodiscard]] QList<LegendOutcomeRow> outcome() const;

    // Rows, kit colours and the very same lists.
    bool operator==(const LegendReview &other) const;

private:
    [[nodiscard]] LegendReview changedRow(int index, LegendReviewRow row) const;

    QList<LegendReviewRow> rows_;
    QSet<QString> kitColorIds_;
    std::shared_ptr<const LegendColorLists> lists_ = std::make_shared<const LegendColorLists>();
};

} // namespace mosalo
