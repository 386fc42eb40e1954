/*
 * Computes the statistics of a kit collection for one year or for all time. computeStats selects
 * the kits, passes each through StatsPass::add, which reads its dates and sessions once, and lets
 * finish derive the figures that need totals, such as pace, averages and time left. PeriodBounds
 * and Calendar work out local year and month boundaries beforehand, so a session is placed by
 * comparing milliseconds. Figures of the period stand next to others that ignore it, such as the
 * stash, the pace and the recent hours. statsOverview computes the overview alone by the same
 * counting rules.
 */
#include "services/stats/stats_calculator.h"

#include "services/kit_currencies.h"
#include "utils/saturating.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <vector>

namespace mosalo {

namespace {

using std::chrono::milliseconds;

// Serves both as the length of the recent window and as the divisor for its monthly average in
// finishStash, so the two stay in step.
constexpr int kRecentMonths = 12;

// A kit's date read once: whether it is present and valid, and its local year and month.
struct KitDate {
    // Points into the kit's own date, so a KitDate must not outlive the kit or a change of that
    // date.
    const QDateTime *at = nullptr;
    LocalMonth local;

    explicit operator bool() const { return at != nullptr; }
};

KitDate kitDateOf(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return {};
    return KitDate { &*date, localMonthOf(*date) };
}

// The dates of a kit that the figures look at.
struct KitDates {
    KitDate ordered;
    KitDate received;
    KitDate started;
    KitDate finished;
    KitDate abandoned;
    // The order date, else the date received.
    KitDate purchase;

    // Members are initialised in the order of their declaration, so `purchase` has to stay
    // declared after `ordered` and `received`, which it reads.
    explicit KitDates(const Project &kit)
        : ordered(kitDateOf(kit->dateOrdered))
        , received(kitDateOf(kit->dateReceived))
        , started(kitDateOf(kit->dateStarted))
        , finished(kitDateOf(kit->dateFinished))
        , abandoned(kitDateOf(kit->dateAbandoned))
        , purchase(ordered ? ordered : received)
    {
    }
};

// A session's start in milliseconds since the epoch; none for an invalid start.
std::optional<qint64> startOf(const WorkLogRecord &session)
{
    if (!session.timeStarted.isValid())
        return std::nullopt;
    return session.timeStarted.toMSecsSinceEpoch();
}

// The instants from one local midnight up to another (excluded), in milliseconds since the
// epoch; empty where the calendar lacks either.
class Span {
public:
    Span() = default;
    Span(std::optional<qint64> from, std::optional<qint64> to)
    {
        // With either bound missing both stay 0, and a span from 0 to 0 contains nothing.
        if (from && to) {
            from_ = *from;
            to_ = *to;
        }
    }

    // The end is excluded because it is the first instant of the next year, which would otherwise
    // count in both.
    [[nodiscard]] bool contains(qint64 msecs) const { return msecs >= from_ && msecs < to_; }

private:
    qint64 from_ = 0;
    qint64 to_ = 0;
};

std::optional<qint64> yearStart(int year)
{
    return localMonthStart(year, 1);
}

// The year after `year`, none past the last int; the calendar has no year 0.
std::optional<int> yearAfter(int year)
{
    if (year == std::numeric_limits<int>::max())
        return std::nullopt;
    return year == -1 ? 1 : year + 1;
}

Span yearSpan(int year)
{
    const std::optional<int> next = yearAfter(year);
    return next ? Span(yearStart(year), yearStart(*next)) : Span();
}

// A period as instants, worked out once: a year's bounds and month starts; all time holds
// every date, a missing one too.
class PeriodBounds {
public:
    explicit PeriodBounds(const StatsPeriod &period)
    {
        // For all time year_ stays unset, which both forms of `holds` take as holding everything.
        const auto *year = std::get_if<StatsYear>(&period);
        if (!year)
            return;
        year_ = year->year;
        span_ = yearSpan(year->year);
        for (int month = 1; month <= 12; ++month)
            monthStarts_[std::size_t(month - 1)] = localMonthStart(year->year, month).value_or(0);
    }

