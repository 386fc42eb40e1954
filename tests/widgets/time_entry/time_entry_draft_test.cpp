/*
 * Checks how a time entry draft, a start, an end and a length of breaks, behaves when it is typed,
 * dragged, moved or stored. Most tests are table driven: a `_data` slot fills rows, and Qt Test
 * runs the slot of the same name once for each row. Typed text goes through parseClock first, and
 * the ParsedClock it gives is then placed on a draft by withTyped. The other tests call the
 * draft's own methods, which return a new draft, and compare that with one built by hand. Tests
 * share no changing state, so they can run alone or in any order.
 */
#include "models/work_log_record.h"
#include "support/test_registry.h"
#include "widgets/time_entry/time_entry_draft.h"
#include "widgets/time_entry/time_entry_metatypes.h"

#include <QTest>
#include <QTimeZone>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

using Duration = TimeEntryDraft::Duration;

// A local time on 2 March 2026 (`day` 1 is 3 March, and so on).
QDateTime draftAt(int hour, int minute, int second = 0, int day = 0)
{
    return QDateTime(QDate(2026, 3, 2).addDays(day), QTime(hour, minute, second));
}

// The zone is named so that the clock change happens whatever zone the machine runs in, which the
// local times of draftAt can't promise.
QDateTime draftInBerlin(const QDate &date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute), QTimeZone("Europe/Berlin"));
}
// The clocks jump from 02:00 to 03:00 on 31 March 2024 and back on 27 October 2024.
const QDate kSpringForward(2024, 3, 31);

} // namespace

namespace QTest {
// QCOMPARE picks up this specialization to print both drafts when they differ. It has to stand
// before the first QCOMPARE on drafts, or that call would already have used the general template.
template <>
char *toString(const TimeEntryDraft &draft)
{
    // qPrintable points into a temporary that dies at the end of this statement, so the text is
    // copied. Qt Test frees the result with delete[], which matches qstrdup.
    return qstrdup(qPrintable(draft.toString()));
}
} // namespace QTest

class TimeEntryDraftTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTypedClockTimes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<bool>("ambiguous");
        // The typed text doubles as the row's name. It goes through "%s" so that it is never read
        // as a format string itself.
        const auto accepted = [](const char *typed, int hour, int minute, bool ambiguous) {
            QTest::addRow("%s", typed) << QString(typed) << true << hour << minute << ambiguous;
        };
        // The tag is separate because some refused texts, such as the empty one, make no usable
        // row name. The zeros are fillers: the test returns before it fetches them.
        const auto refused = [](const char *tag, const char *typed) {
            QTest::newRow(tag) << QString(typed) << false << 0 << 0 << false;
        };
        // Without am or pm, an hour from 1 to 12 could mean either half of the day, so these rows
        // expect ambiguous to be true. A leading zero, as in "09", doesn't settle it.
        for (const char *typed : { "9", "09", "at 9", " 9 " })
            accepted(typed, 9, 0, true);
        accepted("7h", 7, 0, true);
        for (const char *typed : { "930", "0930", "9:30", "9.30", "9 30", "9h30" })
            accepted(typed, 9, 30, true);
        // With three digits the first is the hour and the last two are the minutes, so "123" is
        // 1:23 and not 12:03.
        accepted("123", 1, 23, true);
        accepted("1230", 12, 30, true);
        // The dot separates hours from minutes and is no decimal point: "9.5" is 9:05, not half
        // past nine.
        accepted("9.5", 9, 5, true);
        accepted("5:7", 5, 7, true);
        // Hours above 12 exist only on the 24-hour clock, so nothing is left to guess. The same
        // goes for hour 0 in the rows below.
        accepted("21:30", 21, 30, false);
        accepted("2130", 21, 30, false);
        accepted("23:59", 23, 59, false);
        accepted("0", 0, 0, false);
        accepted("0:30", 0, 30, false);
        accepted("00:00", 0, 0, false);
        accepted("9pm", 21, 0, false);
        accepted("9 PM", 21, 0, false);
        for (const char *typed : { "9.30pm", "9:30 p.m.", "930p" })
            accepted(typed, 21, 30, false);
        accepted("9a", 9, 0, false);
        accepted("9 a.m", 9, 0, false);
        // Twelve is the odd hour out with a suffix: 12am is hour 0, while 12pm stays 12 instead of
        // becoming 24.
        accepted("12am", 0, 0, false);
        accepted("12:30 am", 0, 30, false);
        accepted("12pm", 12, 0, false);
        refused("24", "24");
        refused("24:00", "24:00");
        refused("99", "99");
        refused("9:60", "9:60");
        // With a suffix the hour must lie between 1 and 12, so both 13pm and 0am are refused,
        // although 13 and 0 are fine alone.
        refused("13pm", "13pm");
        refused("0am", "0am");
        refused("12345", "12345");
        refused("1:2:3", "1:2:3");
        refused("9:300", "9:300");
        refused("am", "am");
        refused("noon", "noon");
        refused("empty", "");
        refused("over two lines", "9\n30");
    }
    void readsTypedClockTimes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, read);
        const std::optional<ParsedClock> clock = parseClock(typed);
        // A failed QCOMPARE leaves the function, and refused rows return just below, so clock is
        // dereferenced only when it holds a value.
        QCOMPARE(clock.has_value(), read);
        if (!read)
            return;
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(bool, ambiguous);
        QCOMPARE(clock->hour, hour);
        QCOMPARE(clock->minute, minute);
        QCOMPARE(clock->ambiguous, ambiguous);
    }

    void snapsToTheNearestFiveMinutes_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("snapped");
        // The step is 300 seconds, so half is 150: 9:02:30 is exactly there and goes up, 9:02:29
        // is at 149 and goes down.
        QTest::newRow("half a step rounds up") << draftAt(9, 2, 30) << draftAt(9, 5);
        QTest::newRow("just under half rounds down") << draftAt(9, 2, 29) << draftAt(9, 0);
        QTest::newRow("milliseconds do not count")
            << draftAt(9, 2, 29).addMSecs(999) << draftAt(9, 0);
        QTest::newRow("on the grid") << draftAt(9, 5) << draftAt(9, 5);
        QTest::newRow("into the next day") << draftAt(23, 58) << draftAt(0, 0, 0, 1);
        // 02:03 summer time on 27 October 2024, in the hour that comes twice.
        const QDateTime repeated = QDateTime(QDate(2024, 10, 27), QTime(0, 3), Qt::UTC)
                                       .toTimeZone(QTimeZone("Europe/Berlin"));
        // 00:03 UTC is 02:03 at +02:00, the first pass through the hour. Adding elapsed seconds
        // keeps the expected 02:05 in that pass; going through the clock time alone could land in
        // the other one.
        QTest::newRow("in the repeated hour, with its offset")
            << repeated << repeated.addSecs(2 * 60);
        // An hour later the clock shows 02:03 again, now at +01:00, and the result must stay in
        // this second pass.
        QTest::newRow("in the repeated hour, the second time")
            << repeated.addSecs(3600) << repeated.addSecs(3600 + 2 * 60);
        // 01:58 would round to 02:00, which doesn't exist that day. The instant two minutes later
        // reads 03:00.
        QTest::newRow("into a skipped hour")
            << draftInBerlin(kSpringForward, 1, 58) << draftInBerlin(kSpringForward, 3, 0);
    }
    void snapsToTheNearestFiveMinutes()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, snapped);
        const QDateTime result = TimeEntryDraft::snapped(time);
        QVERIFY(result.isValid());
        QCOMPARE(result, snapped);
        // QDateTime equality compares instants only, so a result in another zone would pass the
        // check above. The offset has to be compared as well.
        QCOMPARE(result.offsetFromUtc(), snapped.offsetFromUtc());
    }

    // Breaks move in five-minute steps and leave at least five minutes of work; a draft under
    // five minutes keeps none.
    void keepsBreaksInsideTheSession_data()
    {
        QTest::addColumn<Duration>("length");
        QTest::addColumn<Duration>("asked");
        QTest::addColumn<Duration>("breaks");
        QTest::newRow("4-minute draft") << Duration(4min) << Duration(2min) << Duration(0min);
        QTest::newRow("under half a step")
            << Duration(60min) << Duration(2min + 29s) << Duration(0min);
        QTest::newRow("half a step") << Duration(60min) << Duration(2min + 30s) << Duration(5min);
        // 70 minutes are cut to 60 - 5 = 55, which leaves the five minutes of work.
        QTest::newRow("more than the session")
            << Duration(60min) << Duration(70min) << Duration(55min);
        QTest::newRow("negative") << Duration(60min) << Duration(-10min) << Duration(0min);
    }
    void keepsBreaksInsideTheSession()
    {
        QFETCH(Duration, length);
        QFETCH(Duration, asked);
        QFETCH(Duration, breaks);
        // The count is passed on as milliseconds, so this line depends on Duration ticking in
        // milliseconds.
        const TimeEntryDraft draft(draftAt(9, 0), draftAt(9, 0).addMSecs(length.count()));
        const TimeEntryDraft changed = draft.breaksDraggedTo(asked);
        QCOMPARE(changed.breaks(), breaks);
        QCOMPARE(changed.worked(), length - breaks);
        // Shortening keeps the rule too.
        const TimeEntryDraft shortened = draft.breaksDraggedTo(60min).lasting(4min);
        // For the 60-minute rows the drag first gives 55 minutes of breaks. Cutting the draft to 4
        // minutes must then drop them all, not leave 55 minutes in a 4-minute session.
        QCOMPARE(shortened.breaks(), 0ms);
        QCOMPARE(shortened.worked(), 4min);
    }

    void holdsDragsWithinTheirBounds_data()
    {
        QTest::addColumn<TimeEntryDraft>("draft");
        QTest::addColumn<TimeEntryDraft>("dragged");
        QTest::addColumn<TimeEntryDraft>("expected");
        const TimeEntryDraft hour(draftAt(9, 0), draftAt(10, 0), 10min);
        // The latest start is 10:00 - 5 minutes = 9:55. The five minutes left are all work, so the
        // 10 minutes of breaks go to zero.
        QTest::newRow("start onto the end stops 5 minutes before it")
            << hour << hour.startDraggedTo(draftAt(10, 20), draftAt(8, 0))
            << TimeEntryDraft(draftAt(9, 55), draftAt(10, 0));
        QTest::newRow("start before the lower bound")
            << hour << hour.startDraggedTo(draftAt(7, 12), draftAt(8, 0))
            << TimeEntryDraft(draftAt(8, 0), draftAt(10, 0), 10min);
        // 8:37:31 is 151 seconds past 8:35, just over half a step, so it goes up to 8:40.
        QTest::newRow("start snapped")
            << hour << hour.startDraggedTo(draftAt(8, 37, 31), draftAt(8, 0))
            << TimeEntryDraft(draftAt(8, 40), draftAt(10, 0), 10min);
        QTest::newRow("end before start + 5")
            << hour << hour.endDraggedTo(draftAt(8, 0), draftAt(12, 0))
            << TimeEntryDraft(draftAt(9, 0), draftAt(9, 5));
        // The bound wins over the grid: the end stops at 11:02 itself and is not rounded to 11:00.
        QTest::newRow("end past the upper bound")
            << hour << hour.endDraggedTo(draftAt(13, 0), draftAt(11, 2))
            << TimeEntryDraft(draftAt(9, 0), draftAt(11, 2), 10min);
        // The minimum length wins over the bound: the end lands on 9:05, three minutes past the
        // 9:02 limit.
        QTest::newRow("upper bound closer than 5 minutes to the start")
            << hour << hour.endDraggedTo(draftAt(13, 0), draftAt(9, 2))
            << TimeEntryDraft(draftAt(9, 0), draftAt(9, 5));
        // 11:00 to 12:00 would overrun 11:33, so the whole hour slides back to start at 10:33, off
        // the grid.
        QTest::newRow("moved past the upper bound keeps its length")
            << hour << hour.movedTo(draftAt(11, 0), draftAt(8, 0), draftAt(11, 33))
            << TimeEntryDraft(draftAt(10, 33), draftAt(11, 33), 10min);
        // A 60-minute draft can't fit between 9:10 and 9:40. The lower bound is kept and the end
        // runs past the upper one to 10:10.
        QTest::newRow("longer than the bounds starts at the lower one")
            << hour << hour.movedTo(draftAt(11, 0), draftAt(9, 10), draftAt(9, 40))
            << TimeEntryDraft(draftAt(9, 10), draftAt(10, 10), 10min);
    }
    void holdsDragsWithinTheirBounds()
    {
        QFETCH(TimeEntryDraft, dragged);
        QFETCH(TimeEntryDraft, expected);
        QCOMPARE(dragged, expected);
    }

    // A picked or typed start stays on its date; an end is the first such clock time after the
    // start, so an end typed before the start moves to the next day.
    void placesClockTimes_data()
    {
        QTest::addColumn<TimeEntryDraft>("draft");
        QTest::addColumn<int>("which");
        QTest::addColumn<QTime>("clock");
        QTest::addColumn<TimeEntryDraft>("expected");
        // The enum travels through the table as an int, and the test casts it back.
        const int start = int(TimeEntryEnd::start);
        const int end = int(TimeEntryEnd::end);
        const TimeEntryDraft day(draftAt(9, 0), draftAt(17, 0), 30min);
        const TimeEntryDraft overnight(draftAt(23, 0), draftAt(1, 0, 0, 1));
        QTest::newRow("earlier start")
            << day << start << QTime(8, 0) << TimeEntryDraft(draftAt(8, 0), draftAt(17, 0), 30min);
        // The draft is eight hours long, so a start at 18:00 puts the end at 02:00 the next day.
        // Keeping the 17:00 end clock would have given 23 hours.
        QTest::newRow("start after the end keeps the length")
            << day << start << QTime(18, 0)
            << TimeEntryDraft(draftAt(18, 0), draftAt(2, 0, 0, 1), 30min);
        QTest::newRow("end before the start moves to the next day")
            << day << end << QTime(8, 0)
            << TimeEntryDraft(draftAt(9, 0), draftAt(8, 0, 0, 1), 30min);
        // The start stays on 2 March, so leaving the end on 3 March would make 24 and a half
        // hours. The end goes back to 01:00 on 2 March, which gives 30 minutes.
        QTest::newRow("overnight session comes back to one day")
            << overnight << start << QTime(0, 30) << TimeEntryDraft(draftAt(0, 30), draftAt(1, 0));
        // The end must come strictly after the start, so the same clock time means the next day,
        // not an empty session.
        QTest::newRow("the start's own clock as end gives 24 hours")
            << day << end << QTime(9, 0)
            << TimeEntryDraft(draftAt(9, 0), draftAt(9, 0, 0, 1), 30min);
        QTest::newRow("the clock shown changes nothing") << day << start << QTime(9, 0) << day;
        QTest::newRow("the end shown changes nothing") << day << end << QTime(17, 0) << day;
    }
    void placesClockTimes()
    {
        QFETCH(TimeEntryDraft, draft);
        QFETCH(int, which);
        QFETCH(QTime, clock);
        QFETCH(TimeEntryDraft, expected);
        const TimeEntryDraft placed = TimeEntryEnd(which) == TimeEntryEnd::start
            ? draft.withStartClock(clock.hour(), clock.minute())
            : draft.withEndClock(clock.hour(), clock.minute());
        QCOMPARE(placed, expected);
    }

    // On a 12-hour display an ambiguous typed hour takes the half of the day that fits.
    void readsTwelveHourTyping_data()
    {
        QTest::addColumn<TimeEntryDraft>("draft");
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QDateTime>("expected");
        const int start = int(TimeEntryEnd::start);
        const int end = int(TimeEntryEnd::end);
        // In the three 12-hour rows for an ambiguous start, the result stays in the half of the
        // day the start was in: from 14:00, "1" is 13:00 and not 01:00.
        QTest::newRow("start 14:00, typed 1") << TimeEntryDraft(draftAt(14, 0), draftAt(15, 0))
                                              << start << "1" << true << draftAt(13, 0);
        QTest::newRow("start 03:00, typed 9") << TimeEntryDraft(draftAt(3, 0), draftAt(4, 0))
                                              << start << "9" << true << draftAt(9, 0);
        // 09:00 and 21:00 are both six hours from 15:00, so distance alone can't decide this row;
        // the afternoon half does.
        QTest::newRow("start 15:00, typed 9") << TimeEntryDraft(draftAt(15, 0), draftAt(16, 0))
                                              << start << "9" << true << draftAt(21, 0);
        QTest::newRow("on the 24-hour clock 9 is 9") << TimeEntryDraft(draftAt(15, 0),
            draftAt(16, 0)) << start << "9" << false << draftAt(9, 0);
        QTest::newRow("an unambiguous hour is kept") << TimeEntryDraft(draftAt(3, 0), draftAt(4, 0))
                                                     << start << "21" << true << draftAt(21, 0);
        // For an end, the half that gives the shorter session is expected: 17:00 is 8 hours after
        // 9:00, while 05:00 the next day would be 20.
        QTest::newRow("start 09:00, typed end 5") << TimeEntryDraft(draftAt(9, 0), draftAt(10, 0))
                                                  << end << "5" << true << draftAt(17, 0);
        // 01:00 the next day is 3 hours after 22:00, and 13:00 would be 15.
        QTest::newRow("start 22:00, typed end 1") << TimeEntryDraft(draftAt(22, 0), draftAt(23, 0))
                                                  << end << "1" << true << draftAt(1, 0, 0, 1);
    }
    void readsTwelveHourTyping()
    {
        QFETCH(TimeEntryDraft, draft);
        QFETCH(int, which);
        QFETCH(QString, typed);
        QFETCH(bool, twelveHour);
        QFETCH(QDateTime, expected);
        const std::optional<ParsedClock> clock = parseClock(typed);
        QVERIFY(clock);
        const TimeEntryEnd end = TimeEntryEnd(which);
        // Only the edited end is compared; what happens to the other one is covered by
        // placesClockTimes.
        QCOMPARE(draft.withTyped(end, *clock, twelveHour).at(end), expected);
    }

    void convertsStoredSessions()
    {
        // A record without an active duration counts as worked throughout, so its draft has no
        // breaks.
        const WorkLogRecord plain { "a", draftAt(9, 0), draftAt(10, 0), std::nullopt };
        QCOMPARE(TimeEntryDraft::of(plain), TimeEntryDraft(draftAt(9, 0), draftAt(10, 0)));
        // Breaks are the length minus the active time: 60 - 40 = 20 minutes.
        const WorkLogRecord paused { "b", draftAt(9, 0), draftAt(10, 0), 40min };
        QCOMPARE(TimeEntryDraft::of(paused).breaks(), 20min);
        // 60 - 90 would be negative, so breaks stop at zero.
        const WorkLogRecord overstated { "c", draftAt(9, 0), draftAt(10, 0), 90min };
        QCOMPARE(TimeEntryDraft::of(overstated).breaks(), 0ms);

        // Ten seconds of breaks survive construction and storing. Only dragging rounds them to
        // five-minute steps.
        const TimeEntryDraft withSeconds(draftAt(9, 0), draftAt(10, 0), 10s);
        const WorkLogRecord stored = withSeconds.asSession("id");
        QCOMPARE(stored.recordId, QString("id"));
        QCOMPARE(stored.timeStarted, draftAt(9, 0));
        QCOMPARE(stored.timeEnded, draftAt(10, 0));
        QCOMPARE(stored.activeDuration, std::optional<Duration>(60min - 10s));
        // Without breaks the field stays empty instead of holding the full hour, so a plain record
        // comes back in the same form.
        QCOMPARE(TimeEntryDraft(draftAt(9, 0), draftAt(10, 0)).asSession("id").activeDuration,
            std::nullopt);

        // The new draft lasts an hour and keeps the odd seconds: endingAt doesn't snap.
        QCOMPARE(TimeEntryDraft::endingAt(draftAt(9, 7, 13)),
            TimeEntryDraft(draftAt(8, 7, 13), draftAt(9, 7, 13)));
    }

    void movesToAnotherDay()
    {
        // The end lies on the day after the start, so the move must carry both dates along: the
        // end goes to 28 February, not to the 27th.
        const TimeEntryDraft overnight(draftAt(23, 10, 30), draftAt(1, 0, 0, 1), 20min);
        const TimeEntryDraft moved = overnight.onDay(QDate(2026, 2, 27));
        QCOMPARE(moved.start(), QDateTime(QDate(2026, 2, 27), QTime(23, 10, 30)));
        QCOMPARE(moved.end(), QDateTime(QDate(2026, 2, 28), QTime(1, 0)));
        QCOMPARE(moved.breaks(), 20min);
        QCOMPARE(moved.day(), QDateTime(QDate(2026, 2, 27), QTime(0, 0)));
        // endsAfter is strict: true one second before the end, false at the end itself.
        QVERIFY(moved.endsAfter(moved.end().addSecs(-1)));
        QVERIFY(!moved.endsAfter(moved.end()));
    }

    // Qt gives an invalid date-time for a clock time the day skips; every draft stays valid.
    void staysValidWhereTheClocksJump()
    {
        const TimeEntryDraft draft(draftInBerlin(kSpringForward.addDays(-1), 2, 30),
            draftInBerlin(kSpringForward.addDays(-1), 3, 30));
        // 02:30 is skipped on this day, so the start moves on an hour to 03:30. The length is kept
        // in elapsed time; keeping the 03:30 end clock would have left an empty draft.
        const TimeEntryDraft moved = draft.onDay(kSpringForward);
        QVERIFY(moved.start().isValid());
        QCOMPARE(moved.start(), draftInBerlin(kSpringForward, 3, 30));
        QCOMPARE(moved.length(), 1h);

        const TimeEntryDraft night(
            draftInBerlin(kSpringForward, 1, 0), draftInBerlin(kSpringForward, 4, 0));
        // 02:15 is skipped too and becomes 03:15, which is still before 04:00, so the end doesn't
        // move.
        const TimeEntryDraft typed = night.withStartClock(2, 15);
        QVERIFY(typed.start().isValid());
        QCOMPARE(typed.start(), draftInBerlin(kSpringForward, 3, 15));
        QCOMPARE(typed.end(), draftInBerlin(kSpringForward, 4, 0));
    }

    void writesItsTextForm()
    {
        QCOMPARE(TimeEntryDraft(draftAt(9, 0), draftAt(10, 30), 5min).toString(),
            QString("TimeEntryDraft(2026-03-02 09:00:00.000 to 2026-03-02 10:30:00.000, breaks "
                    "0:05:00.000000)"));
        // The hash must depend on the instant, not on the zone it is written in: a start given in
        // UTC has to hash like the same start in local time.
        QCOMPARE(qHash(TimeEntryDraft(draftAt(9, 0), draftAt(10, 0))),
            qHash(TimeEntryDraft(draftAt(9, 0).toUTC(), draftAt(10, 0))));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the full class definition; without it the meta-object code would be missing at link time.
MOSALO_TEST(TimeEntryDraftTest)
#include "time_entry_draft_test.moc"
