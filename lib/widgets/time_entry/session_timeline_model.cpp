/*
 * Lays a work session out on a horizontal track and turns drags along it into changed drafts. The
 * window maps real time to a fraction of the track, while its ticks come from a wall-clock grid. A
 * drag goes from startDrag through dragTo or panTick into follow, which limits the position, sets
 * the pan speed and has placed turn the time into a draft. Nothing is stored in draft_ until
 * setDraft brings it back, so the limits of the next move depend on the host returning each
 * result. The breaks bar instead measures against a copy taken when its drag starts.
 */
#include "widgets/time_entry/session_timeline_model.h"

#include "widgets/time_entry/time_entry_format.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mosalo {

namespace {

using namespace timeline_geometry;
using Duration = std::chrono::milliseconds;

constexpr qint64 kMinutesPerDay = 24 * 60;
// The grid's zero. Steps of several days are counted from here, so this date settles which
// midnights they land on.
const QDate kFirstDay(2000, 1, 1);

// Tick steps in minutes, the first that fits 5.5 times into the span wins.
constexpr std::array<int, 7> kSteps = { 30, 60, 120, 240, 480, 720, 1440 };
constexpr double kMostSteps = 5.5;

// Rounds down for negative values too, where plain division rounds towards zero: minute -1 must
// belong to day -1 (1999-12-31, minute 1439), not to day 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QDateTime plus(const QDateTime &time, Duration duration)
{
    return time.addMSecs(duration.count());
}

} // namespace

// ---- TimelineWindow ----

TimelineWindow::TimelineWindow(QDateTime start, QDateTime end, int stepMinutes)
    : start_(std::move(start))
    , end_(std::move(end))
    , stepMinutes_(stepMinutes)
{
}

// Pads the session by a quarter of its length or 20 minutes, whichever is more, then rounds
// outwards to the step grid. For 9:00 to 17:00 the length is 480 and the pad 120, so the span is
// 720; 720 / 120 is 6, too many, and 720 / 240 is 3, so the step is 240 and the window runs from
// 4:00 to 20:00.
TimelineWindow TimelineWindow::around(const TimeEntryDraft &draft)
{
    const QDateTime &start = draft.start();
    const double s = std::floor(minutesTo(start));
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(draft.length()).count();
    // On a day whose clocks move, the wall clock runs an hour more or less than the session
    // lasts; the window is laid out on the wall clock, so it must frame that extent.
    const qint64 clockShift = (draft.end().offsetFromUtc() - start.offsetFromUtc()) / 60;
    // When clocks go back the shift is negative and can exceed a short session, as with 30 - 60
    // minutes; the floor of 1 keeps the length positive.
    const double length = std::max(1.0, std::ceil(double(seconds) / 60.0) + double(clockShift));

    double pad = std::max(0.25 * length, 20.0);
    // Short sessions are centred in 120 minutes: one of 60 gets a pad of 30 instead of 20.
    if (length + 2 * pad < 120)
        pad = (120 - length) / 2;
    const double span = length + 2 * pad;

    qint64 step = 0;
    for (const int candidate : kSteps) {
        if (span / candidate <= kMostSteps) {
            step = candidate;
            break;
        }
    }
    // Spans above 7920 minutes (5.5 days) fit no listed step and take whole days: 10000 minutes
    // gives a step of 2 days.
    if (step == 0)
        step = qint64(std::ceil(span / (kMostSteps * kMinutesPerDay))) * kMinutesPerDay;

    const auto first = qint64(std::floor((s - pad) / double(step)));
    const auto last = qint64(std::ceil((s + length + pad) / double(step)));
    return TimelineWindow(at(step * first, start), at(step * last, start), int(step));
}

// Works from the grid rather than from start_, because a panned window no longer begins on a grid
// line; rounding inwards keeps the ticks inside it.
QList<QDateTime> TimelineWindow::ticks() const
{
    const auto first = qint64(std::ceil(minutesTo(start_) / stepMinutes_));
    const auto last = qint64(std::floor(minutesTo(end_) / stepMinutes_));
    QList<QDateTime> result;
    for (qint64 k = first; k <= last; ++k) {
        const qint64 minutes = k * stepMinutes_;
        const QDateTime tick = at(minutes, start_);
        // A clock time the day skips comes back moved past the gap: no tick of the grid.
        if (minutesTo(tick) == double(minutes))
            result.append(tick);
    }
    return result;
}

// Filters the ticks, which is enough for steps up to a day since each divides 1440. With longer
// steps only the midnights on the grid are found.
QList<QDateTime> TimelineWindow::midnights() const
{
    QList<QDateTime> result;
    for (const QDateTime &tick : ticks()) {
        if (tick.time().hour() == 0 && tick.time().minute() == 0 && tick > start_ && tick < end_)
            result.append(tick);
    }
    return result;
}

