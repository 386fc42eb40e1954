#pragma once

#include "models/project_enums.h"

#include <QDateTime>
#include <QList>

#include <chrono>
#include <optional>
#include <variant>

namespace mosalo {

class Project;

// The rules every statistic shares: which entries are kits, what lies in a period, which years
// are believable, a kit's price and currency, and how dated values fall into chart bars. All
// of them are pure and read dates in local time.

// One calendar year of local time.
struct StatsYear final {
    int year = 0;

    // True when the date is present, valid and its local year is `year`.
    [[nodiscard]] bool contains(const std::optional<QDateTime> &date) const;

    bool operator==(const StatsYear &) const = default;
};

// Everything, dated or not.
struct StatsAllTime final {
    bool operator==(const StatsAllTime &) const = default;
};

using StatsPeriod = std::variant<StatsYear, StatsAllTime>;

// One bar of a chart: a month of a year, or a whole year in all time (no month).
struct StatsBucket final {
    int year = 0;
    std::optional<int> month;
    double value = 0.0;

    bool operator==(const StatsBucket &) const = default;
};

// A dated value for the bucket rule; an entry without a date lands in no bar.
struct StatsBucketEntry final {
    std::optional<QDateTime> date;
    double value = 0.0;
};

// Dates before this year are typing slips.
inline constexpr int kFirstPlausibleYear = 2000;

// A collection entry that is not on the wishlist, by flag or by status.
[[nodiscard]] bool isStatsKit(const Project &kit);
// Kept, sold or gifted.
[[nodiscard]] bool isFinishedStatus(ProjectStatusTypes status);
// Not received, received and not started, started or on hold.
[[nodiscard]] bool isWaitingStatus(ProjectStatusTypes status);

// The date only when it is present and valid; an invalid stored date counts as missing.
[[nodiscard]] std::optional<QDateTime> presentDate(const std::optional<QDateTime> &date);
// The year of the date in local time.
[[nodiscard]] int localYearOf(const QDateTime &date);
// The local year and month of `date`, as its local time gives them.
struct LocalMonth final {
    int year = 0;
    int month = 0;
};
[[nodiscard]] LocalMonth localMonthOf(const QDateTime &date);
// The local year and month of an instant in milliseconds since the epoch.
[[nodiscard]] LocalMonth localMonthAt(qint64 msecs);
// The instant of local midnight on the first of `month` in `year`; none for a year the calendar
// lacks (there is no year 0).
[[nodiscard]] std::optional<qint64> localMonthStart(int year, int month);

// An instant that many dates are compared with, read once. A date in local time far from it (a
// day and more) is placed by its wall clock alone, which needs no time-zone lookup; nearer, and
// for other dates, the instants decide, so the answer is always the instants' order.
class StatsBound final {
public:
    explicit StatsBound(const QDateTime &at);

    [[nodiscard]] qint64 msecs() const { return msecs_; }
    // Below, at or above zero as the valid `date` lies before, at or after the bound.
    [[nodiscard]] int compare(const QDateTime &date) const;

private:
    qint64 msecs_ = 0;
    qint64 wallClock_ = 0;
};

// Whether the valid date `a` lies before the valid date `b`, as QDateTime's order says, without
// a time-zone lookup where both are in local time and days apart.
[[nodiscard]] bool isEarlier(const QDateTime &a, const QDateTime &b);
// The order date, else the date received.
[[nodiscard]] std::optional<QDateTime> purchaseDateOf(const Project &kit);
// All time takes every date, a missing one too; a year takes a present date of its local year.
[[nodiscard]] bool liesInPeriod(const StatsPeriod &period, const std::optional<QDateTime> &date);
// 2000 up to the local year of `now`, both included: older and future dates are typing slips.
[[nodiscard]] bool isPlausibleYear(int year, const QDateTime &now);

// The local date-time `months` calendar months before `now` at the same day and clock time to
// the second (milliseconds dropped); a day the target month lacks rolls over into the next
// month, so 29 February less twelve months is 1 March.
[[nodiscard]] QDateTime monthsBefore(const QDateTime &now, int months);

// The kit's price: cost, shipping and tax added up, a missing part counting as 0, rounded to
// cents as the kit's total cost is; none when all three are missing (a typed 0 is a price). A
// stored amount that is negative or not finite counts as missing.
[[nodiscard]] std::optional<double> kitCost(const Project &kit);
// The sale price when it is present, finite and not negative.
[[nodiscard]] std::optional<double> kitSalePrice(const Project &kit);

// The hours of a duration: its whole seconds (cut toward zero) over 3600.
[[nodiscard]] double hoursOf(std::chrono::milliseconds duration);

// The chart bars of a period. A year gives its twelve months, each entry adding to the month of
// its local date within that year. All time gives one bar per year from `firstKitYear` (the
// year of `now` when there is none) to the year of `now`, each entry adding to its local year
// within that range. Entries outside the bars, and undated ones, are dropped.
[[nodiscard]] QList<StatsBucket> statsBuckets(const StatsPeriod &period,
    const QList<StatsBucketEntry> &entries,
    std::optional<int> firstKitYear,
    const QDateTime &now);

} // namespace mosalo
