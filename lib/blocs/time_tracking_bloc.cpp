/*
 * Turns a kit's work sessions into titled sections and seven daily bars, and passes edits on to
 * the repository. stateOf() builds the whole state from the kit and the view mode; the
 * constructor, recompute() and toggleLogsViewMode() all go through it. A change of the kit arrives
 * over kitStream_, replaces project_ and schedules a recomputation, while the mode is carried over
 * from the current state. Writes run as detached coroutines under watchWrite(), which logs a
 * failure and signals it if the bloc is still open.
 */
#include "blocs/time_tracking_bloc.h"

#include "repos/projects_repository.h"
#include "services/analytics_events.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/number_format.h"
#include "utils/saturating.h"

#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>

namespace mosalo {

namespace {

using Milliseconds = std::chrono::milliseconds;

constexpr int kChartDays = 7;
constexpr int kSessionIdLength = 10;
constexpr std::array<const char *, 7> kWeekdays
    = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };

// The work log's texts are English whatever the interface language.
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Sections and bars both use this local time: a session stored as 23:30 UTC on the 4th belongs to
// the 5th in a zone one hour ahead.
QDateTime localStart(const WorkLogRecord &session)
{
    return session.timeStarted.toDateTime().toLocalTime();
}

// The English hours and minutes of a duration. A stored duration can be any whole number of
// milliseconds; beyond what microseconds can hold it is written as the largest they can.
QString durationText(Milliseconds duration)
{
    // Dividing the largest count by 1000 leaves room for the conversion to microseconds, which
    // multiplies by 1000; the same bound is used below zero.
    constexpr Milliseconds::rep most = std::numeric_limits<Milliseconds::rep>::max() / 1000;
    return formattedHoursDuration(Milliseconds(std::clamp(duration.count(), -most, most)));
}

// The title is also the key workLogSections() groups by, so two days or months must not share one.
// The daily form may leave out the year only for the current year; other years carry it.
QString sectionTitle(const QDateTime &start, LogsViewMode mode, const QDate &today)
{
    if (mode == LogsViewMode::Monthly)
        return english().toString(start, QStringLiteral("MMMM, yyyy"));
    if (start.date().year() == today.year())
        return english().toString(start, QStringLiteral("MMMM dd, dddd"));
    return english().toString(start, QStringLiteral("dd MMMM, yyyy"));
}

QString weekdayLabel(const QDate &day)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one.
    return QString::fromLatin1(kWeekdays.at(size_t(day.dayOfWeek() - 1)));
}

TimeTrackingState stateOf(const Project &kit, LogsViewMode mode)
{
    // Read once, so the section titles and the chart agree on the day even around midnight.
    const QDate today = appClock().now().toLocalTime().date();
    return TimeTrackingState { mode,
        workLogSections(kit->workLogRecords, mode, today),
        weeklyChartData(kit->workLogRecords, today) };
}

} // namespace

QString toString(LogsViewMode mode)
{
    return mode == LogsViewMode::Daily ? QStringLiteral("LogsViewMode.Daily")
                                       : QStringLiteral("LogsViewMode.Monthly");
}

QString LogCellInfo::title(const std::function<QString(const QDateTime &)> &clock) const
{
    const QString span = clock(record.timeStarted.toDateTime().toLocalTime())
        + QStringLiteral(" - ") + clock(record.timeEnded.toDateTime().toLocalTime());
    return dateLabel ? *dateLabel + QStringLiteral(", ") + span : span;
}

double DailyHoursData::hoursDecimal() const
{
    // The cast drops the seconds: 90 minutes 59 seconds count as 90 and give 1.5.
    return double(std::chrono::duration_cast<std::chrono::minutes>(duration).count()) / 60.0;
}

WeeklyChartData WeeklyChartData::empty(const QDate &today)
{
    return weeklyChartData({}, today);
}

WeeklyChartScale WeeklyChartData::scale() const
{
    // Stored durations can be absurd; the top is held where an int ends.
    const double top = maxHours > 0 ? std::ceil(maxHours) + 1 : 2;
    // Bounded while still a double, because converting a value beyond the int range is undefined.
    // For example, 2.5 hours give a top of 4 and interval 1; 13.2 hours give 15 and, from 3.75
    // rounded up, interval 4.
    const int maxY = int(std::min(top, double(std::numeric_limits<int>::max())));
    int interval = 0;
    if (maxY <= 4)
        interval = 1;
    else if (maxY <= 8)
        interval = 2;
    else if (maxY <= 12)
        interval = 3;
    else
        interval = int(std::ceil(maxY / 4.0));
    return WeeklyChartScale { maxY, interval };
}

QList<TimeTrackingLogsSection> workLogSections(
    const QList<WorkLogRecord> &sessions, LogsViewMode mode, const QDate &today)
{
    QList<TimeTrackingLogsSection> sections;
    // Runs parallel to sections, one sum at the same index, since a section itself holds only the
    // finished text.
    QList<Milliseconds> totals;
    for (const WorkLogRecord &session : sessions) {
        const QDateTime start = localStart(session);
        const QString title = sectionTitle(start, mode, today);
        auto found = std::find_if(sections.begin(),
            sections.end(),
            [&title](const TimeTrackingLogsSection &section) { return section.title == title; });
        if (found == sections.end()) {
            sections.append(TimeTrackingLogsSection { title, std::nullopt, {} });
            totals.append(Milliseconds(0));
            // The append may have moved the list's storage, so the iterator is taken anew.
            found = sections.end() - 1;
        }
        const qsizetype index = found - sections.begin();
        std::optional<QString> dateLabel;
        if (mode == LogsViewMode::Monthly)
            dateLabel = english().toString(start, QStringLiteral("dd MMM"));
        found->cells.append(LogCellInfo { dateLabel, durationText(session.duration()), session });
        // Sums the exact durations, not the rounded texts: two sessions of 40 seconds have empty
        // texts each, yet their section totals one minute.
        totals[index] = saturatingAdd(totals.at(index), session.duration());
    }
    for (qsizetype i = 0; i < sections.size(); ++i)
        sections[i].total = QLatin1Char('(') + durationText(totals.at(i)) + QLatin1Char(')');
    return sections;
}

