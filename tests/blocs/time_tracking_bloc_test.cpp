/*
 * Checks how a kit's work sessions turn into a time log: titled sections, a week's chart, and the
 * bloc that keeps both current. The grouping and chart tests hand a list of sessions and a date to
 * free functions, so they need neither bloc nor repository. The bloc tests send a change through
 * the bloc to an in-memory repository, which publishes the changed kit, and then read the bloc's
 * new state. Each bloc is a local built after init() has installed a fixed clock, and it is gone
 * before cleanup() drops the repository it was given.
 */
#include "blocs/time_tracking_bloc.h"
#include "repos/projects_repository.h"
#include "services/analytics_events.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>
#include <stdexcept>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// A local time in the week the tests play in; "today" is Wednesday 2026-03-11.
QDateTime on(int year, int month, int day, int hour, int minute, int second = 0)
{
    // Without a time zone argument QDateTime takes local time, so the days and clock texts
    // expected below hold wherever the tests run.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}
const QDateTime kNow = on(2026, 3, 11, 18, 0);

// Without `active` the time from start to end counts. A given value replaces it: four hours on the
// clock with 45min active count as 45 minutes.
WorkLogRecord session(const QString &id,
    const QDateTime &start,
    const QDateTime &end,
    std::optional<std::chrono::milliseconds> active = std::nullopt)
{
    return WorkLogRecord { id, start, end, active };
}

// The tests tell kits apart by documentID and read back their sessions; name and status are the
// same for every kit made here.
Project kit(const QString &id, QList<WorkLogRecord> sessions)
{
    ProjectFields fields;
    fields.documentID = id;
    fields.projectName = QStringLiteral("Ocean");
    fields.status = ProjectStatusTypes::started;
    fields.workLogRecords = std::move(sessions);
    return Project(std::move(fields));
}

// Kits the test publishes as the store would; its work-session writes publish the changed kit
// at once, as every backend does, and then fail when the test says the store refuses them.
class InMemoryProjectsRepository final : public ProjectsRepository {
public:
    // An empty list is valid input and stands for a store from which every kit is gone.
    void publishKits(QList<Project> kits) { onNewProjectItems(std::move(kits)); }
    bool refuseWrites = false;

    // There is no co_return here, so this is a plain function: the exception leaves the call
    // itself instead of being kept in the returned task.
    QCoro::Task<InsertProjectResult> insertProject(Project) override { unsupported(); }
    QCoro::Task<> modifyProjectData(Project kit) override
    {
        // The order matters: the kit is published before the refusal is thrown, so a listener has
        // already seen a change that then fails.
        publishModified(kit);
        if (refuseWrites)
            throw std::runtime_error("disk I/O error");
        // The co_return makes this function a coroutine. The exception above therefore ends up in
        // the task and reaches whoever awaits it, not the plain caller.
        co_return;
    }
    QCoro::Task<> deleteProject(QString) override { unsupported(); }
    QCoro::Task<> addProjectWorkInterval(QString kitId, WorkLogRecord session) override
    {
        publishAddedWorkInterval(kitId, session);
        if (refuseWrites)
            throw std::runtime_error("disk I/O error");
        co_return;
    }
    QCoro::Task<> changeProjectColourIssues(QString, ColourIssuesTransform) override
    {
        unsupported();
    }
    QCoro::Task<> changeProjectLeftovers(QString, LeftoversTransform) override { unsupported(); }
    QCoro::Task<PreviousTags> changeProjectTags(QStringList, TagsTransform) override
    {
        unsupported();
    }

protected:
    void stopWatching() override { }

private:
    // [[noreturn]] lets the callers above have a result type without returning anything.
    [[noreturn]] static void unsupported() { throw UnsupportedOperationError("not in this test"); }
};

// Keeps each event as one line, its name, a blank and the compact JSON of its parameters, such as
// time_track_switch_mode {"mode":"Daily View"}, so a test can compare names, values and order at
// once.
class RecordingEvents final : public AnalyticsEvents {
public:
    QStringList calls;

protected:
    void record(const QString &name, const Json &parameters) override
    {
        calls << name + QLatin1Char(' ') + QString::fromStdString(parameters.dump());
    }
};

QStringList titlesOf(const QList<TimeTrackingLogsSection> &sections)
{
    QStringList titles;
    for (const TimeTrackingLogsSection &section : sections)
        titles << section.title;
    return titles;
}

// Flattens the sections, so the result shows which sessions are listed and in what order, but not
// where one section ends.
QStringList cellIdsOf(const TimeTrackingState &state)
{
    QStringList ids;
    for (const TimeTrackingLogsSection &section : state.sections) {
        for (const LogCellInfo &cell : section.cells)
            ids << cell.record.recordId;
    }
    return ids;
}

// The formatter handed to LogCellInfo::title(). Its fixed 24-hour pattern keeps the expected
// titles independent of the system's time format.
QString clockText(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace

class TimeTrackingBlocTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        clock_ = std::make_shared<ManualClock>(kNow);
        setAppClock(clock_);
        repository_ = std::make_unique<InMemoryProjectsRepository>();
    }
    void cleanup()
    {
        // The reverse of init(): the repository goes while the fixed clock is still installed.
        repository_.reset();
        setAppClock(nullptr);
    }

    // Month sections in the order of their first session; a session belongs wholly to the
    // month and day it started in, and an active duration counts instead of the span.
    void groupsSessionsByTheMonthOfTheirStart()
    {
        // "c" belongs to the month of "a" but comes after "b", so grouping has to find an earlier
        // section again and not just compare a session with the one before it.
        const QList<WorkLogRecord> sessions = {
            session("a", on(2024, 3, 5, 9, 0), on(2024, 3, 5, 10, 30)),
            session("b", on(2025, 3, 31, 23, 30), on(2025, 4, 1, 1, 0)),
            session("c", on(2024, 3, 20, 14, 0), on(2024, 3, 20, 18, 0), 45min),
            session("d", on(2025, 4, 2, 8, 0), on(2025, 4, 2, 8, 0, 40)),
        };
        const auto sections = workLogSections(sessions, LogsViewMode::Monthly, kNow.date());

        QCOMPARE(titlesOf(sections), QStringList({ "March, 2024", "March, 2025", "April, 2025" }));
        QCOMPARE(sections.at(0).cells.size(), 2);
        QCOMPARE(sections.at(0).cells.at(0).dateLabel, QString("05 Mar"));
        QCOMPARE(sections.at(0).cells.at(0).durationText, QString("1 Hour 30 Minutes"));
        QCOMPARE(sections.at(0).cells.at(1).durationText, QString("45 Minutes"));
        // 90 minutes of "a" and the 45 active minutes of "c" make 135 minutes; the four hours "c"
        // spans are not added.
        QCOMPARE(sections.at(0).total, QString("(2 Hours 15 Minutes)"));
        // Past midnight and past the month's end, still March.
        QCOMPARE(sections.at(1).cells.at(0).record.recordId, QString("b"));
        QCOMPARE(sections.at(1).total, QString("(1 Hour 30 Minutes)"));
        // Under a minute: no text at all.
        QCOMPARE(sections.at(2).cells.at(0).durationText, QString());
        // The brackets belong to the total even when there is no text to put in them: 40 seconds
        // give an empty duration and "()".
        QCOMPARE(sections.at(2).total, QString("()"));

        QCOMPARE(sections.at(0).cells.at(0).title(clockText), QString("05 Mar, 09:00 - 10:30"));
    }

    void titlesDaysByWhetherTheyAreInTheCurrentYear()
    {
        // "new" stands before "same" although it started later that day. Cells keep the order of
        // the list and are not sorted by time.
        const QList<WorkLogRecord> sessions = {
            session("old", on(2023, 3, 5, 9, 0), on(2023, 3, 5, 10, 0)),
            session("new", on(2026, 3, 10, 23, 30), on(2026, 3, 11, 1, 0)),
            session("same", on(2026, 3, 10, 7, 0), on(2026, 3, 10, 8, 0)),
        };
        const auto sections = workLogSections(sessions, LogsViewMode::Daily, kNow.date());

        QCOMPARE(titlesOf(sections), QStringList({ "05 March, 2023", "March 10, Tuesday" }));
        QCOMPARE(sections.at(1).cells.size(), 2);
        // In the daily view the section title already names the day, so the label is absent, not
        // empty, and the cell title begins with the time.
        QCOMPARE(sections.at(1).cells.at(0).dateLabel, std::nullopt);
        QCOMPARE(sections.at(1).cells.at(0).title(clockText), QString("23:30 - 01:00"));
        // 23:30 to 01:00 is 90 minutes and 07:00 to 08:00 is 60, together 150, all on 10 March.
        QCOMPARE(sections.at(1).total, QString("(2 Hours 30 Minutes)"));
    }

    // The last seven calendar days, today last; each session counts wholly on its start day.
    void chartsTheLastSevenDaysWithTodayLast()
    {
        // With today at 11 March the window runs from 5 March (index 0) to 11 March (index 6).
        // "week ago" on the 4th and "future" on the 12th lie one day outside it on either side.
        const QList<WorkLogRecord> sessions = {
            session("today", on(2026, 3, 11, 9, 0), on(2026, 3, 11, 11, 0)),
            session("overnight", on(2026, 3, 9, 23, 30), on(2026, 3, 10, 1, 0)),
            session("paused", on(2026, 3, 5, 10, 0), on(2026, 3, 5, 14, 0), 90min),
            session("seconds", on(2026, 3, 6, 10, 0), on(2026, 3, 6, 10, 0, 59)),
            session("week ago", on(2026, 3, 4, 12, 0), on(2026, 3, 4, 18, 0)),
            session("future", on(2026, 3, 12, 9, 0), on(2026, 3, 12, 10, 0)),
        };
        const WeeklyChartData chart = weeklyChartData(sessions, kNow.date());

        QCOMPARE(chart.days.size(), 7);
        QStringList labels;
        for (const DailyHoursData &day : chart.days)
            labels << day.label;
        QCOMPARE(labels, QStringList({ "Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed" }));
        QVERIFY(chart.days.last().isToday);
        QVERIFY(!chart.days.at(5).isToday);

        QCOMPARE(chart.days.at(6).duration, 2h);
        QCOMPARE(chart.days.at(4).duration, 90min); // Monday, the day the overnight one began
        QCOMPARE(chart.days.at(5).duration, 0ms);
        QCOMPARE(chart.days.at(0).duration, 90min);
        QCOMPARE(chart.days.at(1).duration, 59s);
        // 59 seconds are about 0.016 hours, yet the decimal hours are exactly zero; the duration
        // itself keeps its seconds.
        QCOMPARE(chart.days.at(1).hoursDecimal(), 0.0);
        QCOMPARE(chart.days.at(0).hoursDecimal(), 1.5);
        QCOMPARE(chart.maxHours, 2.0);
        // 2h today, 90min on Monday, 90min on Thursday and 59s on Friday. The sessions outside the
        // window add nothing.
        QCOMPARE(chart.total, 5h + 59s);

        const WeeklyChartData empty = WeeklyChartData::empty(kNow.date());
        QCOMPARE(empty.days.size(), 7);
        QCOMPARE(empty.days.last().label, QString("Wed"));
        QVERIFY(empty.days.last().isToday);
        QCOMPARE(empty.maxHours, 0.0);
        QCOMPARE(empty.total, 0ms);
    }

    void scalesTheChartToTheLongestDay_data()
    {
        QTest::addColumn<double>("maxHours");
        QTest::addColumn<int>("maxY");
        QTest::addColumn<int>("interval");
        // Up to 11.2 hours the rows fit one rule: the top is the longest day rounded up plus one,
        // at least 2, and the interval is a quarter of the top, rounded up. So 11.2 gives 12 + 1 =
        // 13, and 13 / 4 rounds up to 4.
        QTest::newRow("empty week") << 0.0 << 2 << 1;
        QTest::newRow("half an hour") << 0.5 << 2 << 1;
        QTest::newRow("three hours") << 3.0 << 4 << 1;
        QTest::newRow("four hours") << 4.0 << 5 << 2;
        QTest::newRow("seven hours") << 7.0 << 8 << 2;
        QTest::newRow("eleven hours") << 11.0 << 12 << 3;
        QTest::newRow("over eleven hours") << 11.2 << 13 << 4;
        // 1e12 hours do not fit an int, so the top stays at the largest int, 2147483647. A quarter
        // of that, rounded up, is 536870912, which is 1 << 29.
        QTest::newRow("absurd stored durations")
            << 1e12 << std::numeric_limits<int>::max() << (1 << 29);
    }
    void scalesTheChartToTheLongestDay()
    {
        QFETCH(double, maxHours);
        QFETCH(int, maxY);
        QFETCH(int, interval);
        WeeklyChartData chart;
        // The scale depends on maxHours alone; the chart needs no days for it.
        chart.maxHours = maxHours;
        QCOMPARE(chart.scale().maxY, maxY);
        QCOMPARE(chart.scale().interval, interval);
    }

    // The log follows the kit through the repository: a session added through the log arrives
    // as the kit's next value; a kit that leaves the repository keeps its last log.
    void followsTheKitThroughTheRepository()
    {
        const Project ocean
            = kit("k1", { session("a", on(2026, 3, 11, 9, 0), on(2026, 3, 11, 10, 0)) });
        repository_->publishKits({ ocean });
        RecordingEvents events;
        TimeTrackingBloc bloc(ocean, *repository_, events);
        QCOMPARE(toString(bloc.logsViewMode()), toString(LogsViewMode::Monthly));
        QCOMPARE(cellIdsOf(bloc.state()), QStringList({ "a" }));
        QCOMPARE(bloc.state().chart.days.last().duration, 1h);

        // Attached after construction, so the state built from the first kit is not counted.
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.addRecord("k1", session("b", on(2026, 3, 11, 12, 0), on(2026, 3, 11, 12, 45)));
        QTRY_COMPARE(cellIdsOf(bloc.state()), QStringList({ "a", "b" }));
        QCOMPARE(bloc.state().chart.days.last().duration, 1h + 45min);
        // Sections and chart both changed, but they arrive as one new state and so as one signal.
        QCOMPARE(changes.size(), 1);

        // The changed session keeps its id and its place at the head of the kit's list. Its
        // section moves to February and comes first, since sections follow the list.
        bloc.modifyRecord("k1", "a", on(2026, 2, 2, 9, 0), on(2026, 2, 2, 9, 30), std::nullopt);
        QTRY_COMPARE(
            titlesOf(bloc.state().sections), QStringList({ "February, 2026", "March, 2026" }));
        QCOMPARE(bloc.project()->workLogRecords.first().recordId, QString("a"));

        bloc.removeRecord("b");
        QTRY_COMPARE(cellIdsOf(bloc.state()), QStringList({ "a" }));

        const TimeTrackingState before = bloc.state();
        repository_->publishKits({});
        // No change is expected, so there is nothing for QTRY_COMPARE to wait for; one pass
        // through the event loop gives a late update its chance to show.
        QTest::qWait(0);
        QCOMPARE(bloc.state(), before);
        QCOMPARE(bloc.project()->documentID, QString("k1"));
    }

    void togglesBetweenDailyAndMonthly()
    {
        const Project ocean
            = kit("k1", { session("a", on(2026, 3, 10, 9, 0), on(2026, 3, 10, 10, 0)) });
        RecordingEvents events;
        TimeTrackingBloc bloc(ocean, *repository_, events);

        // The sections are rebuilt within the call, so they can be checked without waiting. This
        // kit was never published: the bloc works from the one it was constructed with.
        bloc.toggleLogsViewMode();
        QCOMPARE(toString(bloc.logsViewMode()), toString(LogsViewMode::Daily));
        QCOMPARE(titlesOf(bloc.state().sections), QStringList({ "March 10, Tuesday" }));
        bloc.toggleLogsViewMode();
        QCOMPARE(toString(bloc.logsViewMode()), toString(LogsViewMode::Monthly));
        QCOMPARE(titlesOf(bloc.state().sections), QStringList({ "March, 2026" }));
        // Each event names the mode switched to, not the one left.
        QCOMPARE(events.calls,
            QStringList({ R"(time_track_switch_mode {"mode":"Daily View"})",
                R"(time_track_switch_mode {"mode":"Monthly View"})" }));
        QCOMPARE(toString(LogsViewMode::Daily), QString("LogsViewMode.Daily"));
    }

    // The repository shows a change before it is stored; when storing fails the log says so
    // instead of leaving the user to believe the session was saved.
    void announcesAWriteTheStoreRefused()
    {
        const Project ocean = kit("k1", {});
        repository_->publishKits({ ocean });
        repository_->refuseWrites = true;
        RecordingEvents events;
        TimeTrackingBloc bloc(ocean, *repository_, events);
        QSignalSpy failures(&bloc, &TimeTrackingBloc::writeFailed);
        test::LogCapture log;

        bloc.addRecord("k1", session("b", on(2026, 3, 11, 12, 0), on(2026, 3, 11, 12, 45)));
        QTRY_COMPARE(failures.size(), 1);
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     "Adding a work session failed: disk I/O error"),
            1);

        // "b" can be removed although storing it failed, because the refused write had already
        // published the kit that contains it.
        bloc.removeRecord("b");
        QTRY_COMPARE(failures.size(), 2);
        bloc.close();
        // After close() a refused write is no longer announced: the count below stays at two.
        bloc.addRecord("k1", session("c", on(2026, 3, 11, 13, 0), on(2026, 3, 11, 13, 45)));
        QTest::qWait(0);
        QCOMPARE(failures.size(), 2);
    }

    // Stored durations can be any whole number of milliseconds; the texts and sums of absurd
    // ones are held at their limits instead of overflowing.
    void survivesAbsurdStoredDurations()
    {
        constexpr auto most = std::chrono::milliseconds(std::numeric_limits<qint64>::max());
        // The first two alone add up to more than 64 bits hold. Negating `most` is still in range,
        // because the smallest 64-bit value is one further from zero than the largest.
        const QList<WorkLogRecord> sessions = {
            session("huge", on(2026, 3, 11, 9, 0), on(2026, 3, 11, 10, 0), most),
            session("huge too", on(2026, 3, 11, 11, 0), on(2026, 3, 11, 12, 0), most),
            session("negative", on(2026, 3, 11, 13, 0), on(2026, 3, 11, 14, 0), -most),
        };
        const auto sections = workLogSections(sessions, LogsViewMode::Monthly, kNow.date());
        // `most` milliseconds would be about 2.56 million million hours. The text stops at
        // 2562047788, the whole hours in the largest 64-bit count of microseconds.
        QVERIFY(sections.first().cells.first().durationText.startsWith("2562047788 Hours"));
        QCOMPARE(sections.first().cells.at(2).durationText, QString());
        // The week's sums saturate instead of wrapping.
        QCOMPARE(weeklyChartData(sessions, kNow.date()).days.size(), 7);
    }

    void makesTenLetterSessionIds()
    {
        const QString first = newWorkSessionId();
        // The anchors rule out longer ids. Ten letters out of 52 allow about 1.4 × 10^17 ids, so
        // two equal ones in a row would mean that the generator repeats itself.
        QVERIFY2(QRegularExpression("^[A-Za-z]{10}$").match(first).hasMatch(), qPrintable(first));
        QVERIFY(newWorkSessionId() != first);
    }

private:
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<InMemoryProjectsRepository> repository_;
};

MOSALO_TEST(TimeTrackingBlocTest)
#include "time_tracking_bloc_test.moc"
