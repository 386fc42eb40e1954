#pragma once

#include "pages/legend_scan/legend_picture.h"
#include "pages/legend_scan/legend_scan_state.h"
#include "services/legend_scan/legend_scan_models.h"
#include "widgets/image_picking.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mosalo {

class AnalyticsEvents;
class ColorCodesService;
class CustomColorsRepository;
class KitSymbolsStore;
class LegendScanApi;
class LegendScanCubit;
class ProjectColorsController;

// What a desktop legend scan reads from and writes through, and the two ways of taking a photo
// that tests replace.
struct DesktopLegendScanServices {
    CustomColorsRepository &customColors;
    const ColorCodesService &catalogues;
    AnalyticsEvents &analytics;
    // The kits' symbols while the symbols flag is on; null: no symbol is read or saved.
    KitSymbolsStore *symbols = nullptr;
    // Makes the scan's own client of the legend-reading service.
    std::function<std::unique_ptr<LegendScanApi>()> makeApi {};
    // Asks for one picture file; default: the system's file dialog for pictures.
    std::function<ImagePickResult()> chooseFile {};
    // The image files on the clipboard; default: pastedImageFiles().
    std::function<QCoro::Task<QStringList>()> pastedFiles {};
    // Encodes the cropped picture sent; default: encodeLegendPicture.
    LegendPictureEncoder encode {};
};

// The desktop legend scan: one modal dialog (route "Legend Scan", not closed by a click outside,
// at most 660 wide, 1040 while the check table shows, and 820 high, 32 clear of the window) in
// three numbered steps: a photo from a file, the clipboard or a drop; the crop; the reading, a
// failure page or the check table, from which the colours are added. It completes with what the
// scan gave: the colours added (with their undo), the wish to pick by hand, or none when the
// person closed it. While the colours are being added the dialog cannot be closed (close button,
// Cancel and Escape do nothing), so an add always ends with its undo offered and its symbols
// saved. Should the dialog be destroyed all the same (its window goes), the add still finishes
// without it: the symbols are saved and the outcome reported.
[[nodiscard]] QCoro::Task<std::optional<LegendScanResult>> showDesktopLegendScan(QWidget *caller,
    std::shared_ptr<ProjectColorsController> controller,
    DesktopLegendScanServices services);

// The dialog's content, for the route above and for tests.
class DesktopLegendScanDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 660;
    static constexpr int kCheckMaxWidth = 1040;
    static constexpr int kMaxHeight = 820;
    static constexpr int kMargin = 32;

    DesktopLegendScanDialog(std::shared_ptr<ProjectColorsController> controller,
        DesktopLegendScanServices services,
        QWidget *parent = nullptr);
    ~DesktopLegendScanDialog() override;

    [[nodiscard]] LegendScanCubit &scan() const { return *scan_; }
    // The step the header marks: 1 photo, 2 crop, 3 reading, failure or check.
    [[nodiscard]] int currentStep() const;
    [[nodiscard]] bool isStepperShown() const;
    // The message the photo step shows under its button; empty without one.
    [[nodiscard]] const QString &message() const { return message_; }
    [[nodiscard]] QWidget *body() const { return body_; }
    // Whether closing is possible now (not while the colours are being added).
    [[nodiscard]] bool canClose() const;

    // The dialog's place in an overlay of that size.
    [[nodiscard]] QRect geometryIn(const QSize &overlay) const;
    // The height the crop, reading and failure bodies keep in a window of that height.
    [[nodiscard]] static int limitedBodyHeight(int windowHeight);
    // Whether the stepper fits a header of that inner width with that many action buttons.
    [[nodiscard]] static bool stepperFits(int headerWidth, int actions);

    // Escape: back one step, or close from the photo step, a failure or the check table.
    void back();
    // Ctrl+V in the photo step: the first pasted image, or the clipboard message.
    void paste();
    // "Choose a file…".
    void choose();
    // A photo to crop, in the photo step only.
    void picked(const QString &file, LegendScanSource source);
    // A failure page's button.
    void act(LegendFailureAction action);
    // The check table's add button.
    void add();
    // Ends the scan and closes the dialog with `result` (none: just closed).
    void leave(std::optional<LegendScanResult> result = std::nullopt);

Q_SIGNALS:
    // The dialog wants another place (the check table is wider).
    void placeChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Header;
    void render();
    void renderBody();
    void restyle();
    void closeWith(std::optional<LegendScanResult> result);
    QCoro::Task<> pasteNow();
    QCoro::Task<> addNow();

    DesktopLegendScanServices services_;
    LegendScanCubit *scan_ = nullptr;
    Header *header_ = nullptr;
    QWidget *divider_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QWidget *body_ = nullptr;
    std::size_t bodyKind_ = std::variant_npos;
    QString bodyPhoto_;
    QString message_;
    bool closed_ = false;
    // addNow() awaits the holder's add; the holder outlives the dialog until it is over.
    bool adding_ = false;
};

} // namespace mosalo
