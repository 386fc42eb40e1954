/*
 * Builds legend rows and symbols from a few arguments and turns outcome rows into strings, so that
 * tests can state input briefly and compare results as plain lists.
 */
#pragma once

#include "services/legend_scan/legend_scan_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace mosalo::test {

// A row of a legend answer whose photo shows the code it settled on.
inline LegendRow legendRow(const QString &code,
    std::optional<LegendRowMark> mark = std::nullopt,
    QStringList candidates = {},
    std::optional<LegendSymbol> symbol = std::nullopt)
{
    LegendRow row;
    row.code = code;
    // Both fields get the same code; a test of a misread code has to change one afterwards.
    row.read = code;
    row.mark = mark;
    row.candidates = std::move(candidates);
    row.symbol = std::move(symbol);
    return row;
}

inline LegendSymbol legendSymbol(std::optional<QString> character,
    std::optional<QString> outline = std::nullopt,
    std::optional<QByteArray> picture = std::nullopt)
{
    // Filled by position, so the argument order must follow the struct's members; the last one
    // stays empty.
    return LegendSymbol { std::move(character), std::move(outline), std::move(picture), {} };
}

// Keeps row order, one string per row.
inline QStringList outcomeTexts(const QList<LegendOutcomeRow> &rows)
{
    QStringList texts;
    for (const LegendOutcomeRow &row : rows)
        texts << row.toString();
    return texts;
}

} // namespace mosalo::test
