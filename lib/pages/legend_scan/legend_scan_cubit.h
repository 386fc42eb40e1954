#pragma once

#include "blocs/state_holder.h"
#include "pages/legend_scan/legend_picture.h"
#include "pages/legend_scan/legend_scan_state.h"
#include "services/legend_scan/legend_scan_models.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace mosalo {

class AnalyticsEvents;
class ColorCodesService;
class CustomColorsRepository;
class KitSymbolsStore;
class LegendScanApi;
class ProjectColorsController;

// What one scan reads from and writes through; none of it is owned by the scan.
struct LegendScanServices {
    // The kit's colours: its current kit, and where the colours are added.
    std::shared_ptr<ProjectColorsController> colors;
    CustomColorsRepository &customColors;
    const ColorCodesService &catalogues;
    AnalyticsEvents &analytics;
    // Given only while the symbols flag is on (legendSymbolsStore); without it no symbol is
    // read, shown or saved.
    KitSymbolsStore *symbols = nullptr;
};

// The state holder of one legend scan: the tips, choosing and cropping a photo, the service's
// reading of it, checking the rows read and adding their colours and symbols to the kit. The
// phone page and the desktop dialog each make one for the kit whose colours they show, call
// leave() before they close (with or without a result) and close() when they go.
//
// Only the latest read counts: a read made stale by another read or another step (retake,
// cropAgain, photoPicked) changes nothing when it ends, and logs nothing. The encoded picture of
// the current crop is kept, so retry() sends the same bytes again without encoding anew.
//
// Closing while the colours are being added: the views keep their close controls disabled while
// the Checking state says `adding`. Should leave() or close() come all the same, the add still
// finishes: leave() is then ignored (the scan ends as added, or, when nothing was new to the
// kit, as closed once the add is over), and close() takes effect only after the add has saved
// the symbols and reported its outcome, so whoever awaits add() gets its result with the undo.
class LegendScanCubit final : public StateHolder<LegendScanState> {
    Q_OBJECT
public:
    // `api` is the scan's own client. `encode` turns a cropped picture into the JPEG sent.
    LegendScanCubit(LegendScanServices services,
        LegendScanEntry entry,
        std::unique_ptr<LegendScanApi> api,
        LegendPictureEncoder encode = encodeLegendPicture,
        QObject *parent = nullptr);
    ~LegendScanCubit() override;

    [[nodiscard]] LegendScanEntry entry() const { return entry_; }
    [[nodiscard]] LegendScanSource source() const { return source_; }
    // Whether symbols are read, shown and saved in this scan.
    [[nodiscard]] bool symbolsEnabled() const { return services_.symbols != nullptr; }
    [[nodiscard]] bool isAdding() const;

    // Remembers the file and where it came from, and shows it in the crop step.
    void photoPicked(const QString &file, LegendScanSource source);
    // Forgets the encoded picture and reads the cropped `picture`.
    void read(const QImage &picture);
    // Only in the failure step: reads its picture again, with the kept encoded bytes if any.
    void retry();
    // Back to the tips.
    void retake();
    // Back to the crop step with the last picked photo; nothing when none was picked.
    void cropAgain();

    // Changes of the review; only while checking and not adding. The index is the row's
    // position in the answer.
    void toggle(int index);
    void settle(int index, const QString &code);
    void settleWithNewColor(int index, const LegendNewColor &color);
    void chooseSymbol(int index, const LegendSymbolChoice &choice);
    void reopen(int index);

    // Adds the reviewed colours (creating new custom colours first) and saves their symbols;
    // none when not checking, already adding, or no colour was new to the kit (the state then
    // returns to Checking, not adding).
    QCoro::Task<std::optional<LegendColorsAdded>> add();
    // Ends the scan without adding: logs the step it ended on and, from Checking, tells the
    // service "closed". Once only; nothing after a successful add.
    void leave();
    // Releases the state's picture and the holder for good (deferred while adding, see above).
    void close() override;

private:
    QCoro::Task<> readPicture(QImage picture);
    void show(LegendScanState next);
    void showChecking(LegendScanChecking next);
    void changeReview(const std::function<LegendReview(const LegendReview &)> &change);
    void reportFix(int index);
    void reportOutcome(LegendOutcomeResult result, const LegendReview &review);
    void fail(LegendScanProblem problem, const QImage &picture);
    void endLeave(const QString &step);
    QCoro::Task<int> saveSymbols(const QString &kitId, KitSymbols symbols);

    LegendScanServices services_;
    LegendScanEntry entry_;
    std::unique_ptr<LegendScanApi> api_;
    LegendPictureEncoder encode_;
    std::optional<QString> photo_;
    LegendScanSource source_ = LegendScanSource::camera;
    std::optional<QByteArray> jpeg_;
    std::optional<QString> scanId_;
    int sequence_ = 0;
    bool left_ = false;
    // leave() or close() came while adding; carried out when the add is over.
    bool leaveAfterAdd_ = false;
    bool closeAfterAdd_ = false;
};

} // namespace mosalo
