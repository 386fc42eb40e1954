/*
 * Builds the summary of one year from a list of kits. Both recapFor overloads drop wishlist
 * entries and pass the rest to recapOf, differing only in whether the collection's name groups are
 * counted here or supplied. recapOf takes the totals from statsOverview, then makes its own
 * newest-first list of the year's finished kits, from which the favourites and covers are drawn.
 */
#include "services/stats/stats_recap.h"

#include "services/stats/stats_calculator.h"
#include "services/stats/stats_money.h"
#include "services/stats/stats_rules.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <iterator>

namespace mosalo {

namespace {

// The member pointer lets one function serve both shops and artists. The amount stays 0 because
// favouriteOf ranks by number of kits alone.
QList<StatsNameEntry> nameEntriesOf(
    const QList<Project> &kits, const std::optional<QString> ProjectFields::*field)
{
    QList<StatsNameEntry> entries;
    entries.reserve(kits.size());
    for (const Project &kit : kits)
        entries.append(StatsNameEntry { .amount = 0.0, .name = (*kit).*field });
    return entries;
}

// The favourite among the year's finished kits: most kits in the year, then most in the whole
// collection (its groups of names), then the name that sorts first.
std::optional<QString> favouriteOf(const QList<Project> &finished,
    const QList<StatsNameTotal> &collectionGroups,
    StatsNameKind kind,
    const std::optional<QString> ProjectFields::*field)
{
    QList<StatsNameTotal> groups = groupStatsNames(nameEntriesOf(finished, field), kind);
    if (groups.isEmpty())
        return std::nullopt;
    // Looked up by the group's key, so both groupings must form keys alike. A key absent from the
    // collection counts as 0 kits.
    QHash<QString, int> wholeCollection;
    for (const StatsNameTotal &group : collectionGroups)
        wholeCollection.insert(group.key, group.kits);
    // If two shops have 2 finished kits each this year, but 5 and 7 in the whole collection, the
    // one with 7 wins.
    std::stable_sort(groups.begin(), groups.end(), [&](const auto &a, const auto &b) {
        if (a.kits != b.kits)
            return a.kits > b.kits;
        const int wholeA = wholeCollection.value(a.key);
        const int wholeB = wholeCollection.value(b.key);
        if (wholeA != wholeB)
            return wholeA > wholeB;
        return a.name < b.name;
    });
    return groups.first().name;
}

QList<Project> statsKitsOf(const QList<Project> &kits)
{
    QList<Project> kept;
    kept.reserve(kits.size());
    std::copy_if(kits.begin(), kits.end(), std::back_inserter(kept), isStatsKit);
    return kept;
}

StatsRecap recapOf(const QList<Project> &kept,
    int year,
    const QList<StatsNameTotal> &shops,
    const QList<StatsNameTotal> &artists)
{
    const StatsYear period { .year = year };
    const StatsOverview overview = statsOverview(kept, period);

    // Newest first, each finish date converted once for the order.
    QList<std::pair<qint64, Project>> dated;
    for (const Project &kit : std::as_const(kept)) {
        // contains is true only for a present, valid date, which makes the dereference in the next
        // line valid.
        if (isFinishedStatus(kit->status) && period.contains(kit->dateFinished))
            dated.append({ kit->dateFinished->toMSecsSinceEpoch(), kit });
    }
    // Kits finished at the same instant keep their order from the input, so the choice of covers
    // is repeatable.
    std::stable_sort(
        dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<Project> finished;
    finished.reserve(dated.size());
    for (const auto &[msecs, kit] : std::as_const(dated))
        finished.append(kit);

    StatsRecap recap;
    recap.year = year;
    recap.finished = overview.finished;
    recap.drills = overview.drills;
    recap.hours = overview.hours;
    recap.favouriteShop
        = favouriteOf(finished, shops, StatsNameKind::shop, &ProjectFields::obtainedFrom);
    recap.favouriteArtist
        = favouriteOf(finished, artists, StatsNameKind::artist, &ProjectFields::artistName);
    for (const Project &kit : finished) {
        if (recap.covers.size() >= kRecapMaxCovers)
            break;
        // A kit without a photo takes no place, so older kits move up until the limit is reached.
        if (kit->imageUrl && !kit->imageUrl->isEmpty())
            recap.covers.append(kit);
    }
    return recap;
}

} // namespace

std::optional<int> recapYearAt(const QDateTime &now)
{
    // The month is read after converting to local time, since near midnight a UTC date may fall in
    // another month. On 15 January 2025 the result is 2024.
    const QDate date = now.toLocalTime().date();
    if (date.month() == 12)
        return date.year();
    if (date.month() == 1)
        return date.year() - 1;
    return std::nullopt;
}

StatsRecap recapFor(const QList<Project> &kits, int year)
{
    const QList<Project> kept = statsKitsOf(kits);
    return recapOf(kept,
        year,
        groupStatsNames(nameEntriesOf(kept, &ProjectFields::obtainedFrom), StatsNameKind::shop),
        groupStatsNames(nameEntriesOf(kept, &ProjectFields::artistName), StatsNameKind::artist));
}

// The supplied groups should come from the same kits: they settle ties only, while the year's own
// counts are still taken from `kits`.
StatsRecap recapFor(const QList<Project> &kits, int year, const StatsCollection &collection)
{
    return recapOf(statsKitsOf(kits), year, collection.shops, collection.artists);
}

} // namespace mosalo
