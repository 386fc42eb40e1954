/*
 * Turns a list of kits into two results: the money of one period, and the make-up of the whole
 * collection. statsMoney walks the kits once, filing each purchase and sale under its currency and
 * collecting entries that are bucketed and grouped by shop after the loop. statsCollection walks
 * them once too, counting shapes, sizes and tags while gathering shop and artist names. Both pass
 * their names to groupStatsNames, which merges spellings through statsNameKey, and then sort the
 * groups themselves. Nothing is kept between calls.
 */
#include "services/stats/stats_money.h"

#include "models/project.h"
#include "services/kit_currencies.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace mosalo {

namespace {

// Both limits are inclusive: an area of exactly 1600 is small, 1600.5 is medium, and anything
// above 3600 is large.
constexpr double kMostSmallCm2 = 1600.0;
constexpr double kMostMediumCm2 = 3600.0;

// Shop names people shorten or run together, keyed by the lower-case name with every space
// removed.
struct ShopAlias {
    // Must be lower case and free of spaces, because shopAlias compares it with a name reduced in
    // that way; an entry written otherwise would never match.
    const char *compact = nullptr;
    const char *name = nullptr;
};
constexpr ShopAlias kShopAliases[] {
    { "dac", "Diamond Art Club" },
    { "diamondartclub", "Diamond Art Club" },
};

// Expects a name already through tidyName, so the plain space is the only white space left to
// remove. "D A C" becomes "dac" and gives "Diamond Art Club". The compact form serves the table
// lookup alone, so two spellings of an unlisted shop that differ by an inner space stay separate
// groups.
std::optional<QString> shopAlias(const QString &tidied)
{
    QString compact = tidied.toLower();
    compact.remove(QLatin1Char(' '));
    for (const ShopAlias &alias : kShopAliases) {
        if (compact == QLatin1String(alias.compact))
            return QString::fromLatin1(alias.name);
    }
    return std::nullopt;
}

// Trimmed, each run of white space inside made one space.
QString tidyName(const std::optional<QString> &name)
{
    return name ? name->simplified() : QString();
}

// A running group of names while they are counted.
struct NameGroup {
    StatsNameTotal total;
    // Each spelling and how often it was met, in the order first met.
    QList<std::pair<QString, int>> spellings;
};

// The strict comparison lets the earlier spelling win a tie: counts of 2, 3 and 3 give the second
// one. An empty list gives an empty string.
QString mostCommon(const QList<std::pair<QString, int>> &spellings)
{
    const std::pair<QString, int> *best = nullptr;
    for (const auto &spelling : spellings) {
        if (!best || spelling.second > best->second)
            best = &spelling;
    }
    return best ? best->first : QString();
}

// Judges by the finish date and one exact status, so a kit bought in the period but sold outside
// it is no sale of the period.
bool finishedInPeriod(const Project &kit, ProjectStatusTypes status, const StatsPeriod &period)
{
    return kit->status == status && liesInPeriod(period, presentDate(kit->dateFinished));
}

// Largest first, with the stable sort keeping the given order among equals.
template <class T, class Key>
void sortDescendingBy(QList<T> &items, Key key)
{
    std::stable_sort(
        items.begin(), items.end(), [&key](const T &a, const T &b) { return key(a) > key(b); });
}

} // namespace

std::optional<StatsSizeGroup> sizeGroupOf(const Project &kit)
{
    const std::optional<double> area = canvasAreaCm2(kit);
    if (!area)
        return std::nullopt;
    if (*area <= kMostSmallCm2)
        return StatsSizeGroup::small;
    if (*area <= kMostMediumCm2)
        return StatsSizeGroup::medium;
    return StatsSizeGroup::large;
}

std::optional<QString> statsNameKey(const std::optional<QString> &name, StatsNameKind kind)
{
    const QString tidied = tidyName(name);
    if (tidied.isEmpty())
        return std::nullopt;
    if (kind == StatsNameKind::shop) {
        // The full name is lowered as well, so a short form and the written-out name meet under
        // the same key, "diamond art club".
        if (const std::optional<QString> alias = shopAlias(tidied))
            return alias->toLower();
    }
    return tidied.toLower();
}

QList<StatsNameTotal> groupStatsNames(const QList<StatsNameEntry> &entries, StatsNameKind kind)
{
    QList<NameGroup> groups;
    // Holds positions rather than pointers, since appending to the groups can move them in memory.
    QHash<QString, qsizetype> indexByKey;
    for (const StatsNameEntry &entry : entries) {
        const std::optional<QString> key = statsNameKey(entry.name, kind);
        if (!key)
            continue;
        auto found = indexByKey.constFind(*key);
        if (found == indexByKey.constEnd()) {
            found = indexByKey.insert(*key, groups.size());
            NameGroup group;
            group.total.key = *key;
            groups.append(group);
        }
        NameGroup &group = groups[*found];
        group.total.kits += 1;
        group.total.total += entry.amount;
        const QString tidied = tidyName(entry.name);
        // A known shop is counted under its full name, not as typed, so "DAC" twice and "diamond
        // art club" once make one spelling met 3 times.
        const QString spelling
            = kind == StatsNameKind::shop ? shopAlias(tidied).value_or(tidied) : tidied;
        auto counted = std::find_if(group.spellings.begin(),
            group.spellings.end(),
            [&spelling](const auto &known) { return known.first == spelling; });
        if (counted == group.spellings.end())
            group.spellings.append({ spelling, 1 });
        else
            counted->second += 1;
    }
    QList<StatsNameTotal> totals;
    totals.reserve(groups.size());
    for (NameGroup &group : groups) {
        group.total.name = mostCommon(group.spellings);
        totals.append(std::move(group.total));
    }
    return totals;
}

