#include "services/stats/stats_rules.h"

#include "models/project.h"
#include "utils/rounding.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mosalo {

namespace {

// A stored amount that is negative or not finite (a broken import, a bad sync row) is no amount.
std::optional<double> usableAmount(const std::optional<double> &amount)
{
    if (!amount || !std::isfinite(*amount) || *amount < 0.0)
        return std::nullopt;
    return amount;
}

// The first and last year whose months localMonthOf() looks up in its table.
constexpr int kFirstTableYear = 1900;
constexpr int kLastTableYear = 2200;

// The start of every local month from January of kFirstTableYear to January after
// kLastTableYear, in milliseconds since the epoch, made once per process: the statistics ask
// for the local year or month of hundreds of thousands of instants, and a search of this table
// costs far less than a time-zone conversion each.
const std::vector<qint64> &localMonthStarts()
{
    static const std::vector<qint64> starts = [] {
        std::vector<qint64> made;
        made.reserve(std::size_t(kLastTableYear - kFirstTableYear + 1) * 12 + 1);
        for (int year = kFirstTableYear; year <= kLastTableYear; ++year) {
            for (int month = 1; month <= 12; ++month)
                made.push_back(QDateTime(QDate(year, month, 1), QTime(0, 0), Qt::LocalTime)
                                   .toMSecsSinceEpoch());
        }
        made.push_back(QDateTime(QDate(kLastTableYear + 1, 1, 1), QTime(0, 0), Qt::LocalTime)
                           .toMSecsSinceEpoch());
        return made;
    }();
    return starts;
}

// Local wall clocks as milliseconds from 1970-01-01 00:00 of the same clock.
constexpr qint64 kMSecsPerDay = 86'400'000;
constexpr qint64 kEpochJulianDay = 2'440'588;

// More than two offsets from UTC of one place ever differ by (they lie between -12 and +14
// hours), so wall clocks further apart than this are in the instants' order.
constexpr qint64 kWallClockSlack = 2 * kMSecsPerDay;

qint64 wallClockOf(const QDateTime &local)
{
    return (local.date().toJulianDay() - kEpochJulianDay) * kMSecsPerDay
        + local.time().msecsSinceStartOfDay();
}

} // namespace

LocalMonth localMonthAt(qint64 msecs)
{
    const std::vector<qint64> &starts = localMonthStarts();
    if (msecs < starts.front() || msecs >= starts.back()) {
        const QDate local = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).date();
        return LocalMonth { local.year(), local.month() };
    }
    const auto after = std::upper_bound(starts.begin(), starts.end(), msecs);
    const auto index = int(std::distance(starts.begin(), after)) - 1;
    return LocalMonth { kFirstTableYear + index / 12, index % 12 + 1 };
}

LocalMonth localMonthOf(const QDateTime &date)
{
    // A local date-time holds its wall clock: its date needs no time-zone lookup.
    if (date.timeSpec() == Qt::LocalTime) {
        const QDate local = date.date();
        return LocalMonth { local.year(), local.month() };
    }
    return localMonthAt(date.toMSecsSinceEpoch());
}

