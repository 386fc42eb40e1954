#include "services/stats/stats_calculator.h"

#include "services/kit_currencies.h"
#include "utils/saturating.h"

#include <QDate>

#include <algorithm>
#include <iterator>
#include <set>

namespace mosalo {

namespace {

using std::chrono::milliseconds;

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
            const int year = localYearOf(*present);
            if (isPlausibleYear(year, now) && (!first || year < *first))
                first = year;
        }
    }
    return first;
}

StatsOverview overviewOf(const QList<Project> &kits, const StatsPeriod &period)
{
    StatsOverview overview;
    for (const Project &kit : kits) {
        if (kit->status == ProjectStatusTypes::abandoned
            && liesInPeriod(period, presentDate(kit->dateAbandoned)))
            overview.abandoned += 1;
        if (isFinishedStatus(kit->status) && liesInPeriod(period, presentDate(kit->dateFinished))) {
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
        if (liesInPeriod(period, purchaseDateOf(kit)))
            overview.added += 1;
        for (const WorkLogRecord &session : kit->workLogRecords) {
            if (isCountedSession(session) && liesInPeriod(period, startOf(session)))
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
    std::set<int> years { localYearOf(now) };
    const auto add = [&years, &now](const std::optional<QDateTime> &date) {
        const std::optional<QDateTime> present = presentDate(date);
        if (!present)
            return;
        const int year = localYearOf(*present);
        if (isPlausibleYear(year, now))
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
                || !isPlausibleYear(localYearOf(*started), now))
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
            if (!isCountedSession(session) || !liesInPeriod(period, started))
                continue;
            time.sessions += 1;
            entries.append(StatsBucketEntry { started, hoursOf(session.duration()) });
        }
    }
    if (const int months = monthsSoFar(kits, period, now); months != 0)
        time.hoursPerMonth = hoursOf(hours) / months;
    time.buckets = statsBuckets(period, entries, firstKitYear, now);

    for (const Project &kit : kits) {
        if (!isFinishedStatus(kit->status) || !liesInPeriod(period, presentDate(kit->dateFinished)))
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
            if (isLongSession(session) && liesInPeriod(period, startOf(session))) {
                hints.longSessions += 1;
                holdsLong = true;
            }
        }
        if (holdsLong)
            hints.longSessionKits.append(kit);
        if (isFinishedStatus(kit->status) && !presentDate(kit->dateFinished))
            hints.noFinishDate.append(kit);
        if (liesInPeriod(period, purchaseDateOf(kit)) && !kitCost(kit))
            hints.noPrice.append(kit);
    }
    return hints;
}

} // namespace

int StatsStash::waiting() const
{
    int total = 0;
    for (const auto &[status, count] : byStatus)
        total += count;
    return total;
}

std::optional<std::chrono::seconds> StatsTime::averageSession() const
{
    if (sessions == 0)
        return std::nullopt;
    return std::chrono::seconds(
        std::chrono::duration_cast<std::chrono::seconds>(hours).count() / sessions);
}

StatsOverview statsOverview(const QList<Project> &kits, const StatsPeriod &period)
{
    return overviewOf(kits, period);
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
    const std::optional<Pace> pace = paceFrom(kept, now);
    snapshot.stash = stashOf(kept, pace, now, displayCurrency);
    snapshot.overview = overviewOf(kept, period);
    snapshot.overview.waiting = snapshot.stash.waiting();
    snapshot.yearsWithData = yearsWithDataOf(kept, now);
    snapshot.money = statsMoney(kept, period, displayCurrency, snapshot.firstKitYear, now);
    snapshot.time = timeOf(kept, period, snapshot.firstKitYear, snapshot.overview.hours, pace, now);
    snapshot.collection = statsCollection(kept);
    snapshot.hints = hintsOf(kept, period);
    return snapshot;
}

} // namespace mosalo