    [[nodiscard]] bool isAllTime() const { return !year_; }

    [[nodiscard]] bool holds(const KitDate &date) const
    {
        // Kit dates are compared by their local year, which KitDate already knows; sessions are
        // compared as instants in the overload below.
        return !year_ || (date && date.local.year == *year_);
    }

    [[nodiscard]] bool holds(const std::optional<qint64> &start) const
    {
        return !year_ || (start && span_.contains(*start));
    }

    // The month (1 to 12) of an instant the period holds; a year only.
    [[nodiscard]] int monthOf(qint64 msecs) const
    {
        // Finds the first month start after the instant; the number of starts before it is the
        // month. In mid-March, January, February and March have begun, which gives 3, and the very
        // first instant of March gives 3 as well.
        const auto after = std::upper_bound(monthStarts_.begin(), monthStarts_.end(), msecs);
        return int(std::distance(monthStarts_.begin(), after));
    }

private:
    std::optional<int> year_;
    Span span_;
    std::array<qint64, 12> monthStarts_ {};
};

// The kit-date part of the overview; the hours come from the sessions.
void countInOverview(
    StatsOverview &overview, const Project &kit, const KitDates &dates, const PeriodBounds &period)
{
    // Status and date must both fit. A kit without the date is counted for all time but in no
    // single year.
    if (kit->status == ProjectStatusTypes::abandoned && period.holds(dates.abandoned))
        overview.abandoned += 1;
    if (isFinishedStatus(kit->status) && period.holds(dates.finished)) {
        if (kit->status == ProjectStatusTypes::completedKept)
            overview.kept += 1;
        else if (kit->status == ProjectStatusTypes::completedSold)
            overview.sold += 1;
        else
            overview.gifted += 1;
        if (const std::optional<KitDrills> drills = drillsOf(kit)) {
            overview.drills += drills->count;
            // One estimated kit marks the whole sum as estimated.
            overview.drillsEstimated = overview.drillsEstimated || drills->estimated;
        }
    }
    if (period.holds(dates.purchase))
        overview.added += 1;
}

void finishOverview(StatsOverview &overview)
{
    // Runs once all kits are counted. With 5 added, 2 finished and 1 abandoned, the stash has
    // changed by 2.
    overview.finished = overview.kept + overview.gifted + overview.sold;
    overview.stashChange = overview.added - overview.finished - overview.abandoned;
}

// As isCountedSession, for a duration read once.
bool isCountedDuration(milliseconds duration)
{
    // Zero and negative durations are left out; one of exactly kLongestCountedSession still
    // counts.
    return duration > milliseconds(0) && duration <= kLongestCountedSession;
}

// The local calendar at `now`, worked out once: the current year and month, the starts of
// the years that all time has bars for, and the start of the recent hours' window.
class Calendar {
public:
    // year_ is declared before firstBarYear_, which reads it. With a clock set before
    // kFirstPlausibleYear the bars begin at the current year, so there is at least one.
    explicit Calendar(const QDateTime &now)
        : now_(now.toMSecsSinceEpoch())
        , year_(localYearOf(now))
        , today_(now.toLocalTime().date())
        , recentStart_(monthsBefore(now, kRecentMonths).toMSecsSinceEpoch())
        , firstBarYear_(std::min(kFirstPlausibleYear, year_))
    {
        for (int year = firstBarYear_; year <= year_; ++year)
            yearStarts_.push_back(yearStart(year).value_or(std::numeric_limits<qint64>::min()));
        const std::optional<int> next = yearAfter(year_);
        // The start of the next year closes the last bar. Where the calendar has none, the largest
        // value leaves that bar open.
        yearStarts_.push_back(
            (next ? yearStart(*next) : std::nullopt).value_or(std::numeric_limits<qint64>::max()));
    }

    [[nodiscard]] int year() const { return year_; }
    [[nodiscard]] QDate today() const { return today_; }
    [[nodiscard]] int firstBarYear() const { return firstBarYear_; }

