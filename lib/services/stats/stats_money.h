#pragma once

#include "models/currency.h"
#include "services/stats/stats_pace.h"
#include "services/stats/stats_rules.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace mosalo {

class Project;

// The money a period cost and earned, each currency kept apart and nothing converted, and the
// make-up of the whole collection. Shops and artists are typed freely, so their names are
// grouped under a key that ignores case and spacing (and, for shops, a few known short forms);
// each group shows its most used spelling.

// The figures of one currency other than the display currency.
struct StatsCurrencyTotal final {
    Currency currency;
    double spent = 0.0;
    int pricedKits = 0;
    double earned = 0.0;
    int soldKits = 0;

    bool operator==(const StatsCurrencyTotal &) const = default;
};

// One group of names: its key, the spelling shown, how many entries it has and their amount.
struct StatsNameTotal final {
    QString key;
    QString name;
    int kits = 0;
    double total = 0.0;

    bool operator==(const StatsNameTotal &) const = default;
};

// What was bought, sold and given away in a period; amounts in the display currency unless the
// field says otherwise.
struct StatsMoney final {
    // The prices of the kits bought in the period and priced in the display currency.
    double spent = 0.0;
    // The kits bought in the period, priced or not.
    int kits = 0;
    // Those of them with a price, in any currency.
    int pricedKits = 0;
    // Those of them priced in the display currency.
    int pricedInCurrency = 0;
    // One entry per other currency with a priced bought kit or a sold kit; most spent first,
    // equal amounts by code.
    QList<StatsCurrencyTotal> otherCurrencies;
    // Display-currency spending per month of the year, or per year in all time.
    QList<StatsBucket> spending;
    // Display-currency spending per shop, most spent first.
    QList<StatsNameTotal> topShops;
    // Sale prices of the kits sold in the period (a missing price counts as 0).
    double earned = 0.0;
    int soldKits = 0;
    // Sale price less price over the sold kits that have a price; none without such a kit.
    std::optional<double> profit;
    int soldWithCost = 0;
    // Kits finished as gifts in the period.
    int givenAway = 0;

    bool operator==(const StatsMoney &) const = default;
};

// Canvas classes: up to 1600 cm², up to 3600 cm², larger.
enum class StatsSizeGroup { small, medium, large };

// How many kits carry a tag.
struct StatsTagCount final {
    QString tagId;
    int kits = 0;

    bool operator==(const StatsTagCount &) const = default;
};

// The make-up of the whole collection, whatever the period.
struct StatsCollection final {
    int kits = 0;
    // By number of kits, then by name.
    QList<StatsNameTotal> shops;
    QList<StatsNameTotal> artists;
    // Every shape and every size group is present, in declaration order.
    std::map<DrillShape, int> shapes;
    std::map<StatsSizeGroup, int> sizes;
    // Most used first.
    QList<StatsTagCount> tags;

    bool operator==(const StatsCollection &) const = default;
};

// Which names are grouped: shops also fold the known short forms of a shop's name.
enum class StatsNameKind { shop, artist };

// A name for grouping.
struct StatsNameEntry final {
    double amount = 0.0;
    std::optional<QString> name;
};

// The figures of `currency` in a list of per-currency figures (any struct with a `currency`
// member); a currency not listed yet is appended with zero figures.
template <class Entry>
[[nodiscard]] Entry &statsEntryOf(QList<Entry> &entries, const Currency &currency)
{
    for (Entry &entry : entries) {
        if (entry.currency == currency)
            return entry;
    }
    Entry entry;
    entry.currency = currency;
    entries.append(entry);
    return entries.last();
}

// The size group of the kit's canvas; none without an area.
[[nodiscard]] std::optional<StatsSizeGroup> sizeGroupOf(const Project &kit);

// The grouping key of a name: trimmed, inner white space made single spaces, lower case; a
// shop's known short form gives its full name's key. None for a missing or blank name.
[[nodiscard]] std::optional<QString> statsNameKey(
    const std::optional<QString> &name, StatsNameKind kind);

// One total per key, in the order the keys are first met; entries without a key are skipped.
// Each group shows its most frequent spelling, the first met among equals.
[[nodiscard]] QList<StatsNameTotal> groupStatsNames(
    const QList<StatsNameEntry> &entries, StatsNameKind kind);

// The money of the period over kits (wishlist entries already left out).
[[nodiscard]] StatsMoney statsMoney(const QList<Project> &kits,
    const StatsPeriod &period,
    const Currency &displayCurrency,
    std::optional<int> firstKitYear,
    const QDateTime &now);

// The make-up of the collection over kits (wishlist entries already left out).
[[nodiscard]] StatsCollection statsCollection(const QList<Project> &kits);

} // namespace mosalo
