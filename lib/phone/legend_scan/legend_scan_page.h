#pragma once

#include "pages/legend_scan/legend_picture.h"
#include "pages/legend_scan/legend_scan_cubit.h"
#include "pages/legend_scan/legend_scan_state.h"
#include "services/legend_scan/legend_scan_models.h"
#include "widgets/image_picking.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QVBoxLayout;

namespace mosalo {

class AnalyticsEvents;
class ColorCodesService;
class CustomColorsRepository;
class KitSymbolsStore;
class LegendScanApi;
class ProjectColorsController;

// What a phone legend scan reads from and writes through, and the ways of taking a photo that
// tests replace.
struct LegendScanPageServices {
    CustomColorsRepository &customColors;
    const ColorCodesService &catalogues;
    AnalyticsEvents &analytics;
    // The kits' symbols while the symbols flag is on; null: no symbol is read or saved.
    KitSymbolsStore *symbols = nullptr;
    // Makes the scan's own client of the legend-reading service.
    std::function<std::unique_ptr<LegendScanApi>()> makeApi {};
    // Takes a photo (camera) or picks one (gallery); default: takeImageFromCamera and the
    // system's picture dialog. May throw.
    std::function<ImagePickResult(LegendScanSource)> pickPhoto {};
    // Encodes the cropped picture sent; default: encodeLegendPicture.
    LegendPictureEncoder encode {};
};

// The phone layout's legend scan: one full-screen page showing one step view per state of its
// scan (the tips with the photo buttons, the crop, the reading, a failure, the check list),
// made by startLegendScan. It completes with what the scan gave, or none when closed; the
// back gesture (Escape) steps back. The desktop program never shows it.
//
// The page makes its scan's state holder as its child and closes it when it goes. The holder
// may go first (the page then shows nothing more and leaves); an add under way when the page
// goes is carried to its end by the holder, which then deletes itself, so that the colours
// added always come with their symbols.
class LegendScanPage final : public QWidget {
    Q_OBJECT
public:
    LegendScanPage(std::shared_ptr<ProjectColorsController> controller,
        LegendScanEntry entry,
        LegendScanPageServices services,
        QWidget *parent = nullptr);
    ~LegendScanPage() override;

    // The scan's state holder; null once it has gone.
    [[nodiscard]] LegendScanCubit *scan() const { return scan_.data(); }
    // The view of the current step; null when the state holder has gone.
    [[nodiscard]] QWidget *stepView() const { return view_; }

    // The back gesture: the tips, a failure and the check list close the page; the reading goes
    // back to the crop, the crop to the tips.
    void back();
    // Takes a photo with the camera or picks one from the gallery and crops it.
    void pick(LegendScanSource source);
    // A failure view's button.
    void act(LegendFailureAction action);
    // The check list's add button: closes the page with the colours added.
    void add();
    // Ends the scan and closes the page with `result` (none: just closed).
    void leave(std::optional<LegendScanResult> result = std::nullopt);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void showStep(QWidget *view);
    void scanGone();
    void unreadablePhoto();
    QCoro::Task<> addNow();

    LegendScanPageServices services_;
    QPointer<LegendScanCubit> scan_;
    QVBoxLayout *column_ = nullptr;
    QPointer<QWidget> view_;
    // The add this page started is under way.
    bool adding_ = false;
    bool closed_ = false;
};

// Pushes the phone legend scan page for the kit over `caller`'s navigator as the full-window
// route "Legend Scan" and completes with its result.
[[nodiscard]] QCoro::Task<std::optional<LegendScanResult>> startLegendScan(QWidget *caller,
    std::shared_ptr<ProjectColorsController> controller,
    LegendScanEntry entry,
    LegendScanPageServices services);

} // namespace mosalo