    // If the current year lies before kFirstPlausibleYear, no year passes here, although barYearOf
    // still answers for the current one.
    [[nodiscard]] bool isPlausible(int year) const
    {
        return year >= kFirstPlausibleYear && year <= year_;
    }

    // The local year of an instant from the first bar's year up to the current one; none
    // outside.
    [[nodiscard]] std::optional<int> barYearOf(qint64 msecs) const
    {
        if (msecs < yearStarts_.front() || msecs >= yearStarts_.back())
            return std::nullopt;
        // With bars from 2000 on, an instant in 2001 has two starts at or before it, so the result
        // is 2000 + 2 - 1 = 2001. The check above keeps the result within the bars.
        const auto after = std::upper_bound(yearStarts_.begin(), yearStarts_.end(), msecs);
        return firstBarYear_ + int(std::distance(yearStarts_.begin(), after)) - 1;
    }

    [[nodiscard]] bool isRecent(qint64 msecs) const
    {
        // Sessions that start after `now` are left out, so entries dated ahead do not raise the
        // recent pace.
        return msecs > recentStart_ && msecs <= now_;
    }

private:
    qint64 now_;
    int year_;
    QDate today_;
    qint64 recentStart_;
    int firstBarYear_;
    // From the first bar's year to the year after the current one.
    std::vector<qint64> yearStarts_;
};

// A waiting kit whose time left is estimated once the pace is known.
struct WaitingKit {
    Project kit;
    milliseconds counted { 0 };
};

// Every figure of computeStats gathered in one pass over the kits and their sessions.
class StatsPass {
public:
    // The sizes of years_ and barHours_ come from calendar_, which must stay declared before them.
    // Both hold one entry per bar year, at the index year minus firstBarYear.
    StatsPass(const Currency &displayCurrency, const QDateTime &now, const StatsPeriod &period)
        : displayCurrency_(displayCurrency)
        , calendar_(now)
        , period_(period)
        , paceWindow_(now)
        , years_(std::size_t(calendar_.year() - calendar_.firstBarYear() + 1), false)
        , barHours_(years_.size(), 0.0)
    {
        // The current year is listed even when no kit or session falls into it.
        years_[std::size_t(calendar_.year() - calendar_.firstBarYear())] = true;
        // Entered with zero so that a waiting status without kits still appears in the result.
        for (const ProjectStatusTypes status : { ProjectStatusTypes::notReceived,
                 ProjectStatusTypes::receivedNotStarted,
                 ProjectStatusTypes::started,
                 ProjectStatusTypes::onHold })
            stash_.byStatus[status] = 0;
        // A year gets its twelve buckets now, because addSessions writes to them by month. The
        // bars of all time wait for finish, since their first year is known only after the last
        // kit.
        if (!period_.isAllTime()) {
            const int year = std::get<StatsYear>(period).year;
            for (int month = 1; month <= 12; ++month)
                time_.buckets.append(StatsBucket { year, month, 0.0 });
        }
    }

    void add(const Project &kit)
    {
        const KitDates dates(kit);
        countInOverview(overview_, kit, dates, period_);
        noteYears(kit, dates);
        // The sessions come before the stash and the finished kits, which both need the counted
        // time.
        const milliseconds counted = addSessions(kit);
        addToStash(kit, dates, counted);
        addFinished(kit, dates, counted);
        // Listed whatever the period, since a kit without a finish date belongs to no year.
        if (isFinishedStatus(kit->status) && !dates.finished)
            hints_.noFinishDate.append(kit);
        if (period_.holds(dates.purchase) && !kitCost(kit))
            hints_.noPrice.append(kit);
    }

