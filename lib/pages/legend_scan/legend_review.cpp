/*
 * Matches the rows of a scanned legend to known colours, takes the person's corrections and
 * derives what to add and report. LegendColorLists indexes colours by normalised code, and
 * LegendReview::of() looks the rows up there; a row left without a match needs a check. That flag
 * is not changed later and decides what a row accepts: toggled() works on rows without it, while
 * settled(), settledWithNewColor() and reopened() work on rows with it. A change edits a copy of
 * the row and returns a new review through changedRow(), with the colour lists shared by pointer.
 * Results such as toAdd(), symbols() and outcome() are computed from the rows at each call.
 */
#include "pages/legend_scan/legend_review.h"

#include "services/color_codes_service.h"
#include "utils/logger.h"

#include <QChar>
#include <QStringList>

#include <algorithm>

namespace mosalo {

namespace {
// Names are compared exactly, case included. Colours of other catalogues are found by typed codes
// only, not by codes the service read.
const QStringList kScannedCatalogues
    = { QStringLiteral("DMC"), QStringLiteral("Aurora Borealis"), QStringLiteral("Fairy Dust") };

bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

// The code a catalogue colour is known by: its code, else its id.
QString catalogueCodeOf(const ColorCodeItem &item)
{
    return hasText(item.colorCode) ? *item.colorCode : item.colorId;
}

std::optional<ColorCodeItem> find(const QHash<QString, ColorCodeItem> &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

// A row the service read with confidence, or whose code it corrected or does not know.
bool matchedAutomatically(const LegendRow &row)
{
    // A row with another mark is not looked up at all, so it goes to the check even if its code is
    // a known one.
    return row.code
        && (!row.mark || *row.mark == LegendRowMark::corrected
            || *row.mark == LegendRowMark::unknown);
}
// A code holding a control character other than white space: no catalogue has one, and a custom
// colour is never made with one.
bool hasControlCharacter(const QString &code)
{
    return std::any_of(code.cbegin(), code.cend(),
        [](QChar c) { return c.category() == QChar::Other_Control && !c.isSpace(); });
}
} // namespace

LegendColorLists::LegendColorLists(
    const QList<ColorsCatalogue> &catalogues, const QList<ColorCodeItem> &custom)
{
    for (const ColorsCatalogue &catalogue : catalogues) {
        const bool scanned = kScannedCatalogues.contains(catalogue.name);
        for (const ColorCodeItem &item : catalogue.colors) {
            const QString key = keyOf(catalogueCodeOf(item));
            // An empty key would let a blank code find a colour.
            if (key.isEmpty())
                continue;
            // QHash::insert replaces an existing value, so this test is what makes the first
            // colour win.
            if (!all_.contains(key))
                all_.insert(key, item);
            // The first colour is chosen separately for this map. If a catalogue outside the
            // scanned ones comes first with key "310" and DMC has "310" too, a typed 310 gives the
            // former and a read 310 gives the DMC colour.
            if (scanned && !scanned_.contains(key))
                scanned_.insert(key, item);
        }
    }
    for (const ColorCodeItem &item : custom) {
        // Unlike catalogue colours, a custom colour does not fall back to its id as the code.
        if (!hasText(item.colorCode))
            continue;
        const QString key = keyOf(*item.colorCode);
        if (!custom_.contains(key))
            custom_.insert(key, item);
    }
}

QString LegendColorLists::keyOf(const QString &code)
{
    QString key;
    key.reserve(code.size());
    for (const QChar c : code) {
        if (!c.isSpace())
            key.append(c);
    }
    return key.toUpper();
}

std::optional<ColorCodeItem> LegendColorLists::colorOfRead(const QString &code) const
{
    const QString key = keyOf(code);
    // Catalogue colours come before custom ones, so a custom colour with the same key is not
    // reached.
    if (auto item = find(scanned_, key))
        return item;
    return find(custom_, key);
}

std::optional<ColorCodeItem> LegendColorLists::colorOfTyped(const QString &code) const
{
    const QString key = keyOf(code);
    if (auto item = find(all_, key))
        return item;
    return find(custom_, key);
}

LegendOutcomeHow outcomeHowOf(LegendRowFix fix)
{
    switch (fix) {
    case LegendRowFix::picked:
        return LegendOutcomeHow::picked;
    case LegendRowFix::typed:
        return LegendOutcomeHow::typed;
    case LegendRowFix::custom:
        return LegendOutcomeHow::custom;
    }
    return LegendOutcomeHow::typed;
}

bool LegendReviewRow::willBeAdded() const
{
    // Tested first, so a checked row that was settled to a colour of the kit is not added again.
    if (inKit)
        return false;
    // The tick plays no part for a row with a check; being settled is what adds it.
    if (needsCheck)
        return match || newColor;
    return ticked && match;
}

ColorCodeItem LegendReviewRow::swatch() const
{
    if (match)
        return *match;
    if (newColor)
        return ColorCodeItem { QString(), newColor->code, newColor->name, newColor->color };
    return {};
}

std::optional<KitSymbol> LegendReviewRow::symbol() const
{
    if (!row.symbol)
        return std::nullopt;
    const LegendSymbol &read = *row.symbol;
    KitSymbol symbol;
    symbol.number = index + 1;
    // No choice counts as kept. The typed case below can therefore rely on symbolChoice being set.
    const LegendSymbolHow how = symbolChoice ? symbolChoice->how : LegendSymbolHow::kept;
    switch (how) {
    case LegendSymbolHow::typed:
        symbol.character = symbolChoice->text;
        break;
    case LegendSymbolHow::photo:
        symbol.picture = read.picture;
        break;
    // The result is still a symbol, carrying the row's number but no character, outline or
    // picture.
    case LegendSymbolHow::none:
        break;
    case LegendSymbolHow::kept:
        // Exactly one form is passed on, in the order outline, character, picture. A row read with
        // both an outline and a character keeps just the outline.
        if (read.outline)
            symbol.outline = read.outline;
        else if (read.character)
            symbol.character = read.character;
        else
            symbol.picture = read.picture;
        break;
    }
    return symbol;
}

LegendReview LegendReview::of(const QList<LegendRow> &rows,
    QSet<QString> kitColorIds,
    std::shared_ptr<const LegendColorLists> lists)
{
    LegendReview review;
    review.kitColorIds_ = std::move(kitColorIds);
    // A null pointer leaves the default empty lists in place, so lists_ can be dereferenced
    // everywhere without a test.
    if (lists)
        review.lists_ = std::move(lists);
    review.rows_.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        LegendReviewRow row;
        row.index = i;
        row.row = rows.at(i);
        // At most 20 characters are logged, percent-encoded, so that control characters do not
        // reach the log raw.
        if (row.row.code && hasControlCharacter(*row.row.code)) {
            // Left for the person to check: no colour is known by such a code.
            logger().w(QStringLiteral("A legend row's code holds control characters: ")
                + QString::fromLatin1(row.row.code->left(20).toUtf8().toPercentEncoding()));
        }
        if (matchedAutomatically(row.row))
            row.match = review.lists_->colorOfRead(*row.row.code);
        // From here on, a row without a check has a match; outcome() relies on this when it reads
        // the match of a ticked row.
        row.needsCheck = !row.match;
        row.inKit = row.match && review.kitColorIds_.contains(row.match->colorId);
        review.rows_.append(std::move(row));
    }
    return review;
}

// The pointer leads into this review's own rows, so it must not outlive the review.
const LegendReviewRow *LegendReview::rowAt(int index) const
{
    // Rows are in answer order, so the index is the position; the search covers a review built
    // from a part of an answer all the same.
    if (index >= 0 && index < rows_.size() && rows_.at(index).index == index)
        return &rows_.at(index);
    const auto it = std::find_if(rows_.cbegin(), rows_.cend(),
        [index](const LegendReviewRow &row) { return row.index == index; });
    return it == rows_.cend() ? nullptr : &*it;
}

std::optional<ColorCodeItem> LegendReview::colorOfTyped(const QString &code) const
{
    return lists_->colorOfTyped(code);
}

LegendReview LegendReview::changedRow(int index, LegendReviewRow row) const
{
    // The loop works on the copy and this review stays as it was. If no row has the index, the
    // copy is returned unchanged.
    LegendReview next = *this;
    for (LegendReviewRow &each : next.rows_) {
        if (each.index == index) {
            each = std::move(row);
            break;
        }
    }
    return next;
}

LegendReview LegendReview::toggled(int index) const
{
    const LegendReviewRow *row = rowAt(index);
    // Rows with a check are settled or reopened instead, and a colour already in the kit has
    // nothing to tick.
    if (!row || row->needsCheck || row->inKit)
        return *this;
    LegendReviewRow next = *row;
    next.ticked = !next.ticked;
    return changedRow(index, std::move(next));
}

LegendReview LegendReview::settled(int index, const QString &code) const
{
    const LegendReviewRow *row = rowAt(index);
    // A row settled earlier passes too, so a new code replaces the old answer without reopening
    // the row first.
    if (!row || !row->needsCheck)
        return *this;
    const auto color = colorOfTyped(code);
    if (!color)
        return *this;
    // Candidates are compared by the colour they lead to, not by their text: typing "ab 310"
    // counts as picked when a candidate reads "AB310" and both find the same colour. A candidate
    // that no list knows cannot count.
    const bool candidate
        = std::any_of(row->row.candidates.cbegin(), row->row.candidates.cend(),
            [&](const QString &each) {
                const auto other = colorOfTyped(each);
                return other && other->colorId == color->colorId;
            });
    LegendReviewRow next = *row;
    next.match = color;
    // A row holds a match or a new colour, not both; settledWithNewColor() clears the other side
    // in the same way.
    next.newColor.reset();
    next.fix = candidate ? LegendRowFix::picked : LegendRowFix::typed;
    next.ticked = true;
    // Worked out again because the settled colour may be in the kit already, in which case
    // willBeAdded() turns false.
    next.inKit = kitColorIds_.contains(color->colorId);
    return changedRow(index, std::move(next));
}

LegendReview LegendReview::settledWithNewColor(int index, const LegendNewColor &color) const
{
    // A code that is already known settles the row to the existing colour, and the entered name
    // and colour are dropped. This keeps a second colour from being made for the same code.
    if (colorOfTyped(color.code))
        return settled(index, color.code);
    const LegendReviewRow *row = rowAt(index);
    if (!row || !row->needsCheck || color.code.trimmed().isEmpty()
        || hasControlCharacter(color.code))
        return *this;
    LegendReviewRow next = *row;
    next.match.reset();
    next.newColor = color;
    next.fix = LegendRowFix::custom;
    next.ticked = true;
    next.inKit = false;
    return changedRow(index, std::move(next));
}

LegendReview LegendReview::symbolChosen(int index, const LegendSymbolChoice &choice) const
{
    // The symbol can be chosen whether or not the row needs a check, provided the service read a
    // symbol.
    const LegendReviewRow *row = rowAt(index);
    if (!row || !row->row.symbol)
        return *this;
    LegendReviewRow next = *row;
    next.symbolChoice = choice;
    return changedRow(index, std::move(next));
}

LegendReview LegendReview::reopened(int index) const
{
    const LegendReviewRow *row = rowAt(index);
    if (!row || !row->needsCheck)
        return *this;
    // Everything the settling wrote is cleared, but the symbol choice is kept.
    LegendReviewRow next = *row;
    next.match.reset();
    next.newColor.reset();
    next.fix.reset();
    next.ticked = true;
    next.inKit = false;
    return changedRow(index, std::move(next));
}

QList<LegendReviewRow> LegendReview::toCheck() const
{
    QList<LegendReviewRow> rows;
    for (const LegendReviewRow &row : rows_) {
        // Settled rows stay in this list; openCount() is the number that falls as they are
        // settled.
        if (row.needsCheck)
            rows.append(row);
    }
    return rows;
}

QList<LegendReviewRow> LegendReview::ready() const
{
    QList<LegendReviewRow> rows;
    for (const LegendReviewRow &row : rows_) {
        if (!row.needsCheck && !row.inKit)
            rows.append(row);
    }
    return rows;
}

QList<LegendReviewRow> LegendReview::alreadyInKit() const
{
    QList<LegendReviewRow> rows;
    for (const LegendReviewRow &row : rows_) {
        if (!row.needsCheck && row.inKit)
            rows.append(row);
    }
    return rows;
}

int LegendReview::inKitCount() const
{
    return int(std::count_if(
        rows_.cbegin(), rows_.cend(), [](const LegendReviewRow &row) { return row.inKit; }));
}

int LegendReview::openCount() const
{
    return int(std::count_if(rows_.cbegin(), rows_.cend(), [](const LegendReviewRow &row) {
        return row.needsCheck && !row.match && !row.newColor;
    }));
}

QList<LegendReviewRow> LegendReview::toAdd() const
{
    QList<LegendReviewRow> rows;
    QSet<QString> keys;
    for (const LegendReviewRow &row : rows_) {
        if (!row.willBeAdded())
            continue;
        // The prefix keeps a new colour's code apart from colour ids in the one set. "ab1 " and
        // "AB1" both give "new:AB1", so the first row is added and the second skipped. Without a
        // match, willBeAdded() has made sure that newColor is set.
        const QString key = row.match
            ? row.match->colorId
            : QStringLiteral("new:") + row.newColor->code.trimmed().toUpper();
        if (keys.contains(key))
            continue;
        keys.insert(key);
        rows.append(row);
    }
    return rows;
}

QList<std::pair<LegendReviewRow, KitSymbol>> LegendReview::symbols() const
{
    QList<std::pair<LegendReviewRow, KitSymbol>> symbols;
    for (const LegendReviewRow &row : rows_) {
        // Rows are not merged by colour here as they are in toAdd(): two rows of one colour each
        // give their own symbol.
        if (!row.inKit && !row.willBeAdded())
            continue;
        if (auto symbol = row.symbol())
            symbols.append({ row, std::move(*symbol) });
    }
    return symbols;
}

QList<LegendOutcomeRow> LegendReview::outcome() const
{
    QList<LegendOutcomeRow> outcome;
    for (const LegendReviewRow &row : rows_) {
        std::optional<LegendSymbolOutcome> symbol;
        // A symbol is reported only when a choice was made, even if that choice was to keep it.
        // The character stays empty when an outline or a picture is what would be saved.
        if (row.symbolChoice) {
            const auto saved = row.symbol();
            symbol = LegendSymbolOutcome { saved ? saved->character : std::nullopt,
                row.symbolChoice->how };
        }
        LegendOutcomeRow out { row.index, std::nullopt, LegendOutcomeHow::kept, symbol };
        // Tested before the kit, so a row settled to a colour of the kit reports how it was
        // settled, not that it was in the kit.
        if (row.needsCheck) {
            if (row.newColor)
                out.final = row.newColor->code;
            else if (row.match)
                out.final = catalogueCodeOf(*row.match);
            // An unsettled row has no fix and is reported as left out, without a final code.
            out.how = row.fix ? outcomeHowOf(*row.fix) : LegendOutcomeHow::leftOut;
        } else if (row.inKit) {
            out.how = LegendOutcomeHow::inKit;
        } else if (row.ticked) {
            // A ticked row that matched by itself and has no symbol choice is omitted, since the
            // person changed nothing about it.
            if (!symbol)
                continue;
            out.final = catalogueCodeOf(*row.match);
            out.how = LegendOutcomeHow::kept;
        } else {
            out.how = LegendOutcomeHow::unticked;
        }
        outcome.append(std::move(out));
    }
    return outcome;
}

bool LegendReview::operator==(const LegendReview &other) const
{
    // The lists are compared by address, not by content: reviews built from separate but equal
    // lists differ, and so do two default-made reviews, as each creates its own empty lists.
    return lists_ == other.lists_ && kitColorIds_ == other.kitColorIds_ && rows_ == other.rows_;
}

} // namespace mosalo
