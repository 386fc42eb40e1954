#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>

namespace mosalo {
struct WorkLogRecord;

// A clock time read from what the user typed: the hour (0–23) and the minute, and whether the
// text could mean either half of the day ("9" is 9:00 or 21:00; "21", "0" and "9pm" are not).
struct ParsedClock {
    int hour = 0;
    int minute = 0;
    bool ambiguous = false;
    bool operator==(const ParsedClock &) const = default;
};

// Reads a typed clock time: "9", "930", "9:30", "9.30", "9h30", "21:30", "9pm", "9:30 p.m.",
// "12am". None for anything else ("24", "9:60", "13pm", "noon", an empty text); the caller then
// keeps the draft as it was.
[[nodiscard]] std::optional<ParsedClock> parseClock(const QString &text);

// The date-time that shows `time` on `date` in the time representation of `zoneOf` (local time,
// UTC, a fixed offset or a named zone). A wall-clock time that the zone skips when it moves its
// clocks forward lands as far after the gap as it lies inside it (02:30 of a day whose clocks
// jump from 02:00 to 03:00 becomes 03:30): Qt alone gives an invalid date-time for it. In the
// hour that repeats when the clocks go back, the reading with the offset of `zoneOf` is taken.
[[nodiscard]] QDateTime wallClockDateTime(
    const QDate &date, const QTime &time, const QDateTime &zoneOf);

// Which end of a session a typed or dragged time belongs to.
enum class TimeEntryEnd { start, end };

// The session being added or edited: start, end and the breaks inside it. A value: every
// operation gives a new draft. Everything that changes a draft keeps its breaks within
// [0, max(0, length − 5 minutes)], so a session of at least five minutes always counts at least
// five minutes of work; the constructors take their values as given and the first change
// applies that rule. Five minutes is the unit of every edit: snapping, the shortest session a
// drag allows and the breaks step.
class TimeEntryDraft final {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration kStep = std::chrono::minutes(5);

    TimeEntryDraft(QDateTime start, QDateTime end, Duration breaks = Duration::zero());
    // The stored session's span; its paused time as breaks (none when negative).
    [[nodiscard]] static TimeEntryDraft of(const WorkLogRecord &record);
    // The hour that ends at `end`, without breaks and not snapped.
    [[nodiscard]] static TimeEntryDraft endingAt(const QDateTime &end);
    // The wall-clock time rounded to the nearest five minutes (halves up: 9:02:30 gives 9:05,
    // 9:02:29 gives 9:00, 23:58 gives 00:00 of the next day); seconds dropped.
    [[nodiscard]] static QDateTime snapped(const QDateTime &time);

    [[nodiscard]] const QDateTime &start() const { return start_; }
    [[nodiscard]] const QDateTime &end() const { return end_; }
    [[nodiscard]] Duration breaks() const { return breaks_; }
    [[nodiscard]] Duration length() const;
    [[nodiscard]] Duration worked() const { return length() - breaks_; }
    // The worked time when there are breaks (any positive amount), else none: a session without
    // breaks is stored with its start and end alone.
    [[nodiscard]] std::optional<Duration> activeDuration() const;
    // Midnight of the start's calendar date.
    [[nodiscard]] QDateTime day() const;
    [[nodiscard]] const QDateTime &at(TimeEntryEnd which) const
    {
        return which == TimeEntryEnd::start ? start_ : end_;
    }

    // Dragging: the time is snapped, then held by the bounds. The start stays at least five
    // minutes before the end, even below `lower`; the end at least five minutes after the start,
    // even beyond `upper`. A moved session keeps its length and breaks; `lower` wins over
    // `upper` when the session does not fit between them.
    [[nodiscard]] TimeEntryDraft startDraggedTo(
        const QDateTime &time, const QDateTime &lower) const;
    [[nodiscard]] TimeEntryDraft endDraggedTo(const QDateTime &time, const QDateTime &upper) const;
    [[nodiscard]] TimeEntryDraft movedTo(
        const QDateTime &time, const QDateTime &lower, const QDateTime &upper) const;
    // Breaks in five-minute steps (halves away from zero on whole seconds), then clamped.
    [[nodiscard]] TimeEntryDraft breaksDraggedTo(Duration breaks) const;
    // The same end, starting `length` before it.
    [[nodiscard]] TimeEntryDraft lasting(Duration length) const;
    // The same clock times and length on another calendar date.
    [[nodiscard]] TimeEntryDraft onDay(const QDate &date) const;

    // A picked or typed clock time. A start stays on the start's date; the end then keeps its
    // clock time and becomes the first such time after the new start (or, when the new start is
    // at or after the end, the length is kept). An end becomes the first such clock time after
    // the start, so within 24 hours of it; the start's own clock time gives 24 hours. The clock
    // already shown changes nothing while the session is shorter than 24 hours.
    [[nodiscard]] TimeEntryDraft withStartClock(int hour, int minute) const;
    [[nodiscard]] TimeEntryDraft withEndClock(int hour, int minute) const;
    // A parsed clock; with a twelve-hour display an ambiguous hour takes the half of the day that
    // fits: for the start the reading nearer the current start round the dial (the afternoon on
    // a tie when the start is in the afternoon), for the end the reading that gives the shorter
    // session.
    [[nodiscard]] TimeEntryDraft withTypedStart(const ParsedClock &clock, bool twelveHour) const;
    [[nodiscard]] TimeEntryDraft withTypedEnd(const ParsedClock &clock, bool twelveHour) const;
    [[nodiscard]] TimeEntryDraft withTyped(
        TimeEntryEnd which, const ParsedClock &clock, bool twelveHour) const;

    // Whether the end lies strictly after `time` (the editors pass the current time).
    [[nodiscard]] bool endsAfter(const QDateTime &time) const { return end_ > time; }
    // The stored form: an active duration only when the draft has breaks.
    [[nodiscard]] WorkLogRecord asSession(const QString &recordId) const;

    // "TimeEntryDraft(<start> to <end>, breaks <h:mm:ss.ffffff>)".
    [[nodiscard]] QString toString() const;
    // Start and end compare as instants.
    bool operator==(const TimeEntryDraft &other) const;

private:
    // The one way a changed draft is made: breaks clamped to [0, max(0, length − 5 minutes)].
    [[nodiscard]] TimeEntryDraft with(std::optional<QDateTime> start,
        std::optional<QDateTime> end,
        std::optional<Duration> breaks = std::nullopt) const;
    [[nodiscard]] bool showsClock(const QDateTime &time, int hour, int minute) const;

    QDateTime start_;
    QDateTime end_;
    Duration breaks_ = Duration::zero();
};

[[nodiscard]] size_t qHash(const TimeEntryDraft &draft, size_t seed = 0);

} // namespace mosalo
