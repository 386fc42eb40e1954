/*
 * Holds a session being edited as a start, an end and a total of breaks, where each edit returns a
 * new draft and leaves the old one unchanged. Drag edits snap to five minutes and then clamp to
 * limits, while typed edits go from parseClock() through withTyped(), which settles morning or
 * afternoon. The edits end in with(), which keeps the breaks shorter than the session. Clock times
 * become date-times through wallClockDateTime(), so they stay in the draft's own zone and survive
 * clock changes.
 */
#include "widgets/time_entry/time_entry_draft.h"

#include "models/date_converters.h"
#include "models/work_log_record.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

namespace mosalo {

namespace {

using Duration = TimeEntryDraft::Duration;

constexpr qint64 kMsPerDay = 24 * 60 * 60 * 1000;
constexpr int kDraftMinutesPerDay = 24 * 60;
constexpr int kSecondsPerStep = 5 * 60;

// Rebuilds the date-time with the same kind of zone as `zoneOf`: UTC, fixed offset, named zone or
// local. Use wallClockDateTime() for times that may fall in a clock change.
QDateTime inZoneOf(const QDate &date, const QTime &time, const QDateTime &zoneOf)
{
    switch (zoneOf.timeSpec()) {
    case Qt::UTC:
        return QDateTime(date, time, Qt::UTC);
    case Qt::OffsetFromUTC:
        return QDateTime(date, time, Qt::OffsetFromUTC, zoneOf.offsetFromUtc());
    case Qt::TimeZone:
        return QDateTime(date, time, zoneOf.timeZone());
    case Qt::LocalTime:
        break;
    }
    return QDateTime(date, time, Qt::LocalTime);
}

QDateTime instantInZoneOf(qint64 milliseconds, const QDateTime &zoneOf)
{
    switch (zoneOf.timeSpec()) {
    case Qt::UTC:
        return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    case Qt::OffsetFromUTC:
        return QDateTime::fromMSecsSinceEpoch(
            milliseconds, Qt::OffsetFromUTC, zoneOf.offsetFromUtc());
    case Qt::TimeZone:
        return QDateTime::fromMSecsSinceEpoch(milliseconds, zoneOf.timeZone());
    case Qt::LocalTime:
        break;
    }
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

QDateTime draftPlus(const QDateTime &time, Duration duration)
{
    // Adds elapsed time, not clock time: across a clock change, one hour later can read two hours
    // later or the same hour again.
    return time.addMSecs(duration.count());
}

// Whole steps of five minutes nearest to `seconds`, halves away from zero.
qint64 nearestSteps(qint64 seconds)
{
    // Half a step is added before the division cuts off the rest: 449 seconds give 1 step and 450
    // give 2. Working on the absolute value makes -450 give -2.
    const qint64 steps = (std::abs(seconds) + kSecondsPerStep / 2) / kSecondsPerStep;
    return seconds < 0 ? -steps : steps;
}

// The first date-time strictly after `from` whose time of day is `clock`'s: on `from`'s date
// when that is later, else on the next date.
QDateTime firstAfter(const QDateTime &from, const QTime &clock)
{
    const QDateTime sameDay = wallClockDateTime(from.date(), clock, from);
    // Strictly later, so a clock equal to that of `from` leads to the next day and a session built
    // from it never has zero length.
    if (sameDay > from)
        return sameDay;
    return wallClockDateTime(from.date().addDays(1), clock, from);
}

// The distance between two clock times in minutes, the short way round the 24-hour dial.
int dialDistance(int a, int b)
{
    const int d = std::abs(a - b);
    // For 23:50 and 00:10 the plain difference is 1420 minutes, and the short way round is 20.
    return std::min(d, kDraftMinutesPerDay - d);
}

QString dateTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

std::optional<ParsedClock> parseClock(const QString &text)
{
    // The first group is lazy so that a trailing marker is left for the second: "9:30 p.m." splits
    // into "9:30" and "p". The marker is optional, and its dots and its m are too.
    static const QRegularExpression typedClock(
        QStringLiteral(R"(^\s*(.*?)\s*(?:([ap])\.?\s*(?:m\.?)?)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));

    const QRegularExpressionMatch match = typedClock.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString marker = match.captured(2).toLower();
    // Any run of non-digits separates, so "9:30", "9.30" and "9h30" all give 9 and 30. Empty input
    // gives no pieces and is rejected below.
    const QStringList pieces = match.captured(1).split(nonDigits, Qt::SkipEmptyParts);

    int hour = 0;
    int minute = 0;
    if (pieces.size() == 2 && pieces.at(0).size() <= 2 && pieces.at(1).size() <= 2) {
        hour = pieces.at(0).toInt();
        minute = pieces.at(1).toInt();
    } else if (pieces.size() == 1 && pieces.at(0).size() <= 4) {
        const QString &digits = pieces.at(0);
        // One or two digits are an hour alone; with three or four the last two are minutes. So "9"
        // is 9:00, "930" is 9:30 and "1745" is 17:45.
        const qsizetype cut = digits.size() <= 2 ? digits.size() : digits.size() - 2;
        hour = digits.left(cut).toInt();
        minute = cut < digits.size() ? digits.mid(cut).toInt() : 0;
    } else {
        return std::nullopt;
    }
    if (minute > 59)
        return std::nullopt;
    if (marker.isEmpty()) {
        if (hour > 23)
            return std::nullopt;
        // Hours 1 to 12 without a marker could be meant either way on a twelve-hour clock; 0 and
        // 13 to 23 have one reading.
        return ParsedClock { hour, minute, hour >= 1 && hour <= 12 };
    }
    if (hour < 1 || hour > 12)
        return std::nullopt;
    // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 am is 0, 12 pm is 12
    // and 5 pm is 17.
    return ParsedClock { hour % 12 + (marker == QLatin1String("p") ? 12 : 0), minute, false };
}

QDateTime wallClockDateTime(const QDate &date, const QTime &time, const QDateTime &zoneOf)
{
    QDateTime result = inZoneOf(date, time, zoneOf);
    if (!date.isValid() || !time.isValid())
        return result;
    // The clock reading taken as if it were UTC; subtracting an offset from it gives the instant
    // at which a zone with that offset shows the reading.
    const qint64 asUtc = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    if (result.isValid()) {
        // In the hour that repeats when the clocks go back, keep to the reading with the offset
        // of `zoneOf`, so that a time snapped or moved within that hour does not jump by one.
        if (zoneOf.isValid() && result.offsetFromUtc() != zoneOf.offsetFromUtc()) {
            const QDateTime sameOffset
                = instantInZoneOf(asUtc - qint64(zoneOf.offsetFromUtc()) * 1000, zoneOf);
            // The check tells a repeated hour from a mere change of season. For 02:30 in a
            // repeated hour, offset +1 gives 01:30 UTC, which reads 02:30 again and is kept. For
            // 09:00 on a summer date with a winter `zoneOf`, it reads 10:00, so the plain result
            // stands.
            if (sameOffset.date() == date && sameOffset.time() == time)
                return sameOffset;
        }
        return result;
    }
    // The clock time lies in a gap: read it with the offset in force a day earlier, before the
    // clocks moved forward.
    const int offsetBefore = instantInZoneOf(asUtc - kMsPerDay, zoneOf).offsetFromUtc();
    // If 02:30 is skipped in a move from +1 to +2, the earlier offset gives 01:30 UTC, which reads
    // 03:30.
    return instantInZoneOf(asUtc - qint64(offsetBefore) * 1000, zoneOf);
}

// Takes the values as given; the cap on breaks is applied in with(), not here.
TimeEntryDraft::TimeEntryDraft(QDateTime start, QDateTime end, Duration breaks)
    : start_(std::move(start))
    , end_(std::move(end))
    , breaks_(breaks)
{
}

TimeEntryDraft TimeEntryDraft::of(const WorkLogRecord &record)
{
    const Duration paused = record.pausedDuration();
    return TimeEntryDraft(record.timeStarted.toDateTime(),
        record.timeEnded.toDateTime(),
        std::max(paused, Duration::zero()));
}

TimeEntryDraft TimeEntryDraft::endingAt(const QDateTime &end)
{
    return TimeEntryDraft(draftPlus(end, -std::chrono::hours(1)), end);
}

QDateTime TimeEntryDraft::snapped(const QDateTime &time)
{
    const QTime clock = time.time();
    const qint64 seconds = clock.hour() * 3600 + clock.minute() * 60 + clock.second();
    // Can reach 1440 at the end of the day, which the next statement carries into the date: 23:58
    // becomes 00:00 of the following day, while 23:57:29 becomes 23:55.
    const qint64 minutes = nearestSteps(seconds) * 5;
    return wallClockDateTime(time.date().addDays(minutes / kDraftMinutesPerDay),
        QTime(0, 0).addSecs(int(minutes % kDraftMinutesPerDay) * 60),
        time);
}

Duration TimeEntryDraft::length() const
{
    // Elapsed time between the two instants, so a session across a clock change differs from what
    // its clock times suggest. It is negative if the end lies before the start.
    return Duration(start_.msecsTo(end_));
}

std::optional<Duration> TimeEntryDraft::activeDuration() const
{
    if (breaks_ > Duration::zero())
        return worked();
    return std::nullopt;
}

QDateTime TimeEntryDraft::day() const
{
    return wallClockDateTime(start_.date(), QTime(0, 0), start_);
}

TimeEntryDraft TimeEntryDraft::startDraggedTo(const QDateTime &time, const QDateTime &lower) const
{
    QDateTime start = snapped(time);
    if (start < lower)
        start = lower;
    // Checked last, so keeping one step of length outranks both the snapping and `lower`. With a
    // five-minute step and an end at 10:02, dragging the start to 10:01 snaps to 10:00 and then
    // settles on 09:57.
    const QDateTime latest = draftPlus(end_, -kStep);
    if (start > latest)
        start = latest;
    return with(start, std::nullopt);
}

TimeEntryDraft TimeEntryDraft::endDraggedTo(const QDateTime &time, const QDateTime &upper) const
{
    QDateTime end = snapped(time);
    if (end > upper)
        end = upper;
    const QDateTime earliest = draftPlus(start_, kStep);
    if (end < earliest)
        end = earliest;
    return with(std::nullopt, end);
}

TimeEntryDraft TimeEntryDraft::movedTo(
    const QDateTime &time, const QDateTime &lower, const QDateTime &upper) const
{
    const Duration span = length();
    QDateTime start = snapped(time);
    if (draftPlus(start, span) > upper)
        start = draftPlus(upper, -span);
    // The lower limit is applied after the upper one and wins when the session is longer than the
    // range: two hours between 08:00 and 09:00 start at 08:00 and end at 10:00.
    if (start < lower)
        start = lower;
    return with(start, draftPlus(start, span));
}

TimeEntryDraft TimeEntryDraft::breaksDraggedTo(Duration breaks) const
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(breaks).count();
    // 7 minutes 40 seconds round to two steps. Negative values and those too long for the session
    // are brought into range by with().
    return with(std::nullopt, std::nullopt, nearestSteps(seconds) * kStep);
}

TimeEntryDraft TimeEntryDraft::lasting(Duration length) const
{
    return with(draftPlus(end_, -length), std::nullopt);
}

TimeEntryDraft TimeEntryDraft::onDay(const QDate &date) const
{
    const QDateTime start = wallClockDateTime(date, start_.time(), start_);
    // The end is recomputed from the elapsed length, so its clock time can shift when the new day
    // has a clock change.
    return with(start, draftPlus(start, length()));
}

bool TimeEntryDraft::showsClock(const QDateTime &time, int hour, int minute) const
{
    return time.time().hour() == hour && time.time().minute() == minute
        && length() < std::chrono::hours(24);
}

TimeEntryDraft TimeEntryDraft::withStartClock(int hour, int minute) const
{
    if (showsClock(start_, hour, minute))
        return *this;
    const QDateTime start = wallClockDateTime(start_.date(), QTime(hour, minute), start_);
    // The end keeps its clock time but moves to its first occurrence after the new start. For
    // 22:00 to 02:00, typing 01:00 gives 01:00 to 02:00 on the starting date, not 25 hours.
    if (start < end_)
        return with(start, firstAfter(start, end_.time()));
    // A start at or past the end pushes the whole session along: 09:00 to 10:00 with 11:00 typed
    // becomes 11:00 to 12:00.
    return with(start, draftPlus(start, length()));
}

TimeEntryDraft TimeEntryDraft::withEndClock(int hour, int minute) const
{
    if (showsClock(end_, hour, minute))
        return *this;
    // An end earlier on the clock than the start falls on the next day, and one equal to it makes
    // a full day.
    return with(std::nullopt, firstAfter(start_, QTime(hour, minute)));
}

TimeEntryDraft TimeEntryDraft::withTypedStart(const ParsedClock &clock, bool twelveHour) const
{
    if (!twelveHour || !clock.ambiguous)
        return withStartClock(clock.hour, clock.minute);
    const int morning = clock.hour % 12;
    const int current = start_.time().hour() * 60 + start_.time().minute();
    const int toMorning = dialDistance(morning * 60 + clock.minute, current);
    const int toAfternoon = dialDistance((morning + 12) * 60 + clock.minute, current);
    // The reading nearer to the current start wins. At 13:10, a typed 1:30 is 700 minutes from the
    // morning and 20 from the afternoon, so it becomes 13:30. On a tie, such as 3:00 typed at
    // 09:00, the current half of the day is kept.
    const bool afternoon
        = toAfternoon < toMorning || (toAfternoon == toMorning && start_.time().hour() >= 12);
    return withStartClock(afternoon ? morning + 12 : morning, clock.minute);
}

TimeEntryDraft TimeEntryDraft::withTypedEnd(const ParsedClock &clock, bool twelveHour) const
{
    if (!twelveHour || !clock.ambiguous)
        return withEndClock(clock.hour, clock.minute);
    const int morning = clock.hour % 12;
    const TimeEntryDraft am = withEndClock(morning, clock.minute);
    const TimeEntryDraft pm = withEndClock(morning + 12, clock.minute);
    // The shorter session wins, and morning on a tie. From 09:00 a typed 5 could mean 20 hours or
    // 8, so it becomes 17:00; from 22:00 a typed 6 becomes 06:00.
    return pm.length() < am.length() ? pm : am;
}

TimeEntryDraft TimeEntryDraft::withTyped(
    TimeEntryEnd which, const ParsedClock &clock, bool twelveHour) const
{
    return which == TimeEntryEnd::start ? withTypedStart(clock, twelveHour)
                                        : withTypedEnd(clock, twelveHour);
}

WorkLogRecord TimeEntryDraft::asSession(const QString &recordId) const
{
    WorkLogRecord session;
    session.recordId = recordId;
    session.timeStarted = start_;
    session.timeEnded = end_;
    // Left unset when there are no breaks, so the record then states only its start and end.
    session.activeDuration = activeDuration();
    return session;
}

QString TimeEntryDraft::toString() const
{
    return QStringLiteral("TimeEntryDraft(%1 to %2, breaks %3)")
        .arg(dateTimeText(start_), dateTimeText(end_), durationTextForm(breaks_));
}

bool TimeEntryDraft::operator==(const TimeEntryDraft &other) const
{
    return start_ == other.start_ && end_ == other.end_ && breaks_ == other.breaks_;
}

TimeEntryDraft TimeEntryDraft::with(std::optional<QDateTime> start,
    std::optional<QDateTime> end,
    std::optional<Duration> breaks) const
{
    TimeEntryDraft next(start.value_or(start_), end.value_or(end_), breaks.value_or(breaks_));
    // At least one step of work must remain. With a five-minute step, cutting an hour with 30
    // minutes of breaks to 20 minutes leaves 15 of breaks, and a session no longer than one step
    // has none. Lengthening the result does not bring the lost breaks back.
    const Duration most = std::max(Duration::zero(), next.length() - kStep);
    next.breaks_ = std::max(std::min(next.breaks_, most), Duration::zero());
    return next;
}

size_t qHash(const TimeEntryDraft &draft, size_t seed)
{
    // Hashes instants, because QDateTime equality compares instants: drafts that are equal but
    // expressed in different zones must hash alike.
    return qHashMulti(seed,
        draft.start().toMSecsSinceEpoch(),
        draft.end().toMSecsSinceEpoch(),
        qint64(draft.breaks().count()));
}

} // namespace mosalo
