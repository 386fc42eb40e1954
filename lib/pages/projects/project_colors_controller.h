#pragma once

#include "blocs/state_holder.h"
#include "models/project.h"
#include "pages/projects/project_colors_state.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace mosalo {

class AnalyticsEvents;
class ColorCodesService;
class CustomColorsRepository;
class DrillsStockRepository;
class MosaSharedPreferences;
class ProjectsRepository;
class SingleProjectStream;
struct ProjectColorsWriter;

// What one kit's colours are read from and written through.
struct ProjectColorsServices {
    ProjectsRepository &projects;
    DrillsStockRepository &stock;
    CustomColorsRepository &customColors;
    // Catalogue colours are left out of the state until it has loaded.
    const ColorCodesService &colors;
    AnalyticsEvents &analytics;
    // Null where no preferences are kept: no spares review is then remembered as kept.
    MosaSharedPreferences *preferences = nullptr;
};

// Runs an undo. It works on the kit and stock as they are when it runs; the snack bar that
// offers it may outlive the controller, and it then writes all the same.
using ColoursUndo = std::function<QCoro::Task<>()>;

struct ColoursAdded {
    int count = 0;
    ColoursUndo undo;
};

struct ColourRemoved {
    ColoursUndo undo;
};

struct LeftoversAdded {
    int colours = 0;
    double bags = 0;
    ColoursUndo undo;
};

struct SparesChange {
    double before = 0;
    double after = 0;
    ColoursUndo undo;
};

struct SparesTaken {
    double before = 0;
    double after = 0;
    bool resolved = false;
    ColoursUndo undo;

    // before − after, rounded to one decimal.
    [[nodiscard]] double bags() const;
};

struct SparesMoved {
    double bags = 0;
    ColoursUndo undo;
};

// The state of one kit's colours (what it needs, the stock of each colour under every drill
// type, open issues, the other kits that use each colour) behind every view of them, and the
// changes those views make to the kit's colours, issues and leftovers and to the drill stock.
// The state is built from the given kit at once and, after watchAll(), again whenever the kit,
// the stock or the custom colours change; a burst of changes in one turn of the event loop
// costs one rebuild. Every operation rebuilds before it completes and gives an undo where there
// is something to undo; a failed repository call reaches the caller.
class ProjectColorsController final : public StateHolder<ProjectColorsState> {
    Q_OBJECT
public:
    ProjectColorsController(
        ProjectColorsServices services, const Project &kit, QObject *parent = nullptr);
    ~ProjectColorsController() override;

    // Follows the kit (a kit that leaves the store is ignored), the stock and the custom colours.
    void watchAll();
    // Stops following them; nothing is published afterwards.
    void close() override;

    [[nodiscard]] const Project &project() const { return state().project; }

    // Adds the colours the kit lacks, each once, with 0 bags; none when there is none to add or
    // the kit could not be stored with them. The undo removes them with their issues.
    QCoro::Task<std::optional<ColoursAdded>> addColors(QStringList colorIds);
    // Removes the colour's records and issues; none when the kit has no such colour.
    QCoro::Task<std::optional<ColourRemoved>> removeColor(QString colorId);
    // Sets the bags required of the colour to 0.
    QCoro::Task<> clearBagsRequired(QString colorId);
    // Flags the colour with the issue, unflags it when flagged so, or switches the open issue's
    // type (an amount short stays only for notEnough).
    QCoro::Task<> toggleIssue(QString colorId, ColourIssueType type);
    // Changes the amount short of an open notEnough issue; 0 or less leaves it without amount.
    QCoro::Task<> changeBagsShort(QString colorId, double delta);
    QCoro::Task<> markResolved(QString colorId);
    // Records that the colour was flagged, unless its open issue is still the one `before` was
    // (same flag time, type and presence of an amount).
    void reportFlagging(const QString &colorId, const std::optional<ColourIssue> &before);
    // Takes the open issue's need (its amount short, else 1 bag) from the stock of the kit's
    // drill type as far as it goes; the issue is resolved when all of it was there.
    QCoro::Task<std::optional<SparesTaken>> takeFromSpares(QString colorId);
    QCoro::Task<std::optional<SparesChange>> changeSpares(QString colorId, double delta);
    // None for an amount that is not finite or below 0.
    QCoro::Task<std::optional<SparesChange>> setSpares(QString colorId, double bags);
    // Moves the colour's stock from another drill type to the kit's.
    QCoro::Task<std::optional<SparesChange>> moveSpares(QString colorId, DrillType from);
    QCoro::Task<std::optional<SparesMoved>> moveSparesOfColors(
        QStringList colorIds, DrillType from);
    // Adds leftover bags (amounts rounded to one decimal, those not above 0 dropped) to the
    // stock and to the kit's leftovers record. `origin` is where the person came from.
    QCoro::Task<std::optional<LeftoversAdded>> addLeftovers(
        QMap<QString, double> bags, QString origin);
    // Remembers the suggested spares review as answered, so that it is not suggested again.
    void keepReviewedSpares();

private:
    friend struct ProjectColorsWriter;

    void recompute() override;
    // Makes `kit` the source of the state and rebuilds now.
    void refreshFrom(const Project &kit);
    [[nodiscard]] ProjectColorsState build(const Project &kit) const;
    [[nodiscard]] QList<OtherKit> otherKitsOf(const Project &kit, const QString &colorId) const;
    [[nodiscard]] ProjectColorsWriter writer();

    ProjectColorsServices services_;
    // The kit the state is built from: the last one delivered or written.
    Project source_;
    std::unique_ptr<SingleProjectStream> kitStream_;
    // The colours of this kit with more than one record that were logged already, so that each
    // is logged once.
    mutable QSet<QString> loggedRepeatedColors_;
};

} // namespace mosalo
