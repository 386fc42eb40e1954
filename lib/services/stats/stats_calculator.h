#pragma once

#include "models/currency.h"
#include "models/project.h"
#include "services/stats/stats_money.h"
#include "services/stats/stats_pace.h"
#include "services/stats/stats_rules.h"

#include <QDateTime>
#include <QList>

#include <chrono>
#include <map>
#include <optional>

namespace mosalo {

// Every figure of the statistics for one period, computed in one pass over the collection by
// computeStats. Hours are durations in the records' milliseconds.

// The period at a glance.
struct StatsOverview final {
    // kept + gifted + sold.
    int finished = 0;
    int kept = 0;
    int gifted = 0;
    int sold = 0;
    // The drills of the finished kits; estimated when any of them was estimated.
    double drills = 0.0;
    bool drillsEstimated = false;
    std::chrono::milliseconds hours { 0 };
    int added = 0;
    int abandoned = 0;
    // added less finished and abandoned; negative when the stash shrank.
    int stashChange = 0;
    // The kits waiting now (the stash's count).
    int waiting = 0;

    bool operator==(const StatsOverview &) const = default;
};

// The money of the waiting kits in one currency other than the display currency.
struct StatsCurrencyMoney final {
    Currency currency;
    double money = 0.0;
    int priced = 0;

    bool operator==(const StatsCurrencyMoney &) const = default;
};

// The kits waiting now, whatever the period.
struct StatsStash final {
    // Exactly notReceived, receivedNotStarted, started and onHold, in that order.
    std::map<ProjectStatusTypes, int> byStatus;
    // The kit received (else ordered) longest ago among those not started, and that date.
    std::optional<Project> oldestNotStarted;
    std::optional<QDateTime> oldestSince;
    // Prices in the display currency.
    double money = 0.0;
    // Priced waiting kits, in any currency.
    int pricedKits = 0;
    // Most money first, equal amounts by code.
    QList<StatsCurrencyMoney> otherCurrencies;
    // The remaining estimates added up; none without a pace.
    std::optional<std::chrono::milliseconds> timeToFinish;
    int estimatedKits = 0;
    // timeToFinish at the hours of the last twelve months; none without a pace or such hours.
    std::optional<double> monthsToFinish;
    // Every abandoned kit, whatever its dates.
    int abandoned = 0;

    [[nodiscard]] int waiting() const;

    bool operator==(const StatsStash &) const = default;
};

// A finished kit with its counted time, and its drills per hour for the fastest.
struct StatsKitTime final {
    Project kit;
    std::chrono::milliseconds time { 0 };
    std::optional<double> rate;

    bool operator==(const StatsKitTime &) const = default;
};

// The time worked in the period.
struct StatsTime final {
    std::chrono::milliseconds hours { 0 };
    int sessions = 0;
    std::optional<double> hoursPerMonth;
    QList<StatsBucket> buckets;
    std::optional<Pace> pace;
    std::optional<StatsKitTime> fastest;
    std::optional<StatsKitTime> longest;

    // The whole seconds of `hours` over the sessions, cut to whole seconds; none without one.
    [[nodiscard]] std::optional<std::chrono::seconds> averageSession() const;

    bool operator==(const StatsTime &) const = default;
};

// Kits whose records are incomplete, for the hints that point the user at them.
struct StatsHints final {
    // Finished kits without a finish date, whatever the period.
    QList<Project> noFinishDate;
    // Kits bought in the period without any cost, shipping or tax.
    QList<Project> noPrice;
    // Sessions of the period longer than twelve hours, and the kits holding them.
    int longSessions = 0;
    QList<Project> longSessionKits;

    bool operator==(const StatsHints &) const = default;
};

enum class StatsHintKind { noFinishDate, noPrice, longSession };

struct StatsSnapshot final {
    // Ascending, always holding the current year.
    QList<int> yearsWithData;
    std::optional<int> firstKitYear;
    StatsOverview overview;
    StatsStash stash;
    StatsMoney money;
    StatsTime time;
    StatsCollection collection;
    StatsHints hints;

    bool operator==(const StatsSnapshot &) const = default;
};

// The overview of `period` alone over kits (wishlist entries already left out); `waiting` is
// left at 0.
[[nodiscard]] StatsOverview statsOverview(const QList<Project> &kits, const StatsPeriod &period);

// The statistics of `period` at `now` (local time) over the repository's kits, amounts in
// `displayCurrency` where not kept apart by currency. Wishlist entries left in `kits` are
// skipped; where a tie keeps the first kit, the list order decides. Never fails: a kit missing
// what a figure needs stays out of that figure.
[[nodiscard]] StatsSnapshot computeStats(const Currency &displayCurrency,
    const QDateTime &now,
    const StatsPeriod &period,
    const QList<Project> &kits);

} // namespace mosalo