    // To be called once, after the last add, because it moves the gathered parts into the
    // snapshot.
    StatsSnapshot finish(
        const QList<Project> &kits, const StatsPeriod &period, const QDateTime &now)
    {
        finishOverview(overview_);
        // The pace needs the samples of all kits, and finishStash needs the pace to estimate the
        // waiting ones.
        const std::optional<Pace> pace = paceOf(paceSamples_);
        finishStash(pace);
        // Read before stash_ is moved into the snapshot below.
        overview_.waiting = stash_.waiting();

        StatsSnapshot snapshot;
        snapshot.firstKitYear = firstKitYear_;
        for (std::size_t i = 0; i < years_.size(); ++i) {
            if (years_[i])
                snapshot.yearsWithData.append(calendar_.firstBarYear() + int(i));
        }
        snapshot.overview = overview_;
        snapshot.stash = std::move(stash_);
        snapshot.money = statsMoney(kits, period, displayCurrency_, firstKitYear_, now);
        time_.hours = overview_.hours;
        time_.pace = pace;
        // Zero months, as for a future year or without any dated session, leaves the average unset
        // and avoids a division by zero.
        if (const int months = monthsSoFar(period); months != 0)
            time_.hoursPerMonth = hoursOf(time_.hours) / months;
        if (period_.isAllTime())
            time_.buckets = yearBars();
        snapshot.time = std::move(time_);
        snapshot.collection = statsCollection(kits);
        snapshot.hints = std::move(hints_);
        return snapshot;
    }

private:
    void noteYear(const KitDate &date)
    {
        // The check also keeps the index within years_, which has no entry for a year outside the
        // bars.
        if (date && calendar_.isPlausible(date.local.year))
            years_[std::size_t(date.local.year - calendar_.firstBarYear())] = true;
    }

    void noteYears(const Project &kit, const KitDates &dates)
    {
        for (const KitDate *date :
            { &dates.ordered, &dates.received, &dates.started, &dates.finished }) {
            // The earliest plausible date of any kit wins, so a mistyped year far in the past or
            // future does not move the first year.
            if (*date && calendar_.isPlausible(date->local.year)
                && (!firstKitYear_ || date->local.year < *firstKitYear_))
                firstKitYear_ = date->local.year;
        }
        // The start date is not noted here: it can move firstKitYear_ but does not by itself mark
        // a year as having data.
        noteYear(dates.finished);
        if (kit->status == ProjectStatusTypes::abandoned)
            noteYear(dates.abandoned);
        noteYear(dates.purchase);
    }

    // Walks the kit's sessions once for every figure that counts them; gives the kit's
    // counted time.
    milliseconds addSessions(const Project &kit)
    {
        milliseconds counted(0);
        bool holdsLong = false;
        for (const WorkLogRecord &session : kit->workLogRecords) {
            const std::optional<qint64> start = startOf(session);
            const bool inPeriod = period_.holds(start);
            const milliseconds duration = session.duration();
            // Overlong sessions are only reported as hints, for the chosen period; the next check
            // keeps them out of every sum of hours.
            if (duration > kLongestCountedSession && inPeriod) {
                hints_.longSessions += 1;
                holdsLong = true;
            }
            if (!isCountedDuration(duration))
                continue;
            // Added before the period is checked: the kit's counted time covers all its sessions,
            // including those of other years and those without a valid start.
            counted = saturatingAdd(counted, duration);
            std::optional<int> barYear;
            if (start) {
                // The recent hours serve the stash forecast and so ignore the chosen period.
                if (calendar_.isRecent(*start))
                    recentHours_ = saturatingAdd(recentHours_, duration);
                barYear = calendar_.barYearOf(*start);
                if (barYear && calendar_.isPlausible(*barYear)) {
                    years_[std::size_t(*barYear - calendar_.firstBarYear())] = true;
                    if (!earliestSession_ || *start < *earliestSession_)
                        earliestSession_ = start;
                }
            }
            // From here on only figures of the period follow.
            if (!inPeriod)
                continue;
            overview_.hours = saturatingAdd(overview_.hours, duration);
            time_.sessions += 1;
            // Only for all time can a session without a start get this far; it counts in the hours
            // and the number of sessions but belongs to no bar.
            if (!start)
                continue;
            if (period_.isAllTime()) {
                if (barYear)
                    barHours_[std::size_t(*barYear - calendar_.firstBarYear())]
                        += hoursOf(duration);
            } else {
                // The period holds this start, so the month is 1 to 12 and the index 0 to 11.
                time_.buckets[period_.monthOf(*start) - 1].value += hoursOf(duration);
            }
        }
        // Appended after the loop so that a kit with several long sessions is listed once.
        if (holdsLong)
            hints_.longSessionKits.append(kit);
        return counted;
    }

