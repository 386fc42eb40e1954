#pragma once

#include "models/project.h"
#include "pages/projects/project_colors/project_leftovers_page.h"
#include "pages/projects/project_colors_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mosalo {

class AnalyticsEvents;
class ColorCodesService;
class CustomColorsRepository;
class DesktopColorTilesGrid;
class DesktopSectionHeading;
class DrillsStockRepository;
class FinishedKitCard;
class KitSymbolsStore;
class LegendScanApi;
class LegendScanEmptyKit;
class MosaSharedPreferences;
class PhotoThumbnails;
class ProjectColorsController;
class ProjectsRepository;
class SparesReviewBanner;

namespace colors_pane {
class Pill;
} // namespace colors_pane

// What the colours pane reads and writes a kit's colours through.
struct DesktopColorsPaneServices {
    ProjectsRepository &projects;
    DrillsStockRepository &stock;
    CustomColorsRepository &customColors;
    // Loaded: the inspector shows no kit before the catalogues are in.
    ColorCodesService &colors;
    AnalyticsEvents &analytics;
    // Where answered spares reviews are remembered; null: nowhere.
    MosaSharedPreferences *preferences = nullptr;
    // The legend symbols the colour picker removes with a colour; null: none kept.
    KitSymbolsStore *symbols = nullptr;
    // The other kits' covers in a colour's dialog; null: placeholders.
    PhotoThumbnails *thumbnails = nullptr;
    // The legend scan: whether "Add colors" offers it (none: never), whether it reads symbols,
    // and the client each scan makes.
    std::function<bool()> legendScanEnabled {};
    std::function<bool()> legendSymbolsEnabled {};
    std::function<std::unique_ptr<LegendScanApi>()> legendScanApi {};
};

// The inspector's colours tab for one stored kit: the number of its colours with a pill for
// those that need attention, "Add colors" (the desktop colour picker) and a menu with "Add
// leftovers"; the leftovers card of a finished or abandoned kit and the spares-review banner;
// then every colour as a painted tile, the flagged ones under "Needs attention" and the others
// under their catalogue, 2 to 12 columns as the width allows. A tile opens the colour in a
// dialog. The pane owns the kit's ProjectColorsController, watching from the start, and follows
// later versions of the kit through it; the dialogs it opens share the controller, which goes
// when the pane and the last of them have gone. One pane per kit.
class DesktopColorsPane final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideMargin = 16;

    DesktopColorsPane(DesktopColorsPaneServices services, Project kit, QWidget *parent = nullptr);
    ~DesktopColorsPane() override;

    [[nodiscard]] ProjectColorsController &controller() const { return *controller_; }
    // The tile columns for the width the pane gives its sections' tiles.
    [[nodiscard]] static int columnsFor(int width);

    // The sections' headings as drawn (upper case) and their tile views, top to bottom.
    [[nodiscard]] QStringList sectionHeadings() const;
    [[nodiscard]] QList<DesktopColorTilesGrid *> sectionGrids() const;
    // The pill's text; empty while no colour is flagged.
    [[nodiscard]] QString attentionText() const;
    [[nodiscard]] QAction *addLeftoversAction() const { return addLeftovers_; }

    // Opens the colour in its dialog.
    void openColor(const QString &colorId);
    // Opens the colour picker on the kit's colours.
    void addColors();
    // "Add colors": the picker, or, while the legend scan is on, the menu of both ways.
    void addPressed();
    // Whether the legend scan is offered now.
    [[nodiscard]] bool isLegendScanOn() const;
    // Runs the legend scan dialog and offers to undo the colours it added.
    QCoro::Task<> scanLegend();
    // Opens the leftovers page in a page dialog.
    void addLeftovers(LeftoversEntry entry);
    // Opens the spares review in a page dialog and offers to undo a move it made.
    QCoro::Task<> reviewSpares(SparesReview review);

protected:
    void changeEvent(QEvent *event) override; // language and theme changes

private:
    void render();
    void renderSections(const ProjectColorsState &state);
    void restyle();

    DesktopColorsPaneServices services_;
    std::shared_ptr<ProjectColorsController> controller_;
    QLabel *count_ = nullptr;
    colors_pane::Pill *pill_ = nullptr;
    QPushButton *add_ = nullptr;
    QToolButton *menuButton_ = nullptr;
    QMenu *menu_ = nullptr;
    QAction *addLeftovers_ = nullptr;
    FinishedKitCard *finished_ = nullptr;
    SparesReviewBanner *banner_ = nullptr;
    QLabel *empty_ = nullptr;
    LegendScanEmptyKit *emptyKit_ = nullptr;
    QVBoxLayout *sections_ = nullptr;
    QList<DesktopSectionHeading *> sectionHeadings_;
    QList<DesktopColorTilesGrid *> sectionGrids_;
};

} // namespace mosalo
