/*
 * Turns drill counts and logged sessions into a working speed, and that speed into time estimates
 * for a kit. paceFrom filters the kits through PaceWindow, sums their sessions with
 * countedDuration, builds samples with paceSampleOf and hands them to paceOf. estimateFor and
 * remainingFor then apply the resulting Pace to one kit, reading its drills through the same
 * drillsOf that fed the samples. A figure that cannot be worked out travels on as an empty
 * optional instead of a zero.
 */
#include "services/stats/stats_pace.h"

#include "models/project.h"
#include "services/stats/stats_rules.h"
#include "utils/saturating.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace mosalo {

namespace {

using std::chrono::milliseconds;

constexpr double kSquareDrillsPerCm2 = 16.0;
constexpr double kRoundDrillsPerCm2 = 13.0;
constexpr double kCmPerInch = 2.54;
constexpr milliseconds kShortestSample = std::chrono::hours(1);
constexpr int kFewestSamples = 3;
constexpr int kSampleMonths = 24;
constexpr std::array kShapes { DrillShape::square, DrillShape::round, DrillShape::special };

std::optional<double> usableSide(const std::optional<double> &side)
{
    if (!side || !std::isfinite(*side) || *side <= 0.0)
        return std::nullopt;
    return side;
}

// hoursOf drops part seconds, so a time under one second divides by zero. paceSampleOf keeps such
// times out, and estimateFor rejects a rate that is not finite.
double rateOf(double drills, milliseconds time)
{
    return drills / hoursOf(time);
}

} // namespace

DrillShape drillShapeOf(DrillType type)
{
    switch (type) {
    case DrillType::Round:
    case DrillType::CrystalRound:
        return DrillShape::round;
    case DrillType::Special:
    case DrillType::CrystalSpecial:
        return DrillShape::special;
    case DrillType::Square:
    case DrillType::CrystalSquare:
        break;
    }
    return DrillShape::square;
}

bool isCountedSession(const WorkLogRecord &session)
{
    const milliseconds duration = session.duration();
    return duration > milliseconds(0) && duration <= kLongestCountedSession;
}

milliseconds countedDuration(const Project &kit)
{
    milliseconds total(0);
    for (const WorkLogRecord &session : kit->workLogRecords) {
        if (isCountedSession(session))
            total = saturatingAdd(total, session.duration());
    }
    return total;
}

std::optional<double> canvasAreaCm2(const Project &kit)
{
    if (!kit->dimensions)
        return std::nullopt;
    const std::optional<double> width = usableSide(kit->dimensions->width);
    const std::optional<double> height = usableSide(kit->dimensions->height);
    if (!width || !height)
        return std::nullopt;
    // The factor applies to each side, so the area grows by its square: 10 by 10 inches is 25.4 by
    // 25.4 cm, or 645.16 cm². Any unit other than inch is taken as centimetres.
    const double factor = kit->dimensions->measureUnit == SizeMeasureUnit::inch ? kCmPerInch : 1.0;
    const double area = (*width * factor) * (*height * factor);
    // Two huge sides can multiply past the largest double.
    if (!std::isfinite(area))
        return std::nullopt;
    return area;
}

std::optional<double> estimatedDrills(const Project &kit)
{
    if (kit->fullOrPartialDrillType != FullOrPartialDrillType::Full)
        return std::nullopt;
    double density = 0.0;
    switch (drillShapeOf(kit->drillType)) {
    case DrillShape::square:
        density = kSquareDrillsPerCm2;
        break;
    case DrillShape::round:
        density = kRoundDrillsPerCm2;
        break;
    case DrillShape::special:
        return std::nullopt;
    }
    const std::optional<double> area = canvasAreaCm2(kit);
    if (!area)
        return std::nullopt;
    // A 30 by 40 cm canvas has 1200 cm², giving 19200 square or 15600 round drills. A finite area
    // can still overflow once multiplied by the density, hence the second check.
    const double drills = std::round(density * *area);
    if (!std::isfinite(drills))
        return std::nullopt;
    return drills;
}

std::optional<KitDrills> drillsOf(const Project &kit)
{
    // The typed count is tried before coverage or shape matters, so a partial or special kit with
    // a typed count still has drills.
    if (const std::optional<double> typed = kit->numberOfDrills;
        typed && std::isfinite(*typed) && *typed > 0.0)
        return KitDrills { *typed, false };
    if (const std::optional<double> estimate = estimatedDrills(kit))
        return KitDrills { *estimate, true };
    return std::nullopt;
}

