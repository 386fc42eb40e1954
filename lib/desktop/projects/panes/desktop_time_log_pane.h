#pragma once

#include "models/project.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;

namespace mosalo {

class AnalyticsEvents;
class KitEstimateBlock;
class LiveLoggedTime;
class ProjectsRepository;
class RunningTimerCubit;
class SecondTick;
class TimeTrackingBloc;
class WeeklyHoursChart;
struct WorkLogRecord;

namespace time_log_pane {
class SessionList;
class SessionRowsModel;
} // namespace time_log_pane

// The work log of one kit in the inspector's time tab: its logged time (live while the timer
// runs on it), the daily/monthly switch, "Add Past Time", the last seven days' chart and the
// sessions under their day or month headings. A session row shows its edit and delete buttons
// under the pointer; adding and editing happen in the hours dialog, deleting after a question.
// Every change goes through the pane's own work log model to the repository and shows when the
// repository publishes the kit again; the pane writes nothing itself. One pane per kit: a
// different kit needs a new pane.
class DesktopTimeLogPane final : public QWidget {
    Q_OBJECT
public:
    DesktopTimeLogPane(Project kit,
        ProjectsRepository &projects,
        AnalyticsEvents &analytics,
        RunningTimerCubit &timer,
        SecondTick &tick,
        QWidget *parent = nullptr);
    ~DesktopTimeLogPane() override;

    [[nodiscard]] TimeTrackingBloc &model() const { return *model_; }

    // Whether the statistics are on, which shows the kit's estimate block; without it (or while
    // it answers false) the block takes no space.
    void setStatsEnabled(std::function<bool()> enabled);
    [[nodiscard]] KitEstimateBlock &estimateBlock() const { return *estimate_; }

    enum class RowButton { edit, remove };
    // Where a session row's edit or delete button lies in the session list's viewport; empty for
    // a heading row or a row that does not exist.
    [[nodiscard]] QRect rowButtonRect(int row, RowButton button) const;

protected:
    void changeEvent(QEvent *event) override; // language and theme changes
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout(RunningTimerCubit &timer, SecondTick &tick);
    void placeControls();
    void retranslate();
    void applyTheme();
    void render();
    void renderRows();
    void addPastTime();
    void edit(const WorkLogRecord &record);
    void remove(const WorkLogRecord &record);

    QString kitId_;
    AnalyticsEvents &analytics_;
    TimeTrackingBloc *model_ = nullptr;
    LiveLoggedTime *loggedTime_ = nullptr;
    QLabel *totalLabel_ = nullptr;
    QHBoxLayout *header_ = nullptr;
    QHBoxLayout *secondLine_ = nullptr;
    QWidget *controls_ = nullptr;
    QPushButton *dailyButton_ = nullptr;
    QPushButton *monthlyButton_ = nullptr;
    QPushButton *addButton_ = nullptr;
    WeeklyHoursChart *chart_ = nullptr;
    QLabel *emptyText_ = nullptr;
    KitEstimateBlock *estimate_ = nullptr;
    std::function<bool()> statsEnabled_;
    time_log_pane::SessionRowsModel *rows_ = nullptr;
    time_log_pane::SessionList *list_ = nullptr;
};

} // namespace mosalo