// An empty window would divide by zero, so it puts every time at 0.
double TimelineWindow::fractionOf(const QDateTime &time) const
{
    const qint64 span = start_.msecsTo(end_);
    if (span == 0)
        return 0;
    return double(start_.msecsTo(time)) / double(span);
}

QDateTime TimelineWindow::timeAt(double fraction) const
{
    return start_.addMSecs(std::llround(double(start_.msecsTo(end_)) * fraction));
}

// The end is excluded, so a current time exactly there leaves no future zone.
bool TimelineWindow::contains(const QDateTime &time) const
{
    return start_ <= time && time < end_;
}

// Moves both ends by the same real time, so the length and the scale of the track stay constant
// while panning.
TimelineWindow TimelineWindow::shifted(Duration by) const
{
    return TimelineWindow(plus(start_, by), plus(end_, by), stepMinutes_);
}

// Ignores the UTC offset: both passes of a repeated hour give the same number.
double TimelineWindow::minutesTo(const QDateTime &time)
{
    const QTime clock = time.time();
    return double(
               kFirstDay.daysTo(time.date()) * kMinutesPerDay + clock.hour() * 60 + clock.minute())
        + clock.second() / 60.0 + clock.msec() / 60000.0;
}

// Flooring the days leaves inDay between 0 and 1439, so the clock time cannot wrap past midnight.
QDateTime TimelineWindow::at(qint64 minutes, const QDateTime &zoneOf)
{
    const qint64 days = floorDiv(minutes, kMinutesPerDay);
    const qint64 inDay = minutes - days * kMinutesPerDay;
    return wallClockDateTime(kFirstDay.addDays(days), QTime(0, 0).addSecs(int(inDay * 60)), zoneOf);
}

bool TimelineWindow::operator==(const TimelineWindow &other) const
{
    return start_ == other.start_ && end_ == other.end_ && stepMinutes_ == other.stepMinutes_;
}

// ---- SessionTimelineModel ----

SessionTimelineModel::SessionTimelineModel(TimeEntryDraft draft)
    : draft_(std::move(draft))
    , window_(TimelineWindow::around(draft_))
{
}

// The window stays put during a drag even though the draft changes, or the track would rescale
// under the pointer; endDrag catches up.
void SessionTimelineModel::setDraft(const TimeEntryDraft &draft)
{
    if (!(draft == draft_) && !part_)
        window_ = TimelineWindow::around(draft);
    draft_ = draft;
}

void SessionTimelineModel::setViewWidth(double width)
{
    trackWidth_ = std::max(0.0, width - 2 * kInset);
}

double SessionTimelineModel::xOf(const QDateTime &time) const
{
    return window_.fractionOf(time) * trackWidth_;
}

// Keeps the distance between pointer and grabbed edge so that the edge does not jump to the
// pointer. Grabbing at track position 108 an edge at 100 stores 8, and moving to 128 puts the edge
// at 120. A session drag is anchored at its start.
void SessionTimelineModel::startDrag(TimelinePart part, double viewX)
{
    const double thingX = part == TimelinePart::end ? xOf(draft_.end()) : xOf(draft_.start());
    pointerX_ = trackX(viewX);
    grabOffset_ = pointerX_ - thingX;
    dragX_ = thingX;
    part_ = part;
}

std::optional<TimeEntryDraft> SessionTimelineModel::dragTo(double viewX, const QDateTime &now)
{
    if (!part_)
        return std::nullopt;
    pointerX_ = trackX(viewX);
    return follow(now);
}

// The pointer may rest while the window moves beneath it, so the same position is followed again
// and yields a new time. At 140 points per second, a 0.1 second frame moves a two-hour window on a
// 300-point track by 5.6 minutes.
std::optional<TimeEntryDraft> SessionTimelineModel::panTick(Duration elapsed, const QDateTime &now)
{
    const double dt = std::clamp(
        std::chrono::duration<double>(elapsed - lastTick_).count(), 0.0, kLongestFrame);
    lastTick_ = elapsed;
    if (!part_ || speed_ == 0 || trackWidth_ <= 0)
        return std::nullopt;
    const double shift = double(window_.length().count()) * speed_ * dt / trackWidth_;
    window_ = window_.shifted(Duration(std::llround(shift)));
    return follow(now);
}

// Clears the part before reframing, so later drafts from the host get their own window again.
void SessionTimelineModel::endDrag()
{
    if (!part_)
        return;
    panning_ = false;
    part_.reset();
    speed_ = 0;
    window_ = TimelineWindow::around(draft_);
}

