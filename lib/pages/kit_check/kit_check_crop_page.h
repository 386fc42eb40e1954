#pragma once

#include "l10n/localized_text.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

class QAbstractButton;
class QLabel;

namespace mosalo {

// The pixel size of the picture a crop of `crop` picture pixels is written as: scaled down to
// at most 2048 on its longer side, never enlarged, and at least 1 pixel each way.
[[nodiscard]] QSize kitCheckCropOutputSize(QSizeF crop);

// The proportion (width divided by height) of the crop frame over a picture of `picture`
// pixels: none (a free frame) without a ratio or with one that is not a finite number of at
// least 1; the ratio for a picture at least as wide as tall, its inverse for a taller one.
[[nodiscard]] std::optional<double> kitCheckFrameAspect(std::optional<double> ratio, QSize picture);

// Draws the `crop` rectangle (picture pixels) of `picture` at kitCheckCropOutputSize with
// smooth filtering and writes it as a PNG, flushed, to a new file "kit_check_<nowMs>.png" in
// `folder` (made when missing). Gives the file; throws std::runtime_error when the crop is
// empty or the file cannot be written. Touches no QObject, so a worker may run it.
[[nodiscard]] QString writeKitCheckCrop(
    const QImage &picture, QRectF crop, const QString &folder, qint64 nowMs);

// The geometry of the crop editor, without widgets: a picture of `picture` pixels shown in an
// area of the view (zoomed from 1, where it fits the area, up to 8 times, and panned), and the
// crop frame, kept in picture pixels inside the picture. Zooming and panning move the view, not
// the crop; dragging a corner or the frame changes the crop. A fixed aspect is kept by every
// change of the crop.
class KitCheckCropFrame final {
public:
    enum class Handle { none, topLeft, topRight, bottomLeft, bottomRight, inside };

    static constexpr double kMaxZoom = 8.0;
    // How far from a corner, along each axis, a press still takes its handle.
    static constexpr double kHandleReach = 24.0;
    // The smallest frame a corner drag leaves, in view pixels (less only for a tiny picture).
    static constexpr double kMinFrameSide = 24.0;

    KitCheckCropFrame() = default;
    // A new picture (and frame proportion) shown in `area`: zoom 1, the frame at its start.
    KitCheckCropFrame(QSize picture, std::optional<double> aspect, QRectF area);

    [[nodiscard]] bool isEmpty() const { return picture_.isEmpty(); }
    [[nodiscard]] QSize picture() const { return picture_; }
    [[nodiscard]] std::optional<double> aspect() const { return aspect_; }
    [[nodiscard]] QRectF area() const { return area_; }
    [[nodiscard]] double zoom() const { return zoom_; }
    // The crop in picture pixels, and where it and the picture stand in the view.
    [[nodiscard]] QRectF crop() const { return crop_; }
    [[nodiscard]] QRectF initialCrop() const;
    [[nodiscard]] QRectF frameInView() const { return toView(crop_); }
    [[nodiscard]] QRectF pictureInView() const;
    // View pixels per picture pixel.
    [[nodiscard]] double scale() const;

    // The view's area changed: the crop and the zoom stay, the view is kept within bounds.
    void setArea(QRectF area);
    // The frame, the zoom and the position back to where they started.
    void reset();

    [[nodiscard]] Handle handleAt(QPointF viewPos) const;
    // Moves the handle's corner to the view position (the opposite corner stays), keeping the
    // aspect, the minimum size and the picture's bounds.
    void dragCorner(Handle corner, QPointF viewPos);
    // Moves the frame by a distance in view pixels, within the picture.
    void moveFrame(QPointF viewDelta);
    // Moves the zoomed picture by a distance in view pixels.
    void pan(QPointF viewDelta);
    // Zooms by `factor` (within 1 to 8) keeping the picture's point under `viewPos` there.
    void zoomAt(QPointF viewPos, double factor);