WeeklyChartData weeklyChartData(const QList<WorkLogRecord> &sessions, const QDate &today)
{
    // Six days back, so that today is the last of the seven: for 10 March the first day is 4
    // March, at index 0, and today is at index 6.
    const QDate first = today.addDays(1 - kChartDays);
    std::array<Milliseconds, kChartDays> sums {};
    for (const WorkLogRecord &session : sessions) {
        const qint64 day = first.daysTo(localStart(session).date());
        // Older sessions give a negative index and sessions after today give 7 or more; both are
        // left out of the chart. The check comes before the cast to an unsigned index.
        if (day >= 0 && day < kChartDays)
            sums.at(size_t(day)) = saturatingAdd(sums.at(size_t(day)), session.duration());
    }
    WeeklyChartData chart;
    for (int i = 0; i < kChartDays; ++i) {
        const QDate date = first.addDays(i);
        DailyHoursData day { sums.at(size_t(i)), weekdayLabel(date), i == kChartDays - 1 };
        chart.maxHours = std::max(chart.maxHours, day.hoursDecimal());
        chart.total = saturatingAdd(chart.total, day.duration);
        chart.days.append(std::move(day));
    }
    return chart;
}

QString newWorkSessionId()
{
    static const QString letters
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QString id;
    id.reserve(kSessionIdLength);
    // bounded() excludes its upper limit, so the index stays within the letters.
    for (int i = 0; i < kSessionIdLength; ++i)
        id.append(letters.at(QRandomGenerator::global()->bounded(int(letters.size()))));
    return id;
}

// The base is built first, so stateOf() reads the parameter before it is moved into project_. The
// stream's identifier then comes from project_, which has to be declared ahead of kitStream_ for
// that.
TimeTrackingBloc::TimeTrackingBloc(
    Project project, ProjectsRepository &repository, AnalyticsEvents &analytics, QObject *parent)
    : StateHolder(stateOf(project, LogsViewMode::Monthly), parent)
    , repository_(repository)
    , analytics_(analytics)
    , project_(std::move(project))
    , kitStream_(repository.createSingleProjectStream(project_->documentID.value_or(QString())))
{
    connectTo(kitStream_.get(),
        &SingleProjectStream::projectChanged,
        [this](const std::optional<Project> &kit) {
            // A kit that left the repository keeps its last log.
            if (kit)
                project_ = *kit;
            scheduleRecompute();
        });
}

TimeTrackingBloc::~TimeTrackingBloc() = default;

void TimeTrackingBloc::recompute()
{
    // emitState() drops an equal result, so a notification that changes neither log nor chart
    // stays silent.
    emitState(stateOf(project_, state().mode));
}

void TimeTrackingBloc::toggleLogsViewMode()
{
    if (isClosed())
        return;
    const LogsViewMode next
        = state().mode == LogsViewMode::Daily ? LogsViewMode::Monthly : LogsViewMode::Daily;
    analytics_.timeTrackSwitchMode(next == LogsViewMode::Monthly ? QStringLiteral("Monthly View")
                                                                 : QStringLiteral("Daily View"));
    // Emitted at once instead of through scheduleRecompute(), so the new grouping is there when
    // the call returns.
    emitState(stateOf(project_, next));
}

void TimeTrackingBloc::addRecord(const QString &projectId, const WorkLogRecord &record)
{
    // A QCoro task starts right away and runs on after its handle is dropped, so the caller does
    // not wait for the write.
    [[maybe_unused]] auto running
        = watchWrite(repository_.addProjectWorkInterval(projectId, record),
            QStringLiteral("Adding a work session failed: "));
}

void TimeTrackingBloc::modifyRecord(const QString &projectId,
    const QString &recordId,
    const QDateTime &start,
    const QDateTime &end,
    std::optional<std::chrono::milliseconds> activeDuration)
{
    [[maybe_unused]] auto running = watchWrite(
        repository_.modifyProjectWorkInterval(projectId, recordId, start, end, activeDuration),
        QStringLiteral("Changing a work session failed: "));
}

void TimeTrackingBloc::removeRecord(const QString &recordId)
{
    [[maybe_unused]] auto running = watchWrite(
        repository_.removeProjectWorkInterval(project_->documentID.value_or(QString()), recordId),
        QStringLiteral("Deleting a work session failed: "));
}

void TimeTrackingBloc::close()
{
    if (isClosed())
        return;
    // The base ends the tracked connection first, then the stream it came from is destroyed. The
    // check above keeps a second call from repeating this.
    StateHolder::close();
    kitStream_.reset();
}

// Both parameters are taken by value: the coroutine outlives the call that started it and must own
// them across the wait.
QCoro::Task<> TimeTrackingBloc::watchWrite(QCoro::Task<> write, QString failure)
{
    LifeGuard guard(this);
    try {
        co_await std::move(write);
        co_return;
    } catch (const std::exception &error) {
        logger().e(failure + QString::fromUtf8(error.what()));
    } catch (...) {
        logger().e(failure + QStringLiteral("unknown error"));
    }
    // The log above needs nothing of this object, so a failure is recorded even after the bloc has
    // closed or gone; only the signal needs it alive.
    if (guard.alive())
        Q_EMIT writeFailed();
}

} // namespace mosalo