// Clamps the dragged position to the track, the other end of the session and the current time,
// then derives the pan speed from how close it is to an end of the track. It runs for pointer
// moves and pan frames alike, so the speed is renewed after each shift.
std::optional<TimeEntryDraft> SessionTimelineModel::follow(const QDateTime &now)
{
    if (!part_ || trackWidth_ <= 0)
        return std::nullopt;
    const double width = trackWidth_;
    const double xNow = xOf(now);
    // A session drag positions the start, so the block's width must be taken off the right limit
    // and added back when measuring against the right edge.
    const double blockWidth
        = *part_ == TimelinePart::session ? xOf(draft_.end()) - xOf(draft_.start()) : 0.0;

    double lower = 0;
    double upper = width;
    switch (*part_) {
    case TimelinePart::start:
        upper = std::min(width, xOf(draft_.end().addMSecs(-TimeEntryDraft::kStep.count())));
        break;
    case TimelinePart::end:
        lower = std::max(0.0, xOf(draft_.start().addMSecs(TimeEntryDraft::kStep.count())));
        upper = std::min(width, xNow);
        break;
    case TimelinePart::session:
        upper = std::min(width, xNow) - blockWidth;
        break;
    }

    const double wanted = pointerX_ - grabOffset_;
    // The upper limit can fall below the lower one, for instance when the current time is left of
    // the track; std::clamp requires ordered bounds, so the lower one wins.
    dragX_ = std::clamp(wanted, lower, std::max(lower, upper));

    // Pulling past an end of the track counts only where the track's end, and not the other
    // end of the session or the current time, is what holds the drag.
    const double leftOvershoot = lower == 0 ? std::max(0.0, -wanted) : 0.0;
    const double rightOvershoot
        = upper + blockWidth >= width ? std::max(0.0, wanted + blockWidth - width) : 0.0;
    // Each value is how far the dragged edge reaches into its 28-point edge zone, plus the
    // overshoot. An edge 14 points from the left end gives 14 / 56, a quarter of top speed; at the
    // end with 28 points of overshoot it is full speed. If both sides press equally, left wins.
    const double left = kEdgeZone - dragX_ + leftOvershoot;
    const double right = blockWidth + dragX_ - (width - kEdgeZone) + rightOvershoot;
    const double pressure = left > 0 && left >= right ? -left : std::max(0.0, right);
    speed_ = std::clamp(pressure / (2 * kEdgeZone), -1.0, 1.0) * kTopPanSpeed;

    // The ticker's elapsed time restarts with each panning run, so lastTick_ must too. A change of
    // speed within a run leaves it alone.
    if (speed_ != 0 && !panning_) {
        lastTick_ = Duration::zero();
        panning_ = true;
    } else if (speed_ == 0) {
        panning_ = false;
    }
    return changed(placed(*part_, window_.timeAt(dragX_ / width), now));
}

std::optional<TimeEntryDraft> SessionTimelineModel::changed(const TimeEntryDraft &next) const
{
    if (next == draft_)
        return std::nullopt;
    return next;
}

// Allows one step beyond the window, so a nudge can leave the visible span; for the end and the
// session the current time caps this.
TimeEntryDraft SessionTimelineModel::placed(
    TimelinePart part, const QDateTime &time, const QDateTime &now) const
{
    const QDateTime lower = plus(window_.start(), -TimeEntryDraft::kStep);
    const QDateTime upper = std::min(plus(window_.end(), TimeEntryDraft::kStep), now);
    switch (part) {
    case TimelinePart::start:
        return draft_.startDraggedTo(time, lower);
    case TimelinePart::end:
        return draft_.endDraggedTo(time, upper);
    case TimelinePart::session:
        break;
    }
    return draft_.movedTo(time, lower, upper);
}

TimeEntryDraft SessionTimelineModel::nudged(
    TimelinePart part, Duration by, const QDateTime &now) const
{
    const QDateTime &from = part == TimelinePart::end ? draft_.end() : draft_.start();
    return placed(part, plus(from, by), now);
}

// Draws the dragged side at dragX_ rather than at the draft's time, so it follows the pointer even
// while the draft stays the same. The other side still comes from the draft.
SessionTimelineModel::Block SessionTimelineModel::block() const
{
    const double startX = xOf(draft_.start());
    const double endX = xOf(draft_.end());
    double left = startX;
    double right = endX;
    if (part_ == TimelinePart::start) {
        left = dragX_;
    } else if (part_ == TimelinePart::end) {
        right = dragX_;
    } else if (part_ == TimelinePart::session) {
        left = dragX_;
        right = dragX_ + (endX - startX);
    }
    const double width = std::max(0.0, right - left);
    return Block { left, width, width >= kDragIconMinWidth };
}