    [[nodiscard]] QPointF toView(QPointF picturePos) const;
    [[nodiscard]] QRectF toView(const QRectF &pictureRect) const;
    [[nodiscard]] QPointF toPicture(QPointF viewPos) const;

private:
    [[nodiscard]] double baseScale() const;
    void keepCentreInBounds();

    QSize picture_;
    std::optional<double> aspect_;
    QRectF area_;
    double zoom_ = 1.0;
    // The picture's point shown at the centre of the area.
    QPointF centre_;
    QRectF crop_;
};

// How a crop frame is drawn: the veil over the picture outside it, its line, and the length
// and thickness of its corner handles.
struct KitCheckCropFrameLook {
    QColor veil;
    QPen line;
    double handleLength = 0;
    double handleThickness = 0;
};

// Draws a crop frame over its picture (both in view pixels): the picture outside the frame under
// the veil, the frame's line, and at each corner two white bars along its edges, each at most
// half the side long. The painter's render hints are the caller's.
void paintKitCheckCropFrame(QPainter &painter,
    const QRectF &picture,
    const QRectF &frame,
    const KitCheckCropFrameLook &look);

// The crop view: a dark page with the title "Crop", Reset, a hint, the picture under a crop
// frame (corner handles, the frame moved by dragging inside it, the zoomed picture panned by
// dragging outside it, the wheel zooming up to 8 times), Cancel and the action button. The
// action writes the framed part as a PNG of at most 2048 pixels on its longer side to the
// program's private temporary folder and closes the page with that file; Cancel and the back
// control close it without one. It closes through the closer when one is set, else through its
// route (RouteHandle<QString>). The picture is decoded and the crop written off the UI thread.
class KitCheckCropPage final : public QWidget {
    Q_OBJECT
public:
    using Closer = std::function<void(std::optional<QString> file)>;

    struct Options {
        // Default: the kit check's hint, and "Check again".
        std::optional<LocalizedText> hint;
        std::optional<LocalizedText> actionLabel;
        // The long side of the wanted frame divided by its short side; none for a free frame.
        std::optional<double> frameRatio;
        // The first part of the object names of the page ("<prefix>"), its action
        // ("<prefix>Done"), Cancel, Reset and back control ("<prefix>Cancel", …) and picture
        // ("<prefix>Editor").
        QString objectNamePrefix = QStringLiteral("kitCheckCrop");
        // Where the cropped pictures go; empty for the program's private temporary folder.
        QString outputFolder;
    };

    KitCheckCropPage(QString pictureFile, Options options, QWidget *parent = nullptr);
    ~KitCheckCropPage() override;

    void setCloser(Closer closer) { closer_ = std::move(closer); }

    // Whether the picture is decoded and shown; the action does nothing before.
    [[nodiscard]] bool isPictureReady() const;
    [[nodiscard]] bool isBusy() const { return busy_; }
    // The crop frame as the editor holds it (empty before the picture is ready).
    [[nodiscard]] const KitCheckCropFrame &frame() const;

    // The private folder the page writes its crops to by default.
    [[nodiscard]] static QString defaultOutputFolder();

Q_SIGNALS:
    // The picture was decoded (true) or could not be read (false).
    void pictureLoaded(bool ok);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Editor;

    QCoro::Task<> decode();
    QCoro::Task<> runAction();
    void finish(std::optional<QString> file);
    void retranslate();
    void updateAction();

    QString pictureFile_;
    Options options_;
    Closer closer_;
    bool busy_ = false;
    bool finished_ = false;
    QLabel *title_ = nullptr;
    QLabel *hint_ = nullptr;
    QAbstractButton *back_ = nullptr;
    QAbstractButton *reset_ = nullptr;
    QAbstractButton *cancel_ = nullptr;
    QAbstractButton *action_ = nullptr;
    Editor *editor_ = nullptr;
};

} // namespace mosalo
