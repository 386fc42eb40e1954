#pragma once

#include "models/project_enums.h"
#include "services/stats/stats_rules.h"

#include <QDateTime>
#include <QList>

#include <chrono>
#include <map>
#include <optional>

namespace mosalo {

class Project;
struct WorkLogRecord;

// The drill and time arithmetic under every statistic: a kit's drills, typed or estimated from
// its canvas; which logged sessions count as work; the user's pace learnt from recently finished
// kits; and how long a kit takes at that pace. Durations are in the records' milliseconds.

// The statistics' shape class; also the order of the per-shape figures.
enum class DrillShape { square, round, special };

[[nodiscard]] DrillShape drillShapeOf(DrillType type);

// The longest session that still counts as work; a longer one is a timer left running.
inline constexpr std::chrono::milliseconds kLongestCountedSession = std::chrono::hours(12);

// Above zero and at most twelve hours (exactly twelve counts).
[[nodiscard]] bool isCountedSession(const WorkLogRecord &session);
// The summed durations of the kit's counted sessions.
[[nodiscard]] std::chrono::milliseconds countedDuration(const Project &kit);

// Width by height in square centimetres (inches converted at 2.54 cm); none without both sides,
// with a side that is not above zero or not finite.
[[nodiscard]] std::optional<double> canvasAreaCm2(const Project &kit);
// For full coverage: 16 drills per cm² for square drills, 13 for round, rounded to a whole
// number (halves away from zero); none for partial coverage, special drills or no area.
[[nodiscard]] std::optional<double> estimatedDrills(const Project &kit);

// The drills of one kit: typed by the user, or estimated from the canvas.
struct KitDrills final {
    double count = 0.0;
    bool estimated = false;

    bool operator==(const KitDrills &) const = default;
};

// The typed count when it is above zero and finite, else the estimate, else none.
[[nodiscard]] std::optional<KitDrills> drillsOf(const Project &kit);

// Drills placed per hour, over every sample kit and per shape where a shape has enough samples.
struct Pace final {
    double drillsPerHour = 0.0;
    std::map<DrillShape, double> byShape;
    int samples = 0;

    // The shape's own rate, else the overall one.
    [[nodiscard]] double forShape(DrillShape shape) const;

    bool operator==(const Pace &) const = default;
};

// What one finished kit teaches about the pace.
struct PaceSample final {
    double drills = 0.0;
    DrillShape shape = DrillShape::square;
    std::chrono::milliseconds time { 0 };
};

// The months before `now` whose finished kits give the pace: from 24 calendar months before
// `now` up to `now`, both included.
class PaceWindow final {
public:
    explicit PaceWindow(const QDateTime &now);

    // Finished (kept, sold or gifted) on a date within the window.
    [[nodiscard]] bool holds(const Project &kit) const;

private:
    StatsBound start_;
    StatsBound end_;
};

// The sample of a kit finished in the window with `counted` time: none below an hour of
// counted time or without a drill count.
[[nodiscard]] std::optional<PaceSample> paceSampleOf(
    const Project &kit, std::chrono::milliseconds counted);
// The pace of the samples in their order; none below three.
[[nodiscard]] std::optional<Pace> paceOf(const QList<PaceSample> &samples);

// Samples are kits finished (kept, sold or gifted) from 24 calendar months before `now` up to
// `now`, both included, with at least an hour of counted time and a drill count. Three samples
// of any shapes give a pace; a shape needs three samples of its own for its own rate, and the
// others are estimated at the overall rate. Wishlist entries are skipped.
[[nodiscard]] std::optional<Pace> paceFrom(const QList<Project> &kits, const QDateTime &now);

// The whole work of the kit at this pace in whole hours (drills over the shape's rate, rounded,
// at least one); none without drills or without a rate above zero.
[[nodiscard]] std::optional<std::chrono::milliseconds> estimateFor(
    const Project &kit, const Pace &pace);
// The estimate less the kit's counted time, never below zero; none without an estimate.
[[nodiscard]] std::optional<std::chrono::milliseconds> remainingFor(
    const Project &kit, const Pace &pace);
// The same with the kit's counted time already summed.
[[nodiscard]] std::optional<std::chrono::milliseconds> remainingFor(
    const Project &kit, const Pace &pace, std::chrono::milliseconds counted);

} // namespace mosalo
