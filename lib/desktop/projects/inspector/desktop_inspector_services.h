#pragma once

#include "pages/app_actions/app_actions_api.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace mosalo {

class LegendScanApi;

class AccountPreferences;
class AnalyticsManager;
class ColorCodesService;
class CustomColorsRepository;
class DrillsStockRepository;
class KitSymbolsStore;
class MosaSharedPreferences;
class ImageUploadsService;
class PersonTagsScope;
class PhotoThumbnails;
class PictureFolders;
class Project;
class ProjectsFlow;
class ProjectsRepository;
class RunningTimerCubit;
class SecondTick;
class TagsRepository;
struct WorkspaceContext;

// What the kit inspector and its tabs read and call besides the kit itself.
struct DesktopInspectorServices {
    ProjectsRepository &projects;
    RunningTimerCubit &timer;
    SecondTick &tick;
    // Covers and progress photos, decoded and cached.
    PhotoThumbnails &photos;
    ImageUploadsService &images;
    AnalyticsManager &analytics;
    // The account's default currency, for the amounts of kits without a currency of their own.
    AccountPreferences &accountPreferences;
    ColorCodesService &colors;
    PersonTagsScope &personTags;
    TagsRepository &tags;
    std::function<bool()> tagsEnabled;
    // The signed-in account's user id.
    QString userId;
    // Edit opens the kit in the editor through the flow; null (tests): no Edit button.
    ProjectsFlow *flow = nullptr;
    // Opens a shop link in the system's browser; true when the system took it.
    UrlOpener openUrl;
    // The canvas-size tools: whether they are on, and the "see it in drills" view of a kit.
    // Without a view the size row has no button.
    std::function<bool()> canvasSizesEnabled;
    std::function<void(QWidget *context, const Project &kit)> startKitDrills;
    // The colours tab: the drill stock, the custom colours, the preferences that remember
    // answered spares reviews (null: none remembered) and the kits' legend symbols that the
    // colour picker removes with a colour (null: none kept).
    DrillsStockRepository &stock;
    CustomColorsRepository &customColors;
    MosaSharedPreferences *preferences = nullptr;
    KitSymbolsStore *symbols = nullptr;
    // Whether the statistics are on (the time tab's estimate block); none counts as off.
    std::function<bool()> statsEnabled;
    // Where the photos tab's file dialog opens; null: the Pictures folder every time.
    PictureFolders *pictureFolders = nullptr;
    // The colours tab's legend scan: whether it is offered and whether it reads symbols (none
    // counts as off), and the client of the legend-reading service each scan makes.
    std::function<bool()> legendScanEnabled {};
    std::function<bool()> legendSymbolsEnabled {};
    std::function<std::unique_ptr<LegendScanApi>()> legendScanApi {};
};

// The services of the account's inspector, from the account's objects and the program's ones.
[[nodiscard]] DesktopInspectorServices desktopInspectorServicesOf(const WorkspaceContext &context);

} // namespace mosalo