double Pace::forShape(DrillShape shape) const
{
    const auto found = byShape.find(shape);
    return found != byShape.end() ? found->second : drillsPerHour;
}

PaceWindow::PaceWindow(const QDateTime &now)
    : start_(monthsBefore(now, kSampleMonths))
    , end_(now)
{
}

bool PaceWindow::holds(const Project &kit) const
{
    if (!isFinishedStatus(kit->status))
        return false;
    const std::optional<QDateTime> finished = presentDate(kit->dateFinished);
    // compare places its argument relative to the bound, so at or above zero on the start and at
    // or below zero on the end means inside.
    return finished && start_.compare(*finished) >= 0 && end_.compare(*finished) <= 0;
}

std::optional<PaceSample> paceSampleOf(const Project &kit, milliseconds counted)
{
    if (counted < kShortestSample)
        return std::nullopt;
    const std::optional<KitDrills> drills = drillsOf(kit);
    if (!drills)
        return std::nullopt;
    return PaceSample { drills->count, drillShapeOf(kit->drillType), counted };
}

std::optional<Pace> paceFrom(const QList<Project> &kits, const QDateTime &now)
{
    const PaceWindow window(now);
    QList<PaceSample> samples;
    for (const Project &kit : kits) {
        // The cheap checks on status and date come first, so sessions are summed only for kits
        // that can become samples.
        if (!isStatsKit(kit) || !window.holds(kit))
            continue;
        if (const std::optional<PaceSample> sample = paceSampleOf(kit, countedDuration(kit)))
            samples.append(*sample);
    }
    return paceOf(samples);
}

std::optional<Pace> paceOf(const QList<PaceSample> &samples)
{
    if (samples.size() < kFewestSamples)
        return std::nullopt;

    Pace pace;
    // Each rate is total drills over total time, not a mean of rates, so long kits weigh more.
    // Kits of 10000 drills in 10 hours, 2000 in 4 and 3000 in 1 give 15000 / 15 = 1000 an hour,
    // where the mean of their rates would be 1500.
    for (const DrillShape shape : kShapes) {
        double drills = 0.0;
        milliseconds time(0);
        int count = 0;
        for (const PaceSample &sample : samples) {
            if (sample.shape != shape)
                continue;
            drills += sample.drills;
            time = saturatingAdd(time, sample.time);
            ++count;
        }
        if (count >= kFewestSamples)
            pace.byShape[shape] = rateOf(drills, time);
    }
    // The overall rate also takes in shapes with too few samples for a rate of their own. It is
    // summed afresh in sample order, as the order of adding doubles can change the last digits.
    double drills = 0.0;
    milliseconds time(0);
    for (const PaceSample &sample : samples) {
        drills += sample.drills;
        time = saturatingAdd(time, sample.time);
    }
    pace.drillsPerHour = rateOf(drills, time);
    pace.samples = int(samples.size());
    return pace;
}

std::optional<milliseconds> estimateFor(const Project &kit, const Pace &pace)
{
    const std::optional<KitDrills> drills = drillsOf(kit);
    if (!drills)
        return std::nullopt;
    const double rate = pace.forShape(drillShapeOf(kit->drillType));
    // Written as a negated comparison so that NaN is rejected along with zero and negative rates.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return std::nullopt;
    // A typed count in the billions must not overflow the duration: the hours are held where
    // milliseconds end.
    constexpr double kMostHours = double(std::numeric_limits<milliseconds::rep>::max()
        / milliseconds(std::chrono::hours(1)).count());
    // The clamp must come before the cast to qint64, which is undefined for a double out of range.
    // At 1000 drills an hour, 15600 drills give 15.6, rounded to 16 hours, while 300 round to 0
    // and are raised to 1.
    const double hours = std::clamp(std::round(drills->count / rate), 1.0, kMostHours);
    return std::chrono::duration_cast<milliseconds>(std::chrono::hours(qint64(hours)));
}

std::optional<milliseconds> remainingFor(const Project &kit, const Pace &pace)
{
    return remainingFor(kit, pace, countedDuration(kit));
}

std::optional<milliseconds> remainingFor(const Project &kit, const Pace &pace, milliseconds counted)
{
    const std::optional<milliseconds> estimate = estimateFor(kit, pace);
    if (!estimate)
        return std::nullopt;
    // A kit worked on for longer than estimated has nothing left: 16 hours estimated and 20
    // counted give 0, not minus 4.
    return std::max(milliseconds(0), saturatingSub(*estimate, counted));
}

} // namespace mosalo
