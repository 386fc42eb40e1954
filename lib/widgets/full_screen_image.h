#pragma once

#include "widgets/route.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace mosalo {

class PhotoThumbnails;

// A photo that can be zoomed and moved: it starts contained (the whole photo fits the view),
// zooms with the wheel around the pointer between 0.8 times contained and 1.1 times covered
// (covered: the photo fills the view), and a double click toggles between contained and
// covered. While zoomed, dragging moves the photo; at its first scale it leaves mouse drags to
// its parent. Before a photo is set it shows a progress ring; setFailed() shows a broken-image
// icon instead.
class ZoomablePhotoView final : public QWidget {
    Q_OBJECT
public:
    explicit ZoomablePhotoView(QWidget *parent = nullptr);

    void setPhoto(const QImage &photo);
    void setFailed();
    [[nodiscard]] bool hasPhoto() const { return !photo_.isNull(); }
    [[nodiscard]] bool hasFailed() const { return failed_; }

    // The scale the photo is drawn at, and its bounds for the view's present size.
    [[nodiscard]] qreal scale() const { return scale_; }
    [[nodiscard]] qreal initialScale() const;
    [[nodiscard]] qreal minimumScale() const;
    [[nodiscard]] qreal maximumScale() const;
    // True while the photo is not at its initial scale.
    [[nodiscard]] bool isZoomed() const { return zoomed_; }
    // Zooms by `factor` keeping the photo's point under `at` (view coordinates) in place,
    // within the bounds.
    void zoomAt(QPointF at, qreal factor);
    // Back to the initial scale, centred.
    void reset();

    // Rounds the corners the photo is clipped to (while the page around it is dragged away).
    void setCornerRadius(qreal radius);

Q_SIGNALS:
    // isZoomed() changed.
    void zoomedChanged(bool zoomed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setScale(qreal scale, QPointF keptAt);
    // Keeps the photo over the view: centred along an axis where it is smaller than the view,
    // its edges outside the view where it is larger.
    void clampOffset();
    [[nodiscard]] QRectF photoRect() const;

    QImage photo_;
    bool failed_ = false;
    qreal scale_ = 1;
    // The photo's centre relative to the view's centre, in view pixels.
    QPointF offset_;
    bool zoomed_ = false;
    qreal cornerRadius_ = 0;
    bool panning_ = false;
    QPointF lastPan_;
    QVariantAnimation *spinner_ = nullptr;
};

// A round control over a photo: a white glyph on a dark disc that darkens under the pointer and
// while pressed, readable over any picture. A dotted ring marks it only when the keyboard moved
// the focus to it, not when a page gave it the focus on opening.
class RoundPhotoButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 40;

    explicit RoundPhotoButton(char16_t glyph, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    char16_t glyph_ = 0;
    bool keyboardFocus_ = false;
};

// The full-screen page of one photo: the photo alone on black, zoomable, with its title and a
// close control in a bar over it, on a dark shade that keeps them readable on a light photo. Escape
// or the close control closes the page; while the photo is at its first scale a vertical drag moves
// the page away, and one let go far enough closes it (else it springs back). The photo is the full
// one, read through the loader of the program's photo cache (PhotoThumbnails) and decoded off the
// UI thread.
class FullScreenImage final : public QWidget {
    Q_OBJECT
public:
    // How far, as a share of the page's height, a let-go drag must have gone to close the page.
    static constexpr qreal kDismissThreshold = 0.2;

    FullScreenImage(
        PhotoThumbnails &photos, QString imageUrl, QString title, QWidget *parent = nullptr);

    [[nodiscard]] ZoomablePhotoView *photoView() const { return view_; }
    // How far the page is dragged away: 0 at rest, 1 at the full drag.
    [[nodiscard]] qreal dragProgress() const { return progress_; }
    void setTitle(const QString &title);
    // Puts `action` at the end of the bar, after the title (the page takes it over).
    void addBarAction(QWidget *action);

Q_SIGNALS:
    // dragProgress() changed: views laid over the page hide while it is dragged away.
    void dragProgressChanged(qreal progress);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> load(PhotoThumbnails &photos, QString imageUrl);
    void setProgress(qreal progress);
    void placeChildren();
    void retranslate();
    void closePage();

    ZoomablePhotoView *view_ = nullptr;
    // Behind the bar: the shade that keeps its white title readable on any photo.
    QWidget *scrim_ = nullptr;
    QWidget *bar_ = nullptr;
    QLabel *title_ = nullptr;
    QAbstractButton *close_ = nullptr;
    // The signed drag distance in page pixels, already weighted by the drag's sensitivity.
    qreal dragged_ = 0;
    qreal progress_ = 0;
    bool dragging_ = false;
    QPointF pressedAt_;
    QVariantAnimation *springBack_ = nullptr;
};

// Shows the photo at `imageUrl` full screen over the window of `caller`, on a clear route named
// "Full Screen Image" so that the screen below stays visible while the page is dragged away;
// completes when it is closed. Nothing is shown when `caller` has no navigator.
QCoro::Task<> showFullScreenImage(
    QWidget *caller, PhotoThumbnails &photos, QString imageUrl, QString title);

} // namespace mosalo
