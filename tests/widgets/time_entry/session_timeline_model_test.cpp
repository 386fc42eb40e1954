/*
 * Checks the arithmetic behind the session timeline and the breaks bar without building a widget.
 * The first class covers the time window and its ticks, the second the gestures, panning and
 * drawing positions on top of that window, the third the breaks bar. A gesture runs from startDrag
 * through dragTo or panTick to endDrag; each step may return a changed draft, which the test hands
 * back with setDraft before the next one, as a host would. The current time is always passed in,
 * so results don't depend on when the tests run.
 */
#include "support/test_registry.h"
#include "widgets/time_entry/session_timeline_model.h"
#include "widgets/time_entry/time_entry_format.h"
#include "widgets/time_entry/time_entry_metatypes.h"

#include <QTest>
#include <QTimeZone>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// A local time on 2 March 2026 (`day` 1 is 3 March, and so on).
QDateTime timelineAt(int hour, int minute, int day = 0)
{
    // Going through addDays lets `day` be negative or cross a month's end: -1 gives 1 March.
    return QDateTime(QDate(2026, 3, 2).addDays(day), QTime(hour, minute));
}

// A named zone makes the clock changes happen on any machine, whatever its local zone is.
QDateTime inBerlin(const QDate &date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute), QTimeZone("Europe/Berlin"));
}

// The day is dropped, so a list that crosses midnight reads 23:00, 00:00, 01:00.
QStringList clocksOf(const QList<QDateTime> &times)
{
    QStringList clocks;
    for (const QDateTime &time : times)
        clocks << time.toString(QStringLiteral("HH:mm"));
    return clocks;
}

// The view is 644 wide, so the track is 600: the hour window 08:30–10:30 around 09:00–10:00
// gives five points a minute, 09:00 at 150 and 10:00 at 450.
constexpr double kViewWidth = 644;
// Pointer positions given to startDrag and dragTo count from the view's edge and include this
// inset. Positions the model returns, such as handleX, xOf and block, count from the track's edge.
// A pointer at kInset + 450 is therefore on the handle at 450.
constexpr double kInset = timeline_geometry::kInset;

SessionTimelineModel hourModel()
{
    SessionTimelineModel model(TimeEntryDraft(timelineAt(9, 0), timelineAt(10, 0)));
    model.setViewWidth(kViewWidth);
    return model;
}

// What the host does with each draft a gesture reports: takes it and rebuilds the view.
void takeChange(SessionTimelineModel &model, const std::optional<TimeEntryDraft> &changed)
{
    // An empty result means the gesture changed nothing, so the model keeps the draft it has.
    if (changed)
        model.setDraft(*changed);
}

} // namespace

class TimelineWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesTheDraft_data()
    {
        // The bounds lie on multiples of the step, not at a fixed distance from the session. Eight
        // hours get 04:00 to 20:00, four steps of 240 minutes, and three days get whole days from
        // midnight to midnight. Ten minutes still get a window of 150 minutes, so a short session
        // doesn't fill the track.
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QDateTime>("windowStart");
        QTest::addColumn<QDateTime>("windowEnd");
        QTest::addColumn<int>("step");
        QTest::newRow("an hour") << timelineAt(9, 0) << timelineAt(10, 0) << timelineAt(8, 30)
                                 << timelineAt(10, 30) << 30;
        QTest::newRow("ten minutes") << timelineAt(9, 0) << timelineAt(9, 10) << timelineAt(8, 0)
                                     << timelineAt(10, 30) << 30;
        QTest::newRow("eight hours") << timelineAt(9, 0) << timelineAt(17, 0) << timelineAt(4, 0)
                                     << timelineAt(20, 0) << 240;
        QTest::newRow("three days") << timelineAt(9, 0) << timelineAt(9, 0, 3)
                                    << timelineAt(0, 0, -1) << timelineAt(0, 0, 5) << 1440;
    }
    void framesTheDraft()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QDateTime, windowStart);
        QFETCH(QDateTime, windowEnd);
        QFETCH(int, step);
        const TimelineWindow window = TimelineWindow::around(TimeEntryDraft(start, end));
        QCOMPARE(window.start(), windowStart);
        QCOMPARE(window.end(), windowEnd);
        QCOMPARE(window.stepMinutes(), step);
    }

    void placesTicksAndMidnights()
    {
        // Both ends of the window get a tick when they lie on the grid: four hours in steps of 60
        // minutes make five ticks.
        const TimelineWindow night(timelineAt(22, 0), timelineAt(2, 0, 1), 60);
        QCOMPARE(
            clocksOf(night.ticks()), QStringList({ "22:00", "23:00", "00:00", "01:00", "02:00" }));
        QCOMPARE(night.midnights(), QList<QDateTime>({ timelineAt(0, 0, 1) }));

        // A midnight at the very start of the window has a tick but is not reported as a change of
        // day.
        const TimelineWindow fromMidnight(timelineAt(0, 0), timelineAt(4, 0), 60);
        QCOMPARE(fromMidnight.ticks().first(), timelineAt(0, 0));
        QVERIFY(fromMidnight.midnights().isEmpty());

        // Shifting moves the bounds to 23:30 and 03:30 but not the grid: ticks stay on full hours
        // instead of moving to half past.
        const TimelineWindow shifted = night.shifted(90min);
        QCOMPARE(shifted.start(), timelineAt(23, 30));
        QCOMPARE(clocksOf(shifted.ticks()), QStringList({ "00:00", "01:00", "02:00", "03:00" }));
        QCOMPARE(shifted.stepMinutes(), 60);

        // Fractions are not clamped. 04:00 is six hours into a window of four, which gives 1.5.
        QCOMPARE(night.fractionOf(timelineAt(23, 0)), 0.25);
        QCOMPARE(night.fractionOf(timelineAt(4, 0, 1)), 1.5);
        QCOMPARE(night.timeAt(0.75), timelineAt(1, 0, 1));
        // The window includes its start and excludes its end, although the end has a tick.
        QVERIFY(night.contains(timelineAt(22, 0)));
        QVERIFY(!night.contains(timelineAt(2, 0, 1)));
    }

    // The grid is the wall clock: on a day whose clocks jump, every tick still lies on a round
    // clock time of the step, the skipped hour has none, and the window frames the session.
    void keepsTicksOnTheGridWhereTheClocksMove_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QStringList>("clocks");
        const QDate spring(2024, 3, 31);
        const QDate autumn(2024, 10, 27);
        // The clocks go from 02:00 straight to 03:00, so these sessions' clock times are three
        // hours apart but only two hours pass. No tick stands for 02:00.
        QTest::newRow("clocks forward")
            << inBerlin(spring, 0, 30) << inBerlin(spring, 3, 30)
            << QStringList({ "23:00", "00:00", "01:00", "03:00", "04:00", "05:00" });
        // The hour from 02:00 to 03:00 happens twice here, yet 02:00 gets one tick, so two
        // neighbouring ticks are two real hours apart.
        QTest::newRow("clocks back")
            << inBerlin(autumn, 1, 0) << inBerlin(autumn, 3, 30)
            << QStringList({ "00:00", "01:00", "02:00", "03:00", "04:00", "05:00" });
    }
    void keepsTicksOnTheGridWhereTheClocksMove()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QStringList, clocks);
        const TimelineWindow window = TimelineWindow::around(TimeEntryDraft(start, end));
        QVERIFY(window.start() <= start);
        QVERIFY(window.end() >= end);
        const QList<QDateTime> ticks = window.ticks();
        QCOMPARE(clocksOf(ticks), clocks);
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            const QDateTime &tick = ticks.at(i);
            QVERIFY(tick.isValid());
            // The remainder is taken from the clock time, not from the time elapsed since the
            // window began, which would be off by an hour after the jump.
            QCOMPARE((tick.time().hour() * 60 + tick.time().minute()) % window.stepMinutes(), 0);
            if (i > 0)
                QVERIFY(ticks.at(i - 1) < tick);
        }
    }
};

class SessionTimelineModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dragsTheEndNoFurtherThanNow()
    {
        SessionTimelineModel model = hourModel();
        const QDateTime now = timelineAt(10, 20);
        model.startDrag(TimelinePart::end, kInset + 450);
        // The pointer asks for 10:30, but the end stops at 10:20. Pulling further returns nothing,
        // because the draft already ends there. 110 minutes after 08:30 at five points a minute
        // puts the handle at 550.
        takeChange(model, model.dragTo(kInset + 600, now));
        QCOMPARE(model.draft().end(), now);
        QCOMPARE(model.dragTo(kInset + 2000, now), std::nullopt);
        // The current time in view holds the drag: nothing pans.
        QVERIFY(!model.isPanning());
        QCOMPARE(model.handleX(TimeEntryEnd::end), std::optional<double>(550));
    }

    // With the current time beyond the window, holding the end against the track's end pans
    // forward at 140 points a second at most until the current time is in view.
    void pansTowardsNowWhileTheEndIsHeldAtTheEdge()
    {
        SessionTimelineModel model = hourModel();
        const QDateTime now = timelineAt(13, 0);
        model.startDrag(TimelinePart::end, kInset + 450);
        // The pointer is 28 points past the track, but the end only reaches the window's edge at
        // 10:30. From here on it is panTick that moves it.
        takeChange(model, model.dragTo(kInset + 628, now));
        QVERIFY(model.isPanning());
        QCOMPARE(model.panSpeed(), timeline_geometry::kTopPanSpeed);
        QCOMPARE(model.draft().end(), timelineAt(10, 30));

        const QDateTime firstStart = model.window().start();
        // A frame moves the window by at most 14 points, or 2.8 minutes. The current time starts
        // 150 minutes beyond the window, so at least 54 frames pass before it comes into view; 120
        // leave time for the pan to slow down.
        for (int frame = 1; frame <= 120; ++frame) {
            takeChange(model, model.panTick(frame * 100ms, now));
            QVERIFY(model.draft().end() <= now);
            QVERIFY(model.panSpeed() >= 0 && model.panSpeed() <= timeline_geometry::kTopPanSpeed);
        }
        QVERIFY(model.window().start() > firstStart);
        QVERIFY(model.window().contains(now));
        // The pan settles with the current time about an edge zone before the track's end, so the
        // speed is checked to be nearly zero, not exactly zero. The half point absorbs what is
        // left of the approach.
        QVERIFY(model.xOf(now) <= model.trackWidth() - timeline_geometry::kEdgeZone + 0.5);
        QVERIFY(model.panSpeed() < 1);
        QCOMPARE(model.draft().end(), now);

        // Panning moved the window away from its usual frame around the draft; ending the drag
        // restores that frame.
        model.endDrag();
        QVERIFY(!model.isPanning());
        QCOMPARE(model.window(), TimelineWindow::around(model.draft()));
    }

    // A frame that stalled moves the window as far as a tenth of a second would.
    void capsALongFrame()
    {
        SessionTimelineModel model = hourModel();
        model.startDrag(TimelinePart::end, kInset + 450);
        takeChange(model, model.dragTo(kInset + 628, timelineAt(13, 0)));
        const QDateTime before = model.window().start();
        // Fourteen points at five points a minute are 2.8 minutes, which is 168,000 ms. At full
        // speed, five uncapped seconds would cover 700 points, more than the whole track.
        takeChange(model, model.panTick(5s, timelineAt(13, 0)));
        // 140 points a second for 0.1 s on a track of 600 points spanning 120 minutes.
        QCOMPARE(before.msecsTo(model.window().start()), qint64(168'000));
    }

    void stopsTheStartFiveMinutesBeforeTheEnd()
    {
        SessionTimelineModel model = hourModel();
        model.startDrag(TimelinePart::start, kInset + 150);
        // Point 540 is 10:18, later than the session's end. The start stops at 09:55 instead of
        // pushing the end along, and 85 minutes after 08:30 is point 425.
        takeChange(model, model.dragTo(kInset + 540, timelineAt(12, 0)));
        QCOMPARE(model.draft(), TimeEntryDraft(timelineAt(9, 55), timelineAt(10, 0)));
        QCOMPARE(model.block().left, 425.0);
        QVERIFY(!model.isPanning());
    }

    void pansBackWhenTheStartIsPulledPastTheLeftEnd()
    {
        SessionTimelineModel model = hourModel();
        model.startDrag(TimelinePart::start, kInset + 150);
        takeChange(model, model.dragTo(kInset - 30, timelineAt(12, 0)));
        // The sign of the speed gives the direction: negative moves the window to earlier times.
        QCOMPARE(model.panSpeed(), -timeline_geometry::kTopPanSpeed);
        QCOMPARE(model.draft().start(), timelineAt(8, 30));
        for (int frame = 1; frame <= 10; ++frame) {
            takeChange(model, model.panTick(frame * 100ms, timelineAt(12, 0)));
            QVERIFY(model.draft().start() >= model.window().start().addSecs(-5 * 60));
        }
        // Ten frames at top speed cover 28 minutes, which would bring the start from 08:30 to
        // about 08:02. The check leaves some slack.
        QVERIFY(model.draft().start() < timelineAt(8, 10));
        QCOMPARE(model.draft().end(), timelineAt(10, 0));
    }

    void movesTheBlockNoFurtherThanNow()
    {
        SessionTimelineModel model = hourModel();
        const QDateTime now = timelineAt(10, 20);
        model.startDrag(TimelinePart::session, kInset + 200);
        // The pointer moved 400 points, or 80 minutes, but the end may only go from 10:00 to
        // 10:20. The start moves by the same 20 minutes, so the length of an hour is kept.
        takeChange(model, model.dragTo(kInset + 600, now));
        QCOMPARE(model.draft(), TimeEntryDraft(timelineAt(9, 20), timelineAt(10, 20)));
        const SessionTimelineModel::Block block = model.block();
        QCOMPARE(block.left + block.width, 550.0);
    }

    // While a drag runs the host's new drafts leave the window alone; the end of the drag, or a
    // new draft while idle, frames the draft again.
    void reframesOnlyWhenNoDragRuns()
    {
        SessionTimelineModel model = hourModel();
        const TimelineWindow before = model.window();
        model.startDrag(TimelinePart::end, kInset + 450);
        const TimeEntryDraft early(timelineAt(7, 0), timelineAt(8, 0));
        model.setDraft(early);
        QCOMPARE(model.window(), before);
        // Its start now lies before the window: no handle for it, the dragged end keeps its own.
        QCOMPARE(model.handleX(TimeEntryEnd::start), std::nullopt);
        // The new end, 08:00, would lie at -150. The handle being dragged stays at 450 all the
        // same, so it doesn't jump away from the pointer.
        QCOMPARE(model.handleX(TimeEntryEnd::end), std::optional<double>(450));
        model.endDrag();
        QCOMPARE(model.window(), TimelineWindow::around(early));

        model.setDraft(TimeEntryDraft(timelineAt(9, 0), timelineAt(17, 0)));
        QCOMPARE(model.window().stepMinutes(), 240);
    }

    void changesNothingBeforeItHasRoom()
    {
        SessionTimelineModel model(TimeEntryDraft(timelineAt(9, 0), timelineAt(10, 0)));
        // Without a width, points can't be turned into minutes, so the drag reports nothing. A
        // view of 30 is narrower than the two insets together and leaves no track either.
        model.startDrag(TimelinePart::end, 0);
        QCOMPARE(model.dragTo(300, timelineAt(12, 0)), std::nullopt);
        model.setViewWidth(30);
        QCOMPARE(model.dragTo(10, timelineAt(12, 0)), std::nullopt);
    }

    void showsTheDragIconOnWideBlocksOnly()
    {
        SessionTimelineModel model(TimeEntryDraft(timelineAt(9, 0), timelineAt(9, 5)));
        model.setViewWidth(kViewWidth); // 150 minutes on 600 points: the block is 20 wide
        QCOMPARE(model.block().width, 20.0);
        QVERIFY(!model.block().showsDragIcon);
        // On a track of 1000 points the same five minutes are about 33 wide, enough for the icon.
        model.setViewWidth(1000 + 2 * kInset);
        QVERIFY(model.block().showsDragIcon);
    }

    void hatchesTheFutureAndLabelsItWhenThereIsRoom_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("left");
        QTest::addColumn<bool>("labelled");
        // The zone runs from the current time to the track's end: 150 points at 10:00 hold the
        // label, 25 points at 10:25 don't. A current time outside the window on either side gives
        // no zone, and 10:30 counts as outside because the end is excluded.
        QTest::newRow("in view") << timelineAt(10, 0) << true << 450.0 << true;
        QTest::newRow("near the end") << timelineAt(10, 25) << true << 575.0 << false;
        QTest::newRow("after the window") << timelineAt(10, 30) << false << 0.0 << false;
        QTest::newRow("before the window") << timelineAt(8, 0) << false << 0.0 << false;
    }
    void hatchesTheFutureAndLabelsItWhenThereIsRoom()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, shown);
        QFETCH(double, left);
        QFETCH(bool, labelled);
        const auto zone = hourModel().futureZone(now);
        QCOMPARE(zone.has_value(), shown);
        if (!shown)
            return;
        QCOMPARE(zone->left, left);
        QCOMPARE(zone->showsNowLabel, labelled);
    }

    void labelsTicksThatHaveRoom_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("viewWidth");
        QTest::addColumn<QStringList>("labels");
        // Half an hour is 50 points on a track of 200, enough for each label, but 37.5 on a track
        // of 150, where only full hours keep theirs. The 12-hour clock leaves out half hours even
        // at the wider size.
        QTest::newRow("every tick") << "de" << 200.0 + 2 * kInset
                                    << QStringList({ "08:30", "09:00", "09:30", "10:00", "10:30" });
        QTest::newRow("every hour when narrow")
            << "de" << 150.0 + 2 * kInset << QStringList({ "09:00", "10:00" });
        QTest::newRow("12-hour clock: full hours only")
            << "en" << 200.0 + 2 * kInset << QStringList({ "9 AM", "10 AM" });
    }
    void labelsTicksThatHaveRoom()
    {
        QFETCH(QString, language);
        QFETCH(double, viewWidth);
        QFETCH(QStringList, labels);
        SessionTimelineModel model = hourModel();
        model.setViewWidth(viewWidth);
        QStringList texts;
        for (const SessionTimelineModel::Mark &mark :
            model.tickLabels(TimeEntryFormat(QLocale(language))))
            texts << mark.text;
        QCOMPARE(texts, labels);
        // Dropping labels doesn't drop ticks: all five stay.
        QCOMPARE(model.tickPositions().size(), 5);
    }

    void marksDayChanges()
    {
        SessionTimelineModel model(TimeEntryDraft(timelineAt(22, 0), timelineAt(1, 0, 1)));
        model.setViewWidth(kViewWidth);
        const QList<SessionTimelineModel::Mark> marks
            = model.midnightMarks(TimeEntryFormat(QLocale("en")));
        QCOMPARE(marks.size(), 1);
        // The mark names the day that begins at that midnight, not the one that ends.
        QCOMPARE(marks.first().time, timelineAt(0, 0, 1));
        QCOMPARE(marks.first().text, QString("Tue, Mar 3"));
        QCOMPARE(marks.first().x, model.xOf(timelineAt(0, 0, 1)));
    }

    void nudgesByFiveMinutes()
    {
        const SessionTimelineModel model = hourModel();
        // nudged returns a new draft and leaves the model as it is, so each call here starts from
        // 09:00 to 10:00. At 10:02 the end stops at the current time, even though that is off the
        // five-minute grid.
        QCOMPARE(model.nudged(TimelinePart::end, 5min, timelineAt(12, 0)).end(), timelineAt(10, 5));
        QCOMPARE(model.nudged(TimelinePart::end, 5min, timelineAt(10, 2)).end(), timelineAt(10, 2));
        QCOMPARE(
            model.nudged(TimelinePart::start, -5min, timelineAt(12, 0)).start(), timelineAt(8, 55));
    }
};

class BreaksBarModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labelsThePartsThatHaveRoom_data()
    {
        QTest::addColumn<TimeEntryDraft>("draft");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("share");
        QTest::addColumn<bool>("breaksLabelled");
        QTest::addColumn<bool>("workedLabelled");
        const TimeEntryDraft half(timelineAt(9, 0), timelineAt(9, 10), 5min);
        // Each part gets half the width. Breaks are labelled at 44 points but not at 43.5; the
        // worked part needs more, so 44 is too little for it and 56 is enough.
        QTest::newRow("half on 88") << half << 88.0 << 0.5 << true << false;
        QTest::newRow("half on 87") << half << 87.0 << 0.5 << false << false;
        QTest::newRow("half on 112") << half << 112.0 << 0.5 << true << true;
        // Room alone isn't enough: 30 seconds of breaks get no label even on 500 points.
        QTest::newRow("under a minute of breaks")
            << TimeEntryDraft(timelineAt(9, 0), timelineAt(9, 1), 30s) << 1000.0 << 0.5 << false
            << true;
        // A session of no length has a share of 0 instead of a division by zero.
        QTest::newRow("no length") << TimeEntryDraft(timelineAt(9, 0), timelineAt(9, 0), 5min)
                                   << 600.0 << 0.0 << false << true;
    }
    void labelsThePartsThatHaveRoom()
    {
        QFETCH(TimeEntryDraft, draft);
        QFETCH(double, width);
        QFETCH(double, share);
        QFETCH(bool, breaksLabelled);
        QFETCH(bool, workedLabelled);
        QCOMPARE(BreaksBarModel::breaksShare(draft), share);
        QCOMPARE(BreaksBarModel::labelsBreaks(draft, width), breaksLabelled);
        QCOMPARE(BreaksBarModel::labelsWorked(draft, width), workedLabelled);
    }

    // The handle maps movement against the draft the drag began with, in five-minute steps,
    // and stays within no breaks and the session less five minutes.
    void dragsBreaksInFiveMinuteSteps()
    {
        const TimeEntryDraft hour(timelineAt(9, 0), timelineAt(10, 0));
        const double width = BreaksBarModel::trackWidth(644);
        BreaksBarModel bar;
        QCOMPARE(bar.dragBy(100, width, hour), std::nullopt); // no drag yet

        bar.startDrag(hour);
        QCOMPARE(bar.dragBy(-50, width, hour), std::nullopt); // past the start: still none
        TimeEntryDraft current = hour;
        // Movements are relative and add up over the drag, overshoot included. The -50 above still
        // counts, so 50 + 22.9 leaves 22.9 points, and at ten points a minute that rounds down to
        // nothing. Another 2.1 makes 25 points, 2.5 minutes, which rounds up to five.
        const auto step = [&](double movement) {
            const auto next = bar.dragBy(movement, width, current);
            if (next)
                current = *next;
            return current.breaks();
        };
        QCOMPARE(step(50 + 22.9), 0min); // 2 min 17 s
        QCOMPARE(step(2.1), 5min); // 2 min 30 s
        QCOMPARE(step(75), 10min); // 100 points of 600
        QCOMPARE(step(100), 20min);
        QCOMPARE(step(10000), 55min); // past the end
        bar.endDrag();
        QCOMPARE(bar.dragBy(-600, width, current), std::nullopt);

        // A new drag starts from the draft it is given and forgets the earlier overshoot of 10000
        // points; otherwise -600 would not bring the breaks down.
        bar.startDrag(current);
        QCOMPARE(step(-600), 0min); // across the whole bar: the whole length
    }

    void nudgesByFiveMinutes()
    {
        const TimeEntryDraft draft(timelineAt(9, 0), timelineAt(10, 0), 10min);
        QCOMPARE(BreaksBarModel::nudged(draft, 5min).breaks(), 15min);
        QCOMPARE(BreaksBarModel::nudged(draft, -5min).breaks(), 5min);
        // Four minutes less five would be a negative limit, so the breaks stay at zero.
        QCOMPARE(BreaksBarModel::nudged(TimeEntryDraft(timelineAt(9, 0), timelineAt(9, 4)), 5min)
                     .breaks(),
            0min);
    }
};

MOSALO_TEST(TimelineWindowTest)
MOSALO_TEST(SessionTimelineModelTest)
MOSALO_TEST(BreaksBarModelTest)
#include "session_timeline_model_test.moc"
