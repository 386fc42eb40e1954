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

struct Sample {
    double drills = 0.0;
    DrillShape shape = DrillShape::square;
    milliseconds time { 0 };
};

std::optional<double> usableSide(const std::optional<double> &side)
{
    if (!side || !std::isfinite(*side) || *side <= 0.0)
        return std::nullopt;
    return side;
}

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
    const double drills = std::round(density * *area);
    if (!std::isfinite(drills))
        return std::nullopt;
    return drills;
}

std::optional<KitDrills> drillsOf(const Project &kit)
{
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

std::optional<Pace> paceFrom(const QList<Project> &kits, const QDateTime &now)
{
    const QDateTime windowStart = monthsBefore(now, kSampleMonths);
    QList<Sample> samples;
    for (const Project &kit : kits) {
        if (!isStatsKit(kit) || !isFinishedStatus(kit->status))
            continue;
        const std::optional<QDateTime> finished = presentDate(kit->dateFinished);
        if (!finished || *finished < windowStart || *finished > now)
            continue;
        const milliseconds time = countedDuration(kit);
        if (time < kShortestSample)
            continue;
        const std::optional<KitDrills> drills = drillsOf(kit);
        if (!drills)
            continue;
        samples.append(Sample { drills->count, drillShapeOf(kit->drillType), time });
    }
    if (samples.size() < kFewestSamples)
        return std::nullopt;

    Pace pace;
    for (const DrillShape shape : kShapes) {
        double drills = 0.0;
        milliseconds time(0);
        int count = 0;
        for (const Sample &sample : samples) {
            if (sample.shape != shape)
                continue;
            drills += sample.drills;
            time = saturatingAdd(time, sample.time);
            ++count;
        }
        if (count >= kFewestSamples)
            pace.byShape[shape] = rateOf(drills, time);
    }
    double drills = 0.0;
    milliseconds time(0);
    for (const Sample &sample : samples) {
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
    if (!(rate > 0.0) || !std::isfinite(rate))
        return std::nullopt;
    // A typed count in the billions must not overflow the duration: the hours are held where
    // milliseconds end.
    constexpr double kMostHours = double(std::numeric_limits<milliseconds::rep>::max()
        / milliseconds(std::chrono::hours(1)).count());
    const double hours = std::clamp(std::round(drills->count / rate), 1.0, kMostHours);
    return std::chrono::duration_cast<milliseconds>(std::chrono::hours(qint64(hours)));
}

std::optional<milliseconds> remainingFor(const Project &kit, const Pace &pace)
{
    const std::optional<milliseconds> estimate = estimateFor(kit, pace);
    if (!estimate)
        return std::nullopt;
    return std::max(milliseconds(0), saturatingSub(*estimate, countedDuration(kit)));
}

} // namespace mosalo
