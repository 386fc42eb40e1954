/*
 * Builds the two groups of a currency list. The likely currencies are gathered first, in order of
 * priority and without duplicates, and the search is applied afterwards, so the two groups never
 * share a currency.
 */
#include "widgets/currency_choices.h"

namespace mosalo {

namespace {
const QStringList kMostUsedCodes { "USD", "EUR", "GBP", "CAD", "AUD" };
} // namespace

bool currencyMatches(const Currency &currency, const QString &term)
{
    // The term must already be lower case. A symbol has to match as a whole, while part of a code
    // or name is enough.
    return term.isEmpty() || currency.code.toLower().contains(term)
        || currency.name.toLower().contains(term) || currency.symbol().toLower() == term;
}

CurrencyChoices CurrencyChoices::build(const Currency &defaultCurrency,
    const QString &searchText,
    const std::optional<Currency> &selected,
    const QList<Currency> &suggested)
{
    QList<Currency> likely;
    // The first addition fixes the place: a suggested currency that equals the default stays at
    // the front.
    const auto add = [&likely](const Currency &currency) {
        if (!likely.contains(currency))
            likely << currency;
    };
    add(defaultCurrency);
    for (const Currency &currency : suggested)
        add(currency);
    for (const QString &code : kMostUsedCodes)
        add(Currency::fromCode(code));
    // The table loop below cannot supply an unlisted currency, so it is added here.
    if (selected && !selected->isListed())
        add(*selected);

    const QString term = searchText.trimmed().toLower();
    CurrencyChoices choices;
    for (const Currency &currency : likely) {
        if (currencyMatches(currency, term))
            choices.common << currency;
    }
    for (const Currency &currency : Currency::all()) {
        if (!likely.contains(currency) && currencyMatches(currency, term))
            choices.all << currency;
    }
    return choices;
}

std::optional<Currency> CurrencyChoices::first() const
{
    if (!common.isEmpty())
        return common.first();
    if (!all.isEmpty())
        return all.first();
    return std::nullopt;
}

} // namespace mosalo