std::optional<double> SessionTimelineModel::handleX(TimeEntryEnd which) const
{
    const double startX = xOf(draft_.start());
    const double endX = xOf(draft_.end());
    double x = which == TimeEntryEnd::start ? startX : endX;
    if (part_ == TimelinePart::session)
        x = which == TimeEntryEnd::start ? dragX_ : dragX_ + (endX - startX);
    else if (part_ == TimelinePart::start && which == TimeEntryEnd::start)
        x = dragX_;
    else if (part_ == TimelinePart::end && which == TimeEntryEnd::end)
        x = dragX_;
    // Half a point of tolerance keeps a handle that rounding puts just outside the track.
    if (x < -0.5 || x > trackWidth_ + 0.5)
        return std::nullopt;
    return x;
}

std::optional<SessionTimelineModel::FutureZone> SessionTimelineModel::futureZone(
    const QDateTime &now) const
{
    if (!window_.contains(now))
        return std::nullopt;
    const double x = xOf(now);
    return FutureZone { x, trackWidth_ - x >= kNowLabelMinWidth };
}

QList<double> SessionTimelineModel::tickPositions() const
{
    QList<double> positions;
    for (const QDateTime &tick : window_.ticks())
        positions.append(xOf(tick));
    return positions;
}

QList<SessionTimelineModel::Mark> SessionTimelineModel::tickLabels(
    const TimeEntryFormat &format) const
{
    const int step = window_.stepMinutes();
    const qint64 windowMinutes = window_.length().count() / 60000;
    const double stepWidth = windowMinutes > 0 ? step * trackWidth_ / double(windowMinutes) : 0.0;
    // Doubling the step and testing it against the clock time, not the tick's index, keeps the
    // same times labelled while the window pans. A 30-minute step 40 points wide labels full hours
    // only.
    const int labelStep = stepWidth >= kLabelledStepWidth ? step : 2 * step;

    QList<Mark> labels;
    for (const QDateTime &tick : window_.ticks()) {
        const QTime clock = tick.time();
        if ((clock.hour() * 60 + clock.minute()) % labelStep != 0)
            continue;
        QString text = format.clock(tick);
        if (format.isTwelveHour()) {
            if (clock.minute() != 0)
                continue;
            const qsizetype zeros = text.indexOf(QStringLiteral(":00"));
            if (zeros >= 0)
                text.remove(zeros, 3);
        }
        labels.append(Mark { tick, xOf(tick), text });
    }
    return labels;
}

QList<SessionTimelineModel::Mark> SessionTimelineModel::midnightMarks(
    const TimeEntryFormat &format) const
{
    QList<Mark> marks;
    for (const QDateTime &midnight : window_.midnights())
        marks.append(Mark { midnight, xOf(midnight), format.shortDay(midnight) });
    return marks;
}

// ---- BreaksBarModel ----

double BreaksBarModel::breaksShare(const TimeEntryDraft &draft)
{
    const Duration length = draft.length();
    if (length <= Duration::zero())
        return 0;
    return std::clamp(double(draft.breaks().count()) / double(length.count()), 0.0, 1.0);
}

// Thirty minutes of breaks in eight hours is a share of 0.0625, or 18.75 points on a 300-point
// bar: too narrow for a label.
bool BreaksBarModel::labelsBreaks(const TimeEntryDraft &draft, double width)
{
    return draft.breaks() >= std::chrono::minutes(1)
        && width * breaksShare(draft) >= breaks_bar_geometry::kBreaksLabelMinWidth;
}

bool BreaksBarModel::labelsWorked(const TimeEntryDraft &draft, double width)
{
    return width - width * breaksShare(draft) >= breaks_bar_geometry::kWorkedLabelMinWidth;
}

TimeEntryDraft BreaksBarModel::nudged(const TimeEntryDraft &draft, Duration by)
{
    return draft.breaksDraggedTo(draft.breaks() + by);
}

void BreaksBarModel::startDrag(const TimeEntryDraft &draft)
{
    dragged_ = draft;
    movement_ = 0;
}

// Sums the movements and applies the total to the starting draft, so moves too small to change the
// breaks alone still count. With eight hours on 320 points, each point is 1.5 minutes, and four
// one-point moves ask for 6 minutes more.
std::optional<TimeEntryDraft> BreaksBarModel::dragBy(
    double movement, double trackWidth, const TimeEntryDraft &current)
{
    if (!dragged_ || trackWidth <= 0)
        return std::nullopt;
    movement_ += movement;
    const double added = double(dragged_->length().count()) * movement_ / trackWidth;
    const TimeEntryDraft next
        = dragged_->breaksDraggedTo(dragged_->breaks() + Duration(std::llround(added)));
    if (next == current)
        return std::nullopt;
    return next;
}

void BreaksBarModel::endDrag()
{
    dragged_.reset();
    movement_ = 0;
}

} // namespace mosalo
