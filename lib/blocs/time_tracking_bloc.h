#pragma once

#include "blocs/state_holder.h"
#include "models/project.h"
#include "models/work_log_record.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mosalo {
class AnalyticsEvents;
class ProjectsRepository;
class SingleProjectStream;

// How the work log groups its sessions: by the day or by the month of their start.
enum class LogsViewMode { Daily, Monthly };
// "LogsViewMode.Daily", "LogsViewMode.Monthly".
[[nodiscard]] QString toString(LogsViewMode mode);

// One session row of the work log.
struct LogCellInfo {
    // The start as "05 Mar" in the monthly view; none in the daily view.
    std::optional<QString> dateLabel;
    // The session's duration in English hours and minutes, empty under a minute.
    QString durationText;
    WorkLogRecord record;

    // "<start> - <end>" in the given clock texts, after "<dateLabel>, " when there is one.
    [[nodiscard]] QString title(const std::function<QString(const QDateTime &)> &clock) const;
    bool operator==(const LogCellInfo &) const = default;
};

// One titled group of sessions.
struct TimeTrackingLogsSection {
    // "March, 2024" by month; "March 05, Tuesday" by day in the current year, else
    // "05 March, 2023".
    QString title;
    // "(<duration of the section's sessions>)"; "()" under a minute.
    std::optional<QString> total;
    QList<LogCellInfo> cells;
    bool operator==(const TimeTrackingLogsSection &) const = default;
};

// One day's bar of the chart.
struct DailyHoursData {
    std::chrono::milliseconds duration { 0 };
    // "Mon" … "Sun".
    QString label;
    bool isToday = false;
    // Whole minutes in hours, so bars have minute precision.
    [[nodiscard]] double hoursDecimal() const;
    bool operator==(const DailyHoursData &) const = default;
};

// The vertical scale of the chart: its top and the distance of its grid lines, in hours.
struct WeeklyChartScale {
    int maxY = 2;
    int interval = 1;
    bool operator==(const WeeklyChartScale &) const = default;
};

// The hours of the last seven days: oldest first, today last.
struct WeeklyChartData {
    QList<DailyHoursData> days;
    std::chrono::milliseconds total { 0 };
    double maxHours = 0.0;

    // Seven empty days ending `today`, shown before the first value.
    [[nodiscard]] static WeeklyChartData empty(const QDate &today);
    // Top: the largest day's hours rounded up plus one (2 for an empty week); interval 1 up to
    // a top of 4, 2 up to 8, 3 up to 12, else a quarter of the top rounded up.
    [[nodiscard]] WeeklyChartScale scale() const;
    bool operator==(const WeeklyChartData &) const = default;
};

struct TimeTrackingState {
    LogsViewMode mode = LogsViewMode::Monthly;
    QList<TimeTrackingLogsSection> sections;
    WeeklyChartData chart;
    bool operator==(const TimeTrackingState &) const = default;
};

// The sessions in sections in order of their first session; each session belongs wholly to
// the day or month of its start. `today` decides which days are in the current year.
[[nodiscard]] QList<TimeTrackingLogsSection> workLogSections(
    const QList<WorkLogRecord> &sessions, LogsViewMode mode, const QDate &today);
// The seven calendar days ending `today`, each with the sessions that started on it.
[[nodiscard]] WeeklyChartData weeklyChartData(
    const QList<WorkLogRecord> &sessions, const QDate &today);
// A new identifier for a session entered by hand: ten random ASCII letters.
[[nodiscard]] QString newWorkSessionId();

// The work log of one kit for the time log views: follows the kit through the repository,
// groups its sessions by month or day with a total per section, and sums the last seven days
// for the chart. It keeps nothing of its own: adds, edits and deletes go to the repository and
// come back as the kit's next value. A kit that leaves the repository keeps its last log. A
// write the repository fails is logged and announced with writeFailed(), since the repository
// has shown the change already.
class TimeTrackingBloc final : public StateHolder<TimeTrackingState> {
    Q_OBJECT
public:
    TimeTrackingBloc(Project project,
        ProjectsRepository &repository,
        AnalyticsEvents &analytics,
        QObject *parent = nullptr);
    ~TimeTrackingBloc() override;

    [[nodiscard]] LogsViewMode logsViewMode() const { return state().mode; }
    [[nodiscard]] const Project &project() const { return project_; }

    // Daily ↔ monthly, recorded in analytics under the new mode's name.
    void toggleLogsViewMode();
    // The caller builds the session (TimeEntryDraft::asSession under newWorkSessionId()).
    void addRecord(const QString &projectId, const WorkLogRecord &record);
    void modifyRecord(const QString &projectId,
        const QString &recordId,
        const QDateTime &start,
        const QDateTime &end,
        std::optional<std::chrono::milliseconds> activeDuration);
    // Deletes the session from the kit this log follows.
    void removeRecord(const QString &recordId);

    void close() override;

Q_SIGNALS:
    void writeFailed();

protected:
    void recompute() override;

private:
    [[nodiscard]] TimeTrackingState computeState(LogsViewMode mode) const;
    QCoro::Task<> watchWrite(QCoro::Task<> write, QString failure);

    ProjectsRepository &repository_;
    AnalyticsEvents &analytics_;
    Project project_;
    std::unique_ptr<SingleProjectStream> kitStream_;
};

} // namespace mosalo
