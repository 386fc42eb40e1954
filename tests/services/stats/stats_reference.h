#pragma once

#include "services/stats/stats_calculator.h"

#include <QList>

namespace mosalo::test::former {

// The statistics computed the way they were before the single pass, for tests that check the
// figures of today against them.

[[nodiscard]] StatsSnapshot computeStats(const Currency &displayCurrency,
    const QDateTime &now,
    const StatsPeriod &period,
    const QList<Project> &kits);

// The overview of `period` alone over kits that are all statistics kits.
[[nodiscard]] StatsOverview statsOverview(const QList<Project> &kits, const StatsPeriod &period);

// The statistics kits finished in `year`, newest first: the order of the recap's covers.
[[nodiscard]] QList<Project> recapFinished(const QList<Project> &kits, int year);

} // namespace mosalo::test::former