    void addToStash(const Project &kit, const KitDates &dates, milliseconds counted)
    {
        // The stash shows the present state, so abandoned kits count here whatever the period,
        // unlike in the overview.
        if (kit->status == ProjectStatusTypes::abandoned)
            stash_.abandoned += 1;
        if (!isWaitingStatus(kit->status))
            return;
        stash_.byStatus[kit->status] += 1;
        if (const std::optional<double> price = kitCost(kit)) {
            // Amounts are not converted: a price in another currency goes to that currency's own
            // entry, while pricedKits counts the kit in either case.
            const Currency currency = currencyOf(kit, displayCurrency_);
            if (currency == displayCurrency_) {
                stash_.money += *price;
            } else {
                StatsCurrencyMoney &entry = statsEntryOf(stash_.otherCurrencies, currency);
                entry.money += *price;
                entry.priced += 1;
            }
            stash_.pricedKits += 1;
        }
        // Kept for finishStash, because the pace is not known before the last kit was added.
        waiting_.append(WaitingKit { kit, counted });
        if (kit->status == ProjectStatusTypes::receivedNotStarted) {
            // The date received is preferred, as the kit has been in the stash since then; the
            // order date stands in when it is missing.
            const KitDate since = dates.received ? dates.received : dates.ordered;
            if (since && (!stash_.oldestSince || isEarlier(*since.at, *stash_.oldestSince))) {
                stash_.oldestNotStarted = kit;
                stash_.oldestSince = *since.at;
            }
        }
    }

    void addFinished(const Project &kit, const KitDates &dates, milliseconds counted)
    {
        // The pace window has its own rule for which kits belong to it, so this comes before the
        // check of the period.
        if (paceWindow_.holds(kit)) {
            if (const std::optional<PaceSample> sample = paceSampleOf(kit, counted))
                paceSamples_.append(*sample);
        }
        if (!isFinishedStatus(kit->status) || !period_.holds(dates.finished))
            return;
        // A finished kit without counted time can be neither the longest nor the fastest.
        if (counted <= milliseconds(0))
            return;
        // Being strictly greater is required, so of two kits with equal time the first one added
        // stays.
        if (!time_.longest || counted > time_.longest->time)
            time_.longest = StatsKitTime { kit, counted, std::nullopt };
        const std::optional<KitDrills> drills = drillsOf(kit);
        // Kits under one counted hour are left out, as a short log inflates the rate: 3,000 drills
        // in 20 minutes would make 9,000 an hour.
        if (!drills || counted < std::chrono::hours(1))
            return;
        const double rate = drills->count / hoursOf(counted);
        // `fastest` is set only here and always with a rate, so reading the rate through the
        // optional is valid.
        if (!time_.fastest || rate > *time_.fastest->rate)
            time_.fastest = StatsKitTime { kit, counted, rate };
    }

    void finishStash(const std::optional<Pace> &pace)
    {
        // The largest amount comes first, compared as bare numbers across currencies; the code
        // decides between equal amounts, which keeps the order stable from run to run.
        std::sort(stash_.otherCurrencies.begin(),
            stash_.otherCurrencies.end(),
            [](const auto &a, const auto &b) {
                return a.money != b.money ? a.money > b.money : a.currency.code < b.currency.code;
            });
        // Without a pace the estimates stay unset, which differs from an estimate of zero.
        if (!pace)
            return;
        milliseconds remaining(0);
        for (const WaitingKit &waiting : std::as_const(waiting_)) {
            // Kits for which no estimate is possible are left out of the sum; estimatedKits tells
            // how many it covers.
            if (const std::optional<milliseconds> left
                = remainingFor(waiting.kit, *pace, waiting.counted)) {
                remaining = saturatingAdd(remaining, *left);
                stash_.estimatedKits += 1;
            }
        }
        stash_.timeToFinish = remaining;
        const double recentHours = hoursOf(recentHours_);
        // With 240 hours in the last 12 months, 20 a month, a remaining 120 hours take 6 months.
        // Without recent hours there is no forecast, as the division would have no meaning.
        if (recentHours > 0.0)
            stash_.monthsToFinish = hoursOf(remaining) / (recentHours / kRecentMonths);
    }

