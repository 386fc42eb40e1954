#pragma once

#include "models/currency.h"

#include <QList>

#include <optional>

namespace mosalo {

// The two groups of a currency list for a search text: the likely currencies (the default,
// the suggested ones, the five most used, and a selected currency that is not in the table)
// and the rest of the built-in table, both keeping only the currencies that match the search.
struct CurrencyChoices {
    QList<Currency> common;
    QList<Currency> all;

    [[nodiscard]] static CurrencyChoices build(const Currency &defaultCurrency,
        const QString &searchText,
        const std::optional<Currency> &selected,
        const QList<Currency> &suggested);

    [[nodiscard]] bool isEmpty() const { return common.isEmpty() && all.isEmpty(); }
    // What submitting the search picks: the first common currency, else the first of the rest.
    [[nodiscard]] std::optional<Currency> first() const;
    bool operator==(const CurrencyChoices &) const = default;
};

// Whether a currency matches a search term (trimmed, lower case; empty matches everything):
// by code or name containing it, or by a symbol equal to it.
[[nodiscard]] bool currencyMatches(const Currency &currency, const QString &term);

} // namespace mosalo
