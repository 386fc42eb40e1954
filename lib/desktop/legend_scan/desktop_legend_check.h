#pragma once

#include "pages/legend_scan/legend_review.h"
#include "pages/legend_scan/views/legend_row_sheets.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mosalo {

class LegendPicturePart;

// What the check table asks of the scan: back to the crop step, and the row changes (by the
// row's index in the legend).
struct DesktopLegendCheckActions {
    std::function<void()> cropAgain;
    std::function<void(int index)> toggle;
    std::function<void(int index, const QString &code)> settle;
    std::function<void(int index, const LegendNewColor &color)> settleWithNewColor;
    std::function<void(int index)> reopen;
};

// The check step of the desktop scan dialog: the cropped photo with the open rows framed on it,
// beside (from 760 wide) or above the rows in three groups: to check, ready to add, already in
// this kit. Open rows are settled inline with a candidate chip or through the row dialogs; ready
// rows are ticked and unticked with a click. It keeps no state: every change goes to the scan,
// whose next review comes back through setReview().
class DesktopLegendCheck final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 760;
    static constexpr int kPhotoSideWidth = 380;
    static constexpr int kPhotoSideHeight = 240;

    DesktopLegendCheck(
        QImage picture, LegendReview review, DesktopLegendCheckActions actions, QWidget *parent);
    ~DesktopLegendCheck() override;

    void setReview(QImage picture, LegendReview review);
    [[nodiscard]] const LegendReview &review() const { return review_; }

    // Columns of the ready grid for its width: one per 190 px, 1 to 4.
    [[nodiscard]] static int readyColumnsFor(int width);
    // The boxes framed on the photo: those of the open rows that have a size.
    [[nodiscard]] static QList<QRectF> marksOf(const LegendReview &review);

    // Whether the photo stands beside the rows (true) or above them.
    [[nodiscard]] bool isSideBySide() const;

    // The row dialogs (route "Legend Row", then "Legend Custom Color" when asked).
    void openRow(int index);
    void openCustomColor(int index, const QString &code);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void apply(int index, const LegendRowChoice &choice);
    class PhotoSide;
    void render();
    // The colours of the parts that outlive a render.
    void restyle();
    void placeSides();

    QImage picture_;
    LegendReview review_;
    DesktopLegendCheckActions actions_;
    QBoxLayout *sides_ = nullptr;
    PhotoSide *photo_ = nullptr;
    QWidget *divider_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *groups_ = nullptr;
    // The colours are to be set again once a change of theme has gone through.
    bool lookPosted_ = false;
};

} // namespace mosalo
