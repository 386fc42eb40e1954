#pragma once

#include "widgets/time_entry/time_entry_draft.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace mosalo {
class TimeEntryFormat;

// The span the session timeline shows and the spacing of its ticks. Its grid is wall-clock
// minutes counted from 2000-01-01 00:00, so ticks fall on round clock times and day steps on
// midnights, also on days whose clocks move; positions along it (fractionOf, timeAt) are real
// time.
class TimelineWindow final {
public:
    using Duration = std::chrono::milliseconds;

    TimelineWindow(QDateTime start, QDateTime end, int stepMinutes);
    // The window framing the draft with room on both sides: at least 120 minutes, at most 5.5
    // steps of 30 minutes, an hour, 2, 4, 8, 12 hours or whole days, widened to the step grid.
    [[nodiscard]] static TimelineWindow around(const TimeEntryDraft &draft);

    [[nodiscard]] const QDateTime &start() const { return start_; }
    [[nodiscard]] const QDateTime &end() const { return end_; }
    [[nodiscard]] int stepMinutes() const { return stepMinutes_; }
    [[nodiscard]] Duration length() const { return Duration(start_.msecsTo(end_)); }

    // The grid's times from start to end, both included. A clock time that the day skips (the
    // hour its clocks jump) is no tick; a repeated hour has its ticks once.
    [[nodiscard]] QList<QDateTime> ticks() const;
    // The ticks at 00:00 strictly between start and end.
    [[nodiscard]] QList<QDateTime> midnights() const;
    // Where `time` lies, 0 at the start and 1 at the end; not clamped.
    [[nodiscard]] double fractionOf(const QDateTime &time) const;
    [[nodiscard]] QDateTime timeAt(double fraction) const;
    [[nodiscard]] bool contains(const QDateTime &time) const;
    [[nodiscard]] TimelineWindow shifted(Duration by) const;

    // Wall-clock minutes from 2000-01-01 00:00 to `time` (its calendar date and clock time).
    [[nodiscard]] static double minutesTo(const QDateTime &time);
    // The date-time `minutes` wall-clock minutes after 2000-01-01 00:00, in the representation
    // of `zoneOf`.
    [[nodiscard]] static QDateTime at(qint64 minutes, const QDateTime &zoneOf);

    bool operator==(const TimelineWindow &other) const;

private:
    QDateTime start_;
    QDateTime end_;
    int stepMinutes_ = 30;
};

// Sizes of the session timeline, in points.
namespace timeline_geometry {
inline constexpr double kHeight = 112;
// The track starts this far from either side of the view.
inline constexpr double kInset = 22;
inline constexpr double kTrackTop = 8;
inline constexpr double kTrackHeight = 76;
inline constexpr double kTrackRadius = 14;
inline constexpr double kTicksHeight = 92;
inline constexpr double kTickLabelTop = 96;
inline constexpr double kTickLabelWidth = 64;
// The narrowest tick step that gets a label at every tick; a narrower one labels every other.
inline constexpr double kLabelledStepWidth = 44;
inline constexpr double kHandleWidth = 44;
inline constexpr double kHandleHeight = 92;
inline constexpr double kHandleBarWidth = 18;
// The block shows its drag icon from this width.
inline constexpr double kDragIconMinWidth = 28;
// The word "now" shows when the future zone is at least this wide.
inline constexpr double kNowLabelMinWidth = 48;
// Panning starts when a dragged edge comes this close to an end of the track, and reaches
// its top speed this far beyond it.
inline constexpr double kEdgeZone = 28;
inline constexpr double kTopPanSpeed = 140; // points per second
// A frame that took longer counts as this long, so a stalled frame does not jump the window.
inline constexpr double kLongestFrame = 0.1; // seconds
} // namespace timeline_geometry

// The part of the session timeline a drag holds.
enum class TimelinePart { start, end, session };

// Everything the session timeline decides without painting: the window around the draft, where
// times lie on the track, what a drag of a handle or of the block makes of the draft, and when
// and how fast a drag against an end of the track pans the window. The view is controlled: it
// holds the host's draft (setDraft) and hands back each draft a gesture makes, only when it
// differs from that draft. Track positions are in points from the track's left end; the view's
// own x positions are kInset further right.
class SessionTimelineModel final {
public:
    using Duration = std::chrono::milliseconds;

    explicit SessionTimelineModel(TimeEntryDraft draft);

    [[nodiscard]] const TimeEntryDraft &draft() const { return draft_; }
    [[nodiscard]] const TimelineWindow &window() const { return window_; }
    // The host's draft. While no drag runs a different draft gets a new window; during a drag
    // the window moves only by panning.
    void setDraft(const TimeEntryDraft &draft);
    // The view's width; the track is kInset narrower on both sides. Until it is known (or when
    // there is no room) drags change nothing.
    void setViewWidth(double width);
    [[nodiscard]] double trackWidth() const { return trackWidth_; }
    [[nodiscard]] double xOf(const QDateTime &time) const;
    [[nodiscard]] static double trackX(double viewX) { return viewX - timeline_geometry::kInset; }