    // The months of the period worked through so far, to spread its hours over.
    [[nodiscard]] int monthsSoFar(const StatsPeriod &period) const
    {
        const QDate today = calendar_.today();
        if (const auto *year = std::get_if<StatsYear>(&period)) {
            // A past year counts in full, the current one up to and including this month, and a
            // future one not at all.
            if (year->year < today.year())
                return 12;
            return year->year == today.year() ? today.month() : 0;
        }
        if (!earliestSession_)
            return 0;
        const LocalMonth first = localMonthAt(*earliestSession_);
        // Both end months count as whole months. From a first session in November to a February
        // the sum is 12 + 2 - 11 + 1 = 4.
        return (today.year() - first.year) * 12 + today.month() - first.month + 1;
    }

    // One bar a year from the first kit's year (held to the plausible years) to the current
    // one.
    [[nodiscard]] QList<StatsBucket> yearBars() const
    {
        // Without any plausible kit date the list holds the current year only. The lower limit
        // keeps the index into barHours_ from going below zero.
        const int last = calendar_.year();
        const int first
            = std::max(std::min(firstKitYear_.value_or(last), last), calendar_.firstBarYear());
        QList<StatsBucket> bars;
        for (int year = first; year <= last; ++year)
            bars.append(StatsBucket {
                year, std::nullopt, barHours_[std::size_t(year - calendar_.firstBarYear())] });
        return bars;
    }

    Currency displayCurrency_;
    Calendar calendar_;
    PeriodBounds period_;
    PaceWindow paceWindow_;
    StatsOverview overview_;
    StatsStash stash_;
    StatsTime time_;
    StatsHints hints_;
    std::optional<int> firstKitYear_;
    // Whether each year from the calendar's first bar year to the current one has data.
    std::vector<bool> years_;
    // The hours of each of those years, for the bars of all time.
    std::vector<double> barHours_;
    milliseconds recentHours_ { 0 };
    std::optional<qint64> earliestSession_;
    QList<PaceSample> paceSamples_;
    QList<WaitingKit> waiting_;
};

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
    // Guards the division. The average is in whole seconds and rounded down: 100 seconds over 3
    // sessions give 33.
    if (sessions == 0)
        return std::nullopt;
    return std::chrono::seconds(
        std::chrono::duration_cast<std::chrono::seconds>(hours).count() / sessions);
}

StatsOverview statsOverview(const QList<Project> &kits, const StatsPeriod &period)
{
    // Counts every kit it is given, as the isStatsKit selection is made in computeStats. `waiting`
    // is not set here because it comes from the stash.
    const PeriodBounds bounds(period);
    StatsOverview overview;
    for (const Project &kit : kits) {
        countInOverview(overview, kit, KitDates(kit), bounds);
        for (const WorkLogRecord &session : kit->workLogRecords) {
            const milliseconds duration = session.duration();
            // Has to accept the same sessions as StatsPass::addSessions, or the two overviews
            // would show different hours.
            if (isCountedDuration(duration) && bounds.holds(startOf(session)))
                overview.hours = saturatingAdd(overview.hours, duration);
        }
    }
    finishOverview(overview);
    return overview;
}

StatsSnapshot computeStats(const Currency &displayCurrency,
    const QDateTime &now,
    const StatsPeriod &period,
    const QList<Project> &kits)
{
    // Filtered once so that the pass, the money and the collection figures all work on the same
    // kits.
    QList<Project> kept;
    kept.reserve(kits.size());
    std::copy_if(kits.begin(), kits.end(), std::back_inserter(kept), isStatsKit);

    StatsPass pass(displayCurrency, now, period);
    // as_const keeps the loop from detaching the shared Qt list, which could copy it.
    for (const Project &kit : std::as_const(kept))
        pass.add(kit);
    return pass.finish(kept, period, now);
}

} // namespace mosalo
