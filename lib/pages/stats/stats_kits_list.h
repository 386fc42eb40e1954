#pragma once

#include "models/project.h"
#include "pages/stats/stats_look.h"
#include "services/stats/stats_calculator.h"
#include "widgets/route.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace mosalo {

class AnalyticsManager;
class PhotoThumbnails;
class ProjectsFlow;

// The kits behind a hint of the statistics (no finish date, no price, long sessions): a title
// with the count, a short explanation, one row per kit and Close. Choosing a row closes the
// list's route with that kit; Close and the route's own dismissal close it with none.

// The name the analytics events give a hint: "no_finish_date", "no_price", "long_session".
[[nodiscard]] QString statsHintAnalyticsName(StatsHintKind kind);

// "Round, started March 2025", "Started, no dates at all" or the status title alone.
[[nodiscard]] QString statsKitDetails(const StatsTexts &l10n, const Project &kit);

class StatsKitsList final : public QWidget {
    Q_OBJECT
public:
    StatsKitsList(StatsHintKind kind,
        QList<Project> kits,
        int count,
        bool desktop,
        PhotoThumbnails &photos,
        QWidget *parent = nullptr);

    [[nodiscard]] StatsHintKind kind() const { return kind_; }
    // The rows, one per kit, in the given order.
    [[nodiscard]] QList<QAbstractButton *> rows() const { return rows_; }
    [[nodiscard]] QAbstractButton *closeButton() const { return close_; }

Q_SIGNALS:
    // A row was chosen; the list also closes its route with the kit.
    void chosen(const Project &kit);

private:
    void choose(const Project &kit);

    StatsHintKind kind_;
    QList<QAbstractButton *> rows_;
    QAbstractButton *close_ = nullptr;
};

// Makes the route a list is shown in: a page sheet on the desktop, a bottom sheet on the phone.
using StatsKitsListRoute = std::function<RouteHandle<Project>(StatsKitsList *list)>;

struct StatsKitsListServices {
    AnalyticsManager &analytics;
    ProjectsFlow &flow;
    PhotoThumbnails &photos;
    StatsKitsListRoute route;
};

// Sends the hint's analytics event, shows the list on the navigator of `context` and, when a
// kit is chosen while `context` is still there, opens it: the kit itself for long sessions, its
// editor for a missing date or price.
QCoro::Task<> showStatsKitsList(QWidget *context,
    int count,
    bool desktop,
    StatsHintKind kind,
    QList<Project> kits,
    StatsKitsListServices services);

} // namespace mosalo