std::optional<qint64> localMonthStart(int year, int month)
{
    if (year >= kFirstTableYear && year <= kLastTableYear)
        return localMonthStarts()[std::size_t(year - kFirstTableYear) * 12
            + std::size_t(month - 1)];
    const QDate first(year, month, 1);
    if (!first.isValid())
        return std::nullopt;
    return QDateTime(first, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

StatsBound::StatsBound(const QDateTime &at)
    : msecs_(at.toMSecsSinceEpoch())
    , wallClock_(wallClockOf(at.toLocalTime()))
{
}

int StatsBound::compare(const QDateTime &date) const
{
    if (date.timeSpec() == Qt::LocalTime) {
        const qint64 wallClock = wallClockOf(date);
        if (wallClock < wallClock_ - kWallClockSlack)
            return -1;
        if (wallClock > wallClock_ + kWallClockSlack)
            return 1;
    }
    const qint64 msecs = date.toMSecsSinceEpoch();
    return msecs < msecs_ ? -1 : (msecs > msecs_ ? 1 : 0);
}

bool isEarlier(const QDateTime &a, const QDateTime &b)
{
    if (a.timeSpec() == Qt::LocalTime && b.timeSpec() == Qt::LocalTime) {
        const qint64 wallA = wallClockOf(a);
        const qint64 wallB = wallClockOf(b);
        if (wallA < wallB - kWallClockSlack)
            return true;
        if (wallA > wallB + kWallClockSlack)
            return false;
    }
    return a < b;
}

bool StatsYear::contains(const std::optional<QDateTime> &date) const
{
    const std::optional<QDateTime> present = presentDate(date);
    return present && localYearOf(*present) == year;
}

bool isStatsKit(const Project &kit)
{
    return !kit->isWishList && kit->status != ProjectStatusTypes::wishList;
}

bool isFinishedStatus(ProjectStatusTypes status)
{
    return status == ProjectStatusTypes::completedKept
        || status == ProjectStatusTypes::completedSold
        || status == ProjectStatusTypes::completedGifted;
}

bool isWaitingStatus(ProjectStatusTypes status)
{
    return status == ProjectStatusTypes::notReceived
        || status == ProjectStatusTypes::receivedNotStarted || status == ProjectStatusTypes::started
        || status == ProjectStatusTypes::onHold;
}

std::optional<QDateTime> presentDate(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return date;
}

int localYearOf(const QDateTime &date)
{
    return localMonthOf(date).year;
}

std::optional<QDateTime> purchaseDateOf(const Project &kit)
{
    if (std::optional<QDateTime> ordered = presentDate(kit->dateOrdered))
        return ordered;
    return presentDate(kit->dateReceived);
}

bool liesInPeriod(const StatsPeriod &period, const std::optional<QDateTime> &date)
{
    if (const auto *year = std::get_if<StatsYear>(&period))
        return year->contains(date);
    return true;
}

bool isPlausibleYear(int year, const QDateTime &now)
{
    return year >= kFirstPlausibleYear && year <= localYearOf(now);
}

QDateTime monthsBefore(const QDateTime &now, int months)
{
    const QDateTime local = now.toLocalTime();
    const QDate date = local.date();
    // Months counted from year 0 so that going back across years is plain arithmetic.
    const qint64 index = qint64(date.year()) * 12 + (date.month() - 1) - months;
    const qint64 year = index >= 0 ? index / 12 : (index - 11) / 12;
    const int month = int(index - year * 12) + 1;
    // From the first of the target month, so that a missing day rolls into the next month.
    const QDate target = QDate(int(year), month, 1).addDays(date.day() - 1);
    const QTime time = local.time();
    return QDateTime(target, QTime(time.hour(), time.minute(), time.second()), Qt::LocalTime);
}

std::optional<double> kitCost(const Project &kit)
{
    const std::optional<double> cost = usableAmount(kit->cost);
    const std::optional<double> shipping = usableAmount(kit->shippingCost);
    const std::optional<double> tax = usableAmount(kit->taxCost);
    if (!cost && !shipping && !tax)
        return std::nullopt;
    return truncatedDouble(cost.value_or(0.0) + shipping.value_or(0.0) + tax.value_or(0.0), 2);
}

std::optional<double> kitSalePrice(const Project &kit)
{
    return usableAmount(kit->priceSold);
}

double hoursOf(std::chrono::milliseconds duration)
{
    return double(std::chrono::duration_cast<std::chrono::seconds>(duration).count()) / 3600.0;
}

QList<StatsBucket> statsBuckets(const StatsPeriod &period,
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
            const LocalMonth local = localMonthOf(*date);
            if (local.year == year->year)
                buckets[local.month - 1].value += entry.value;
        }
        return buckets;
    }
    const int last = localYearOf(now);
    // A first year from computeStats is plausible; any other is held to the plausible range,
    // so that a stray year cannot ask for millions of bars.
    const int first = std::max(
        std::min(firstKitYear.value_or(last), last), std::min(kFirstPlausibleYear, last));
    for (int year = first; year <= last; ++year)
        buckets.append(StatsBucket { year, std::nullopt, 0.0 });
    for (const StatsBucketEntry &entry : entries) {
        const std::optional<QDateTime> date = presentDate(entry.date);
        if (!date)
            continue;
        const int year = localYearOf(*date);
        if (year >= first && year <= last)
            buckets[year - first].value += entry.value;
    }
    return buckets;
}

} // namespace mosalo