StatsMoney statsMoney(const QList<Project> &kits,
    const StatsPeriod &period,
    const Currency &displayCurrency,
    std::optional<int> firstKitYear,
    const QDateTime &now)
{
    StatsMoney money;
    QList<StatsCurrencyTotal> others;
    QList<StatsBucketEntry> spending;
    QList<StatsNameEntry> shops;
    double profit = 0.0;
    // The purchase and the sale are tested separately, so a kit bought and sold in the same period
    // adds to both.
    for (const Project &kit : kits) {
        const Currency currency = currencyOf(kit, displayCurrency);
        const std::optional<double> price = kitCost(kit);
        const std::optional<QDateTime> bought = purchaseDateOf(kit);
        if (liesInPeriod(period, bought)) {
            money.kits += 1;
            if (price) {
                money.pricedKits += 1;
                if (currency == displayCurrency) {
                    money.pricedInCurrency += 1;
                    money.spent += *price;
                    spending.append(StatsBucketEntry { bought, *price });
                    shops.append(StatsNameEntry { *price, kit->obtainedFrom });
                } else {
                    // The reference is used at once and not kept, because a later append to the
                    // list may invalidate it.
                    StatsCurrencyTotal &entry = statsEntryOf(others, currency);
                    entry.pricedKits += 1;
                    entry.spent += *price;
                }
            }
        }
        if (finishedInPeriod(kit, ProjectStatusTypes::completedSold, period)) {
            const double sale = kitSalePrice(kit).value_or(0.0);
            if (currency == displayCurrency) {
                money.soldKits += 1;
                money.earned += sale;
                if (price) {
                    money.soldWithCost += 1;
                    // The whole price is deducted even when the kit was bought outside the period.
                    // A sale of 30 on a price of 20 adds 10; with no sale price recorded, the same
                    // kit adds -20.
                    profit += sale - *price;
                }
            } else {
                StatsCurrencyTotal &entry = statsEntryOf(others, currency);
                entry.soldKits += 1;
                entry.earned += sale;
            }
        }
        if (finishedInPeriod(kit, ProjectStatusTypes::completedGifted, period))
            money.givenAway += 1;
    }
    // Keeps a profit of exactly 0 apart from having no sold kit to reckon it from.
    if (money.soldWithCost > 0)
        money.profit = profit;
    std::sort(others.begin(), others.end(), [](const auto &a, const auto &b) {
        return a.spent != b.spent ? a.spent > b.spent : a.currency.code < b.currency.code;
    });
    money.otherCurrencies = std::move(others);
    money.spending = statsBuckets(period, spending, firstKitYear, now);
    // Purchases without a shop name drop out here, so the shop totals can add up to less than the
    // amount spent.
    money.topShops = groupStatsNames(shops, StatsNameKind::shop);
    sortDescendingBy(money.topShops, [](const StatsNameTotal &shop) { return shop.total; });
    return money;
}

StatsCollection statsCollection(const QList<Project> &kits)
{
    StatsCollection collection;
    collection.kits = int(kits.size());
    // Shapes and sizes are set to 0 first, so that a group without kits still appears in the
    // result.
    for (const DrillShape shape : { DrillShape::square, DrillShape::round, DrillShape::special })
        collection.shapes[shape] = 0;
    for (const StatsSizeGroup size :
        { StatsSizeGroup::small, StatsSizeGroup::medium, StatsSizeGroup::large })
        collection.sizes[size] = 0;

    QList<StatsNameEntry> shops;
    QList<StatsNameEntry> artists;
    shops.reserve(kits.size());
    artists.reserve(kits.size());
    QHash<QString, qsizetype> tagIndex;
    for (const Project &kit : kits) {
        collection.shapes[drillShapeOf(kit->drillType)] += 1;
        // Kits without a known area are left out, so the size counts can add up to less than the
        // number of kits.
        if (const std::optional<StatsSizeGroup> size = sizeGroupOf(kit))
            collection.sizes[*size] += 1;
        // Starts afresh for each kit, so a tag listed twice on one kit counts once, while the same
        // tag on two kits counts 2.
        QSet<QString> seen;
        for (const QString &tagId : kit->tags) {
            if (seen.contains(tagId))
                continue;
            seen.insert(tagId);
            auto found = tagIndex.constFind(tagId);
            if (found == tagIndex.constEnd()) {
                found = tagIndex.insert(tagId, collection.tags.size());
                collection.tags.append(StatsTagCount { tagId, 0 });
            }
            collection.tags[*found].kits += 1;
        }
        // The amount is 0 because these groups are ordered by their number of kits and not by
        // money.
        shops.append(StatsNameEntry { 0.0, kit->obtainedFrom });
        artists.append(StatsNameEntry { 0.0, kit->artistName });
    }
    // Tags with equal counts stay in the order they were first met.
    sortDescendingBy(collection.tags, [](const StatsTagCount &tag) { return tag.kits; });

    // Names are compared as displayed, by character code, so upper-case letters come before
    // lower-case ones.
    const auto byKitsThenName = [](const StatsNameTotal &a, const StatsNameTotal &b) {
        return a.kits != b.kits ? a.kits > b.kits : a.name < b.name;
    };
    collection.shops = groupStatsNames(shops, StatsNameKind::shop);
    std::stable_sort(collection.shops.begin(), collection.shops.end(), byKitsThenName);
    collection.artists = groupStatsNames(artists, StatsNameKind::artist);
    std::stable_sort(collection.artists.begin(), collection.artists.end(), byKitsThenName);
    return collection;
}

} // namespace mosalo
