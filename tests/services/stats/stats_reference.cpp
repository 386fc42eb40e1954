#include "services/stats/stats_reference.h"

#include "services/kit_currencies.h"
#include "utils/saturating.h"

#include <QDate>

#include <algorithm>
#include <iterator>
#include <set>

// The statistics as they were computed before the single pass: a session, a kit date and `now`
// converted to local time for every rule that reads them, over about six passes. Kept verbatim
// (bar the names) as the oracle that the computation of today must equal.

namespace mosalo::test::former {

namespace {

using std::chrono::milliseconds;

int formerYearOf(const QDateTime &date)
{
    return localMonthAt(date.toMSecsSinceEpoch()).year;
}

bool formerContains(int year, const std::optional<QDateTime> &date)
{
    const std::optional<QDateTime> present = presentDate(date);
    return present && formerYearOf(*present) == year;
}

bool formerLiesInPeriod(const StatsPeriod &period, const std::optional<QDateTime> &date)
{
    if (const auto *year = std::get_if<StatsYear>(&period))
        return formerContains(year->year, date);
    return true;
}

bool formerIsPlausibleYear(int year, const QDateTime &now)
{
    return year >= kFirstPlausibleYear && year <= formerYearOf(now);
}

QList<StatsBucket> formerBuckets(const StatsPeriod &period,
    const QList<StatsBucketEntry> &entries,
    std::optional<int> firstKitYear,
    const QDateTime &now)
{
    QList<StatsBucket> buckets;
    if (const auto *year = std::get_if<StatsYear>(&period)) {
        for (int month = 1; month <= 12; ++month)
            buckets.append(StatsBucket { year->year, month, 0.0 });
        for (const StatsBucketEntry &entry : entries) {
            const std::optional<QDateTime> date = presentDate(entry.date);
            if (!date)
                continue;
            const LocalMonth local = localMonthAt(date->toMSecsSinceEpoch());
            if (local.year == year->year)
                buckets[local.month - 1].value += entry.value;
        }
        return buckets;
    }
    const int last = formerYearOf(now);
    const int first = std::max(
        std::min(firstKitYear.value_or(last), last), std::min(kFirstPlausibleYear, last));
    for (int year = first; year <= last; ++year)
        buckets.append(StatsBucket { year, std::nullopt, 0.0 });
    for (const StatsBucketEntry &entry : entries) {
        const std::optional<QDateTime> date = presentDate(entry.date);
        if (!date)
            continue;
        const int year = formerYearOf(*date);
        if (year >= first && year <= last)
            buckets[year - first].value += entry.value;
    }
    return buckets;
}

std::optional<Pace> formerPaceFrom(const QList<Project> &kits, const QDateTime &now)
{
    const QDateTime windowStart = monthsBefore(now, 24);
    QList<PaceSample> samples;
    for (const Project &kit : kits) {
        if (!isStatsKit(kit) || !isFinishedStatus(kit->status))
            continue;
        const std::optional<QDateTime> finished = presentDate(kit->dateFinished);
        if (!finished || *finished < windowStart || *finished > now)
            continue;
        const milliseconds time = countedDuration(kit);
        if (time < std::chrono::hours(1))
            continue;
        const std::optional<KitDrills> drills = drillsOf(kit);
        if (!drills)
            continue;
        samples.append(PaceSample { drills->count, drillShapeOf(kit->drillType), time });
    }
    return paceOf(samples);
}

bool finishedInPeriod(const Project &kit, ProjectStatusTypes status, const StatsPeriod &period)
{
    return kit->status == status && formerLiesInPeriod(period, presentDate(kit->dateFinished));
}

// Largest first, with the stable sort keeping the given order among equals.
template <class T, class Key>
void sortDescendingBy(QList<T> &items, Key key)
{
    std::stable_sort(
        items.begin(), items.end(), [&key](const T &a, const T &b) { return key(a) > key(b); });
}

StatsMoney formerMoney(const QList<Project> &kits,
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
    for (const Project &kit : kits) {
        const Currency currency = currencyOf(kit, displayCurrency);
        const std::optional<double> price = kitCost(kit);
        const std::optional<QDateTime> bought = purchaseDateOf(kit);
        if (formerLiesInPeriod(period, bought)) {
            money.kits += 1;
            if (price) {
                money.pricedKits += 1;
                if (currency == displayCurrency) {
                    money.pricedInCurrency += 1;
                    money.spent += *price;
                    spending.append(StatsBucketEntry { bought, *price });
                    shops.append(StatsNameEntry { *price, kit->obtainedFrom });
                } else {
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
    if (money.soldWithCost > 0)
        money.profit = profit;
    std::sort(others.begin(), others.end(), [](const auto &a, const auto &b) {
        return a.spent != b.spent ? a.spent > b.spent : a.currency.code < b.currency.code;
    });
    money.otherCurrencies = std::move(others);
    money.spending = formerBuckets(period, spending, firstKitYear, now);
    money.topShops = groupStatsNames(shops, StatsNameKind::shop);
    sortDescendingBy(money.topShops, [](const StatsNameTotal &shop) { return shop.total; });
    return money;
}

constexpr int kRecentMonths = 12;

// The start of a session as an optional date, invalid ones counting as missing.
std::optional<QDateTime> startOf(const WorkLogRecord &session)
{
    // In UTC: the same instant, without a time-zone conversion for each of many sessions.
    if (!session.timeStarted.isValid())
        return std::nullopt;
    return presentDate(
        QDateTime::fromMSecsSinceEpoch(session.timeStarted.toMSecsSinceEpoch(), Qt::UTC));
}

bool isLongSession(const WorkLogRecord &session)
{
    return session.duration() > kLongestCountedSession;
}

std::optional<int> firstKitYearOf(const QList<Project> &kits, const QDateTime &now)
{
    std::optional<int> first;
    for (const Project &kit : kits) {
        for (const auto *date :
            { &kit->dateOrdered, &kit->dateReceived, &kit->dateStarted, &kit->dateFinished }) {
            const std::optional<QDateTime> present = presentDate(*date);
            if (!present)
                continue;
            const int year = formerYearOf(*present);
            if (formerIsPlausibleYear(year, now) && (!first || year < *first))
                first = year;
        }
    }
    return first;
}

StatsOverview formerOverviewOf(const QList<Project> &kits, const StatsPeriod &period)
{
    StatsOverview overview;
    for (const Project &kit : kits) {
        if (kit->status == ProjectStatusTypes::abandoned
            && formerLiesInPeriod(period, presentDate(kit->dateAbandoned)))
            overview.abandoned += 1;
        if (isFinishedStatus(kit->status)
            && formerLiesInPeriod(period, presentDate(kit->dateFinished))) {
            if (kit->status == ProjectStatusTypes::completedKept)
                overview.kept += 1;
            else if (kit->status == ProjectStatusTypes::completedSold)
                overview.sold += 1;
            else
                overview.gifted += 1;
            if (const std::optional<KitDrills> drills = drillsOf(kit)) {
                overview.drills += drills->count;
                overview.drillsEstimated = overview.drillsEstimated || drills->estimated;
            }
        }
        if (formerLiesInPeriod(period, purchaseDateOf(kit)))
            overview.added += 1;
        for (const WorkLogRecord &session : kit->workLogRecords) {
            if (isCountedSession(session) && formerLiesInPeriod(period, startOf(session)))
                overview.hours = saturatingAdd(overview.hours, session.duration());
        }
    }
    overview.finished = overview.kept + overview.gifted + overview.sold;
    overview.stashChange = overview.added - overview.finished - overview.abandoned;
    return overview;
}

// The hours worked on any kit from twelve months before `now` (excluded) up to `now`.
double recentHoursOf(const QList<Project> &kits, const QDateTime &now)
{
    const QDateTime windowStart = monthsBefore(now, kRecentMonths);
    milliseconds total(0);
    for (const Project &kit : kits) {
        for (const WorkLogRecord &session : kit->workLogRecords) {
            if (!isCountedSession(session))
                continue;
            const std::optional<QDateTime> started = startOf(session);
            if (started && *started > windowStart && *started <= now)
                total = saturatingAdd(total, session.duration());
        }
    }
    return hoursOf(total);
}

StatsStash stashOf(const QList<Project> &kits,
    const std::optional<Pace> &pace,
    const QDateTime &now,
    const Currency &displayCurrency)
{
    StatsStash stash;
    for (const ProjectStatusTypes status : { ProjectStatusTypes::notReceived,
             ProjectStatusTypes::receivedNotStarted,
             ProjectStatusTypes::started,
             ProjectStatusTypes::onHold })
        stash.byStatus[status] = 0;

    milliseconds remaining(0);
    for (const Project &kit : kits) {
        if (kit->status == ProjectStatusTypes::abandoned)
            stash.abandoned += 1;
        if (!isWaitingStatus(kit->status))
            continue;
        stash.byStatus[kit->status] += 1;
        if (const std::optional<double> price = kitCost(kit)) {
            const Currency currency = currencyOf(kit, displayCurrency);
            if (currency == displayCurrency) {
                stash.money += *price;
            } else {
                StatsCurrencyMoney &entry = statsEntryOf(stash.otherCurrencies, currency);
                entry.money += *price;
                entry.priced += 1;
            }
            stash.pricedKits += 1;
        }
        if (pace) {
            if (const std::optional<milliseconds> left = remainingFor(kit, *pace)) {
                remaining = saturatingAdd(remaining, *left);
                stash.estimatedKits += 1;
            }
        }
        if (kit->status == ProjectStatusTypes::receivedNotStarted) {
            std::optional<QDateTime> since = presentDate(kit->dateReceived);
            if (!since)
                since = presentDate(kit->dateOrdered);
            if (since && (!stash.oldestSince || *since < *stash.oldestSince)) {
                stash.oldestNotStarted = kit;
                stash.oldestSince = since;
            }
        }
    }
    std::sort(stash.otherCurrencies.begin(),
        stash.otherCurrencies.end(),
        [](const auto &a, const auto &b) {
            return a.money != b.money ? a.money > b.money : a.currency.code < b.currency.code;
        });
    if (pace) {
        stash.timeToFinish = remaining;
        const double recentHours = recentHoursOf(kits, now);
        if (recentHours > 0.0)
            stash.monthsToFinish = hoursOf(remaining) / (recentHours / kRecentMonths);
    }
    return stash;
}

QList<int> yearsWithDataOf(const QList<Project> &kits, const QDateTime &now)
{
    std::set<int> years { formerYearOf(now) };
    const auto add = [&years, &now](const std::optional<QDateTime> &date) {
        const std::optional<QDateTime> present = presentDate(date);
        if (!present)
            return;
        const int year = formerYearOf(*present);
        if (formerIsPlausibleYear(year, now))
            years.insert(year);
    };
    for (const Project &kit : kits) {
        add(kit->dateFinished);
        if (kit->status == ProjectStatusTypes::abandoned)
            add(kit->dateAbandoned);
        add(purchaseDateOf(kit));
        for (const WorkLogRecord &session : kit->workLogRecords) {
            if (isCountedSession(session))
                add(startOf(session));
        }
    }
    return QList<int>(years.begin(), years.end());
}

// The months of the period worked through so far, to spread its hours over.
int monthsSoFar(const QList<Project> &kits, const StatsPeriod &period, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    if (const auto *year = std::get_if<StatsYear>(&period)) {
        if (year->year < today.year())
            return 12;
        return year->year == today.year() ? today.month() : 0;
    }
    std::optional<QDateTime> earliest;
    for (const Project &kit : kits) {
        for (const WorkLogRecord &session : kit->workLogRecords) {
            const std::optional<QDateTime> started = startOf(session);
            if (!isCountedSession(session) || !started
                || !formerIsPlausibleYear(formerYearOf(*started), now))
                continue;
            if (!earliest || *started < *earliest)
                earliest = started;
        }
    }
    if (!earliest)
        return 0;
    const QDate first = earliest->toLocalTime().date();
    return (today.year() - first.year()) * 12 + today.month() - first.month() + 1;
}

StatsTime timeOf(const QList<Project> &kits,
    const StatsPeriod &period,
    std::optional<int> firstKitYear,
    milliseconds hours,
    const std::optional<Pace> &pace,
    const QDateTime &now)
{
    StatsTime time;
    time.hours = hours;
    time.pace = pace;
    QList<StatsBucketEntry> entries;
    for (const Project &kit : kits) {
        for (const WorkLogRecord &session : kit->workLogRecords) {
            const std::optional<QDateTime> started = startOf(session);
            if (!isCountedSession(session) || !formerLiesInPeriod(period, started))
                continue;
            time.sessions += 1;
            entries.append(StatsBucketEntry { started, hoursOf(session.duration()) });
        }
    }
    if (const int months = monthsSoFar(kits, period, now); months != 0)
        time.hoursPerMonth = hoursOf(hours) / months;
    time.buckets = formerBuckets(period, entries, firstKitYear, now);

    for (const Project &kit : kits) {
        if (!isFinishedStatus(kit->status)
            || !formerLiesInPeriod(period, presentDate(kit->dateFinished)))
            continue;
        const milliseconds counted = countedDuration(kit);
        if (counted <= milliseconds(0))
            continue;
        if (!time.longest || counted > time.longest->time)
            time.longest = StatsKitTime { kit, counted, std::nullopt };
        const std::optional<KitDrills> drills = drillsOf(kit);
        if (!drills || counted < std::chrono::hours(1))
            continue;
        const double rate = drills->count / hoursOf(counted);
        if (!time.fastest || rate > *time.fastest->rate)
            time.fastest = StatsKitTime { kit, counted, rate };
    }
    return time;
}

StatsHints hintsOf(const QList<Project> &kits, const StatsPeriod &period)
{
    StatsHints hints;
    for (const Project &kit : kits) {
        bool holdsLong = false;
        for (const WorkLogRecord &session : kit->workLogRecords) {
            if (isLongSession(session) && formerLiesInPeriod(period, startOf(session))) {
                hints.longSessions += 1;
                holdsLong = true;
            }
        }
        if (holdsLong)
            hints.longSessionKits.append(kit);
        if (isFinishedStatus(kit->status) && !presentDate(kit->dateFinished))
            hints.noFinishDate.append(kit);
        if (formerLiesInPeriod(period, purchaseDateOf(kit)) && !kitCost(kit))
            hints.noPrice.append(kit);
    }
    return hints;
}

} // namespace

StatsOverview statsOverview(const QList<Project> &kits, const StatsPeriod &period)
{
    return formerOverviewOf(kits, period);
}

QList<Project> recapFinished(const QList<Project> &kits, int year)
{
    QList<Project> finished;
    for (const Project &kit : kits) {
        if (isStatsKit(kit) && isFinishedStatus(kit->status)
            && formerContains(year, kit->dateFinished))
            finished.append(kit);
    }
    std::stable_sort(finished.begin(), finished.end(), [](const Project &a, const Project &b) {
        return *a->dateFinished > *b->dateFinished;
    });
    return finished;
}

StatsSnapshot computeStats(const Currency &displayCurrency,
    const QDateTime &now,
    const StatsPeriod &period,
    const QList<Project> &kits)
{
    QList<Project> kept;
    kept.reserve(kits.size());
    std::copy_if(kits.begin(), kits.end(), std::back_inserter(kept), isStatsKit);

    StatsSnapshot snapshot;
    snapshot.firstKitYear = firstKitYearOf(kept, now);
    const std::optional<Pace> pace = formerPaceFrom(kept, now);
    snapshot.stash = stashOf(kept, pace, now, displayCurrency);
    snapshot.overview = formerOverviewOf(kept, period);
    snapshot.overview.waiting = snapshot.stash.waiting();
    snapshot.yearsWithData = yearsWithDataOf(kept, now);
    snapshot.money = formerMoney(kept, period, displayCurrency, snapshot.firstKitYear, now);
    snapshot.time = timeOf(kept, period, snapshot.firstKitYear, snapshot.overview.hours, pace, now);
    snapshot.collection = statsCollection(kept);
    snapshot.hints = hintsOf(kept, period);
    return snapshot;
}

} // namespace mosalo::test::former