    // ---- Dragging; the x positions are the pointer's in the view's own coordinates ----
    void startDrag(TimelinePart part, double viewX);
    [[nodiscard]] std::optional<TimeEntryDraft> dragTo(double viewX, const QDateTime &now);
    // One frame of panning; `elapsed` counts from when panning last started.
    [[nodiscard]] std::optional<TimeEntryDraft> panTick(Duration elapsed, const QDateTime &now);
    // The drag ended or was cancelled: the window frames the draft again.
    void endDrag();
    [[nodiscard]] std::optional<TimelinePart> draggedPart() const { return part_; }
    [[nodiscard]] double dragX() const { return dragX_; }
    // Points per second; negative pans towards earlier times.
    [[nodiscard]] double panSpeed() const { return speed_; }
    // Whether the frame ticker must run: exactly while a drag presses against an end.
    [[nodiscard]] bool isPanning() const { return panning_; }

    // The draft with that part placed at `time`: within five minutes of the window's ends, and
    // the end and the whole session never after `now`.
    [[nodiscard]] TimeEntryDraft placed(
        TimelinePart part, const QDateTime &time, const QDateTime &now) const;
    // The part moved by `by` (the sliders of assistive technology).
    [[nodiscard]] TimeEntryDraft nudged(TimelinePart part, Duration by, const QDateTime &now) const;

    // ---- Geometry of what the view paints, in track positions ----
    struct Block {
        double left = 0;
        double width = 0;
        bool showsDragIcon = false;
        bool operator==(const Block &) const = default;
    };
    // The session block; during a drag where the dragged edge or block is drawn.
    [[nodiscard]] Block block() const;
    // The centre of the start or end handle, none when it lies outside the track.
    [[nodiscard]] std::optional<double> handleX(TimeEntryEnd which) const;
    struct FutureZone {
        double left = 0;
        bool showsNowLabel = false;
        bool operator==(const FutureZone &) const = default;
    };
    // The hatched time after now, from `left` to the track's end; none when now is not in view.
    [[nodiscard]] std::optional<FutureZone> futureZone(const QDateTime &now) const;
    [[nodiscard]] QList<double> tickPositions() const;
    struct Mark {
        QDateTime time;
        double x = 0;
        QString text;
        bool operator==(const Mark &) const = default;
    };
    // The ticks that carry a clock label (every tick when a step is at least 44 points wide,
    // else every other; on the 12-hour clock only full hours, written "9 AM").
    [[nodiscard]] QList<Mark> tickLabels(const TimeEntryFormat &format) const;
    // The day changes in view, each with its short date.
    [[nodiscard]] QList<Mark> midnightMarks(const TimeEntryFormat &format) const;

private:
    [[nodiscard]] std::optional<TimeEntryDraft> follow(const QDateTime &now);
    [[nodiscard]] std::optional<TimeEntryDraft> changed(const TimeEntryDraft &next) const;

    TimeEntryDraft draft_;
    TimelineWindow window_;
    double trackWidth_ = 0;
    std::optional<TimelinePart> part_;
    double pointerX_ = 0;
    double grabOffset_ = 0;
    double dragX_ = 0;
    double speed_ = 0;
    bool panning_ = false;
    Duration lastTick_ = Duration::zero();
};

// Sizes of the breaks bar, in points.
namespace breaks_bar_geometry {
inline constexpr double kHeight = 64;
inline constexpr double kInset = 22;
inline constexpr double kBarTop = 4;
inline constexpr double kBarHeight = 56;
inline constexpr double kBarRadius = 14;
inline constexpr double kHandleWidth = 44;
inline constexpr double kHandleBarWidth = 14;
// The breaks part is labelled from this width, the worked part from the next.
inline constexpr double kBreaksLabelMinWidth = 44;
inline constexpr double kWorkedLabelMinWidth = 56;
} // namespace breaks_bar_geometry

// The breaks bar without painting: the session as one bar, breaks at the left and worked time at
// the right, split where the handle is; dragging the handle sets the breaks in five-minute steps,
// measured against the draft the drag started from, so a drag across the whole bar changes the
// breaks by the session's whole length. Controlled like the timeline.
class BreaksBarModel final {
public:
    using Duration = std::chrono::milliseconds;

    // The breaks' share of the session, in [0, 1]; 0 for a session without length.
    [[nodiscard]] static double breaksShare(const TimeEntryDraft &draft);
    [[nodiscard]] static double trackWidth(double viewWidth)
    {
        return viewWidth - 2 * breaks_bar_geometry::kInset;
    }
    // Whether the breaks get their label: at least one whole minute, on at least 44 points.
    [[nodiscard]] static bool labelsBreaks(const TimeEntryDraft &draft, double width);
    // Whether the worked time gets its label: at least 56 points.
    [[nodiscard]] static bool labelsWorked(const TimeEntryDraft &draft, double width);
    // The breaks changed by `by` (the slider of assistive technology).
    [[nodiscard]] static TimeEntryDraft nudged(const TimeEntryDraft &draft, Duration by);

    void startDrag(const TimeEntryDraft &draft);
    // `movement` is the pointer's horizontal movement since the last update; the draft is
    // given only when it differs from `current`. Ignored while no drag runs or without room.
    [[nodiscard]] std::optional<TimeEntryDraft> dragBy(
        double movement, double trackWidth, const TimeEntryDraft &current);
    void endDrag();
    [[nodiscard]] bool isDragging() const { return dragged_.has_value(); }

private:
    std::optional<TimeEntryDraft> dragged_;
    double movement_ = 0;
};

} // namespace mosalo
