/*
 * Lets a person frame part of a picture and writes that part as a PNG. The page decodes the file
 * off the thread and gives it to the Editor, which turns mouse and wheel input into calls on
 * KitCheckCropFrame. That class holds the crop in picture pixels and uses zoom and centre only to
 * map it to the view, so panning and zooming never change what is cut out. The action writes the
 * crop off the thread and closes the page with the new file. The page may vanish during either
 * wait, so it is reached through a QPointer afterwards, and finish() closes it at most once.
 */
#include "pages/kit_check/kit_check_crop_page.h"

#include "l10n/app_localizations.h"
#include "pages/kit_check/crop_page_closing.h"
#include "services/run_off_thread.h"
#include "styles/icon_codes.h"
#include "styles/theme_data.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/private_files.h"
#include "widgets/icon.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mosalo {

namespace {

// The crop page is dark in both themes; its colours are its own.
const QColor kPageBackground(0x12, 0x12, 0x14);
const QColor kResetColor(0xE8, 0xE8, 0xEC);
const QColor kHintColor(0xD4, 0xD4, 0xDA);
const QColor kActionColor(0xC8, 0x00, 0x9F);
// Space kept free on each side of the picture, so that the corners of a frame covering the whole
// picture can still be grabbed from outside.
constexpr double kFrameInset = 20.0;
// Opacity of the black veil around the frame. It is lower while the mouse button is down, so more
// of the covered picture shows during a drag.
constexpr double kMaskWhileDown = 0.40;
constexpr double kMaskAtRest = 0.62;
constexpr double kFrameLineOpacity = 0.70;
constexpr double kFrameLineWidth = 0.6;
constexpr double kHandleLength = 30.0;
constexpr double kHandleThickness = 5.0;
// Longest side of the written picture in pixels. Larger crops are reduced to it, smaller ones are
// never enlarged.
constexpr int kMaxOutputSide = 2048;
// The smallest copy of the picture kept for drawing it small, on its longer side.
constexpr int kSmallestDrawingCopy = 512;

TextStyle textStyle(int pixelSize, QFont::Weight weight)
{
    TextStyle style;
    style.pixelSize = pixelSize;
    style.weight = weight;
    return style;
}

QString coloured(const QString &text, const QColor &color, double lineHeight = 0)
{
    QString style = QStringLiteral("color:%1;").arg(color.name());
    if (lineHeight > 0)
        style += QStringLiteral("line-height:%1%;").arg(qRound(lineHeight * 100));
    // The text is escaped because the labels read it as rich text. The two-argument arg() fills
    // both places in one pass, so a "%1" inside the text is left alone.
    return QStringLiteral("<div style=\"%1\">%2</div>").arg(style, text.toHtmlEscaped());
}

// The buttons of the crop page, painted in its own colours whatever the theme says.
class CropButton final : public QAbstractButton {
public:
    enum class Kind { filled, outlined, text, icon };

    CropButton(Kind kind, QWidget *parent)
        : QAbstractButton(parent)
        , kind_(kind)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(textStyle(kind == Kind::text ? 15 : 16, QFont::DemiBold).font());
        if (kind_ == Kind::icon)
            setFixedSize(40, 40);
        else if (kind_ == Kind::text)
            setFixedHeight(40);
        else
            setFixedHeight(48);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        if (kind_ == Kind::icon)
            return { 40, 40 };
        const int text = fontMetrics().horizontalAdvance(this->text());
        // The added width is the padding of both sides together: a text 60 wide gives 84 for the
        // text kind and 108 for the filled and outlined kinds.
        return { text + (kind_ == Kind::text ? 24 : 48), kind_ == Kind::text ? 40 : 48 };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        // Half a pixel inwards on each side, so that a line one pixel wide lies on whole pixels
        // and is not cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = box.height() / 2;
        QColor foreground = Qt::white;
        switch (kind_) {
        case Kind::filled:
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? kActionColor.darker(115) : kActionColor);
            painter.drawRoundedRect(box, radius, radius);
            break;
        case Kind::outlined:
            painter.setPen(QPen(QColor(255, 255, 255, underMouse() ? 200 : 120), 1));
            painter.setBrush(isDown() ? QColor(255, 255, 255, 30) : QColor(Qt::transparent));
            painter.drawRoundedRect(box, radius, radius);
            break;
        case Kind::text:
            foreground = kResetColor;
            if (underMouse() || isDown()) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 255, 255, isDown() ? 36 : 20));
                painter.drawRoundedRect(box, radius, radius);
            }
            break;
        case Kind::icon:
            if (underMouse() || isDown()) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 255, 255, isDown() ? 36 : 20));
                painter.drawEllipse(box);
            }
            Icon::paint(painter, QRectF(8, 8, 24, 24), Icons::close, Qt::white);
            break;
        }
        if (hasFocus()) {
            // The focus ring lies 1.5 further in, and its radius shrinks by the same amount so
            // that both curves stay parallel.
            painter.setPen(QPen(QColor(255, 255, 255, 160), 1.5, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
        }
        if (kind_ == Kind::icon)
            return;
        painter.setPen(foreground);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

    void enterEvent(QEnterEvent *event) override
    {
        // The look depends on underMouse(), so entering and leaving each have to ask for a
        // repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    Kind kind_;
};

// A decoded picture and smaller copies of it (each half the one before), so that drawing it
// small reads a copy near the size shown.
struct DecodedPicture {
    QImage picture;
    // From larger to smaller, which renderPicture() relies on. Empty when the longer side of the
    // picture is below 1024.
    QList<QImage> smaller;
    // Filled only when the picture could not be read; `picture` is null then.
    QString error;
};

// Runs on a worker thread, so it touches no widget and works with QImage, not with QPixmap, which
// belongs to the GUI thread.
DecodedPicture decodePicture(const QString &file)
{
    QImageReader reader(file);
    // Applies the orientation stored in the file, so that all crop coordinates refer to the
    // upright picture.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return { {}, {}, reader.errorString() };
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    DecodedPicture decoded { image, {}, {} };
    QImage last = image;
    // 4000 x 3000 gets copies of 2000 x 1500 and 1000 x 750; the next would be 500 on its longer
    // side and is not made. The lower limit of 1 keeps a very narrow picture from reaching a width
    // of zero.
    while (std::max(last.width(), last.height()) / 2 >= kSmallestDrawingCopy) {
        last = last.scaled(std::max(1, last.width() / 2),
            std::max(1, last.height() / 2),
            Qt::IgnoreAspectRatio,
            Qt::SmoothTransformation);
        decoded.smaller.append(last);
    }
    return decoded;
}

} // namespace

QSize kitCheckCropOutputSize(QSizeF crop)
{
    const double w = crop.width();
    const double h = crop.height();
    // Written as !(w > 0) so that NaN is refused too. The invalid QSize returned counts as empty,
    // which writeKitCheckCrop() tests.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return {};
    // 4096 x 1024 gives a scale of 0.5 and 2048 x 512; 800 x 600 keeps its size because the scale
    // is capped at 1.
    const double scale = std::min(1.0, kMaxOutputSide / std::max(w, h));
    const auto side = [scale](double length) {
        // At least one pixel: 5000 x 1 is scaled by 0.4096, and the height would round to 0.
        return static_cast<int>(std::max(1.0, std::round(length * scale)));
    };
    return { side(w), side(h) };
}

std::optional<double> kitCheckFrameAspect(std::optional<double> ratio, QSize picture)
{
    // No ratio, or one that is not finite or below 1, means a frame of free proportions.
    if (!ratio || !std::isfinite(*ratio) || *ratio < 1.0)
        return std::nullopt;
    // The ratio is long side to short side and follows the picture: 1.5 stays 1.5 for 3000 x 2000
    // and becomes 0.667 for 2000 x 3000. A square picture counts as wide.
    if (picture.width() >= picture.height())
        return *ratio;
    return 1.0 / *ratio;
}

QString writeKitCheckCrop(const QImage &picture, QRectF crop, const QString &folder, qint64 nowMs)
{
    // A frame reaching over the edge is clipped; one that lies wholly outside becomes empty and
    // ends in the exception below.
    crop = crop.intersected(QRectF(picture.rect()));
    const QSize out = kitCheckCropOutputSize(crop.size());
    if (picture.isNull() || out.isEmpty())
        throw std::runtime_error("the crop frame is empty");

    // Shrink the framed pixels by area averaging first, so that a large reduction keeps its
    // detail; the painter then only places the fractional frame.
    const QRect aligned = crop.toAlignedRect().intersected(picture.rect());
    // toAlignedRect() rounds outwards: a frame from 10.4 to 20.6 takes the pixels from 10 up to
    // 21. The fractions cut off by this come back in `source`.
    QImage region = picture.copy(aligned);
    const double fx = out.width() / crop.width();
    const double fy = out.height() / crop.height();
    if (fx < 1.0 || fy < 1.0) {
        // Rounded up, so that the reduced region does not fall short of the pixels the output
        // needs.
        region = region.scaled(std::max(1, static_cast<int>(std::ceil(aligned.width() * fx))),
            std::max(1, static_cast<int>(std::ceil(aligned.height() * fy))),
            Qt::IgnoreAspectRatio,
            Qt::SmoothTransformation);
    }
    // The scale really reached, which rounding up moves slightly away from fx and fy: 4001 pixels
    // at 0.5 become 2001, so rx is 0.50012. Placing the frame with fx would shift it a little.
    const double rx = region.width() / static_cast<double>(aligned.width());
    const double ry = region.height() / static_cast<double>(aligned.height());
    const QRectF source((crop.x() - aligned.x()) * rx,
        (crop.y() - aligned.y()) * ry,
        crop.width() * rx,
        crop.height() * ry);

    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read for encoding.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(out)), region, source);
    }
    // Encoded in memory before a file is created, so a failure to encode leaves nothing on the
    // disk.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            throw std::runtime_error("the picture could not be encoded as PNG");
    }
    // Frees the pixels before the disk work, up to 16 MiB for 2048 x 2048 at four bytes each.
    image = QImage();

    // The person's pictures are for their eyes only.
    if (!makePrivateFolder(folder))
        throw std::runtime_error("cannot create the folder " + folder.toStdString());
    const QString stem = QStringLiteral("kit_check_") + QString::number(nowMs);
    // A new file only: two crops within one millisecond get their own names.
    for (int n = 0; n < 1000; ++n) {
        // With nowMs 1700 the names tried are kit_check_1700.png, kit_check_1700_1.png and so on
        // up to _999.
        const QString name = n == 0 ? stem : stem + QLatin1Char('_') + QString::number(n);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        QFile file(path);
        // NewOnly makes the check and the creation one step, so an existing file is not
        // overwritten even if two crops are written at once. The permissions are given at
        // creation, so no later step has to narrow them.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFilePermissions)) {
            // A taken name leads to the next number. Another cause, such as missing rights, would
            // not be cured by a new name and ends the loop.
            if (QFileInfo::exists(path))
                continue;
            throw std::runtime_error(
                "cannot create " + path.toStdString() + ": " + file.errorString().toStdString());
        }
        // The flush brings errors of buffered data to light here, where they still count as a
        // failed write.
        const bool written = file.write(png) == png.size() && file.flush();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            // Copied before remove(), which may replace the error text. Removing the file leaves
            // no truncated picture behind.
            const std::string reason = file.errorString().toStdString();
            file.remove();
            throw std::runtime_error("cannot write " + path.toStdString() + ": " + reason);
        }
        return path;
    }
    throw std::runtime_error("no free file name for " + stem.toStdString());
}

// ---- KitCheckCropFrame ----

KitCheckCropFrame::KitCheckCropFrame(QSize picture, std::optional<double> aspect, QRectF area)
    : picture_(picture)
    , aspect_(aspect)
    , area_(area)
{
    // Derives crop, zoom and centre from the three members above, which must be set by then.
    reset();
}

QRectF KitCheckCropFrame::initialCrop() const
{
    const double w = picture_.width();
    const double h = picture_.height();
    // Without a proportion the frame covers the whole picture.
    if (!aspect_ || isEmpty())
        return { 0, 0, w, h };
    // The largest frame of the proportion, centred.
    QSizeF size = w / h >= *aspect_ ? QSizeF(h * *aspect_, h) : QSizeF(w, w / *aspect_);
    // A 3000 x 2000 picture with aspect 1 is wider than the frame, so the height limits it: 2000 x
    // 2000, starting at x = 500.
    return { (w - size.width()) / 2, (h - size.height()) / 2, size.width(), size.height() };
}

double KitCheckCropFrame::baseScale() const
{
    // A tiny value instead of zero, because toPicture() and the drag methods divide by the scale.
    if (isEmpty() || area_.width() <= 0 || area_.height() <= 0)
        return 1e-6;
    // The smaller factor makes the whole picture fit at zoom 1: 3000 x 2000 in an area of 600 x
    // 600 gives min(0.2, 0.3) = 0.2.
    return std::min(area_.width() / picture_.width(), area_.height() / picture_.height());
}

double KitCheckCropFrame::scale() const
{
    return baseScale() * zoom_;
}

QRectF KitCheckCropFrame::pictureInView() const
{
    return toView(QRectF(QPointF(0, 0), QSizeF(picture_)));
}

QPointF KitCheckCropFrame::toView(QPointF picturePos) const
{
    // centre_ is the picture point shown in the middle of the area. With centre (1500, 1000) and
    // scale 0.2, the picture's top left lies 300 left of the middle and 200 above it. toPicture()
    // is the inverse and has to change along with this.
    return area_.center() + (picturePos - centre_) * scale();
}

QRectF KitCheckCropFrame::toView(const QRectF &pictureRect) const
{
    return { toView(pictureRect.topLeft()), toView(pictureRect.bottomRight()) };
}

QPointF KitCheckCropFrame::toPicture(QPointF viewPos) const
{
    return centre_ + (viewPos - area_.center()) / scale();
}

void KitCheckCropFrame::keepCentreInBounds()
{
    const double s = scale();
    const auto axis = [s](double centre, double pictureSide, double areaSide) {
        // A picture that does not fill the area along this axis is centred and cannot be moved
        // along it.
        if (pictureSide * s <= areaSide)
            return pictureSide / 2;
        // Half the area in picture pixels is the least distance of the centre from an edge, so no
        // gap opens. For a side of 3000, an area of 600 and scale 0.4 it is 750, and the centre
        // stays within 750 and 2250. The test above keeps this range from turning round.
        const double half = areaSide / 2 / s;
        return std::clamp(centre, half, pictureSide - half);
    };
    centre_ = QPointF(axis(centre_.x(), picture_.width(), area_.width()),
        axis(centre_.y(), picture_.height(), area_.height()));
}

void KitCheckCropFrame::setArea(QRectF area)
{
    // The crop is in picture pixels and stays; only the mapping to the view changes, so the centre
    // is checked again.
    area_ = area;
    keepCentreInBounds();
}

void KitCheckCropFrame::reset()
{
    // The zoom comes first, because keepCentreInBounds() works with the scale that follows from
    // it.
    zoom_ = 1.0;
    centre_ = QPointF(picture_.width() / 2.0, picture_.height() / 2.0);
    crop_ = initialCrop();
    keepCentreInBounds();
}

void paintKitCheckCropFrame(QPainter &painter,
    const QRectF &picture,
    const QRectF &frame,
    const KitCheckCropFrameLook &look)
{
    QPainterPath outside;
    // Under the odd-even rule the overlap of both rectangles counts as outside, so the veil covers
    // the picture but leaves the frame clear.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(picture);
    outside.addRect(frame);
    painter.fillPath(outside, look.veil);

    painter.setPen(look.line);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // At most half a side, so that on a small frame the bars of two neighbouring corners meet but
    // do not overlap.
    const double lx = std::min(look.handleLength, frame.width() / 2);
    const double ly = std::min(look.handleLength, frame.height() / 2);
    const double t = look.handleThickness;
    // dx and dy give the direction from the corner into the frame.
    const struct {
        QPointF corner;
        double dx;
        double dy;
    } corners[] = { { frame.topLeft(), 1, 1 },
        { frame.topRight(), -1, 1 },
        { frame.bottomLeft(), 1, -1 },
        { frame.bottomRight(), -1, -1 } };
    for (const auto &c : corners) {
        // A negative factor gives a rectangle of negative size; normalized() turns one at x = 100
        // with width -30 into one from 70 to 100.
        painter.drawRect(QRectF(c.corner, QSizeF(lx * c.dx, t * c.dy)).normalized());
        painter.drawRect(QRectF(c.corner, QSizeF(t * c.dx, ly * c.dy)).normalized());
    }
}

KitCheckCropFrame::Handle KitCheckCropFrame::handleAt(QPointF viewPos) const
{
    if (isEmpty())
        return Handle::none;
    const QRectF frame = frameInView();
    const std::pair<Handle, QPointF> corners[] = {
        { Handle::topLeft, frame.topLeft() },
        { Handle::topRight, frame.topRight() },
        { Handle::bottomLeft, frame.bottomLeft() },
        { Handle::bottomRight, frame.bottomRight() },
    };
    // Corners go before the inside of the frame. On a small frame their reaches overlap, and then
    // the nearest corner wins.
    Handle nearest = Handle::none;
    double nearestDistance = 0;
    for (const auto &[handle, corner] : corners) {
        const QPointF d = viewPos - corner;
        // The reach is a square around the corner and extends outside the frame as well.
        if (std::abs(d.x()) > kHandleReach || std::abs(d.y()) > kHandleReach)
            continue;
        const double distance = std::hypot(d.x(), d.y());
        if (nearest == Handle::none || distance < nearestDistance) {
            nearest = handle;
            nearestDistance = distance;
        }
    }
    if (nearest != Handle::none)
        return nearest;
    return frame.contains(viewPos) ? Handle::inside : Handle::none;
}

void KitCheckCropFrame::dragCorner(Handle corner, QPointF viewPos)
{
    if (isEmpty() || corner == Handle::none || corner == Handle::inside)
        return;
    const double pw = picture_.width();
    const double ph = picture_.height();
    const bool right = corner == Handle::topRight || corner == Handle::bottomRight;
    const bool bottom = corner == Handle::bottomLeft || corner == Handle::bottomRight;
    // The opposite corner stays where it is.
    const QPointF anchor(
        right ? crop_.left() : crop_.right(), bottom ? crop_.top() : crop_.bottom());
    // The pointer is held within the picture, so the frame cannot be dragged over its edge.
    QPointF pointer = toPicture(viewPos);
    pointer = QPointF(std::clamp(pointer.x(), 0.0, pw), std::clamp(pointer.y(), 0.0, ph));
    // Negative once the pointer has passed the anchor. The minimum below then applies, so the
    // frame stops at its smallest size and does not flip over.
    double w = right ? pointer.x() - anchor.x() : anchor.x() - pointer.x();
    double h = bottom ? pointer.y() - anchor.y() : anchor.y() - pointer.y();
    // The room between the anchor and the picture's edge in the direction of the drag.
    const double maxW = right ? pw - anchor.x() : anchor.x();
    const double maxH = bottom ? ph - anchor.y() : anchor.y();
    // The minimum is set in view pixels, so that the frame stays large enough to grab; in picture
    // pixels it gets smaller as the zoom grows.
    const double minSide = kMinFrameSide / scale();
    if (aspect_) {
        const double a = *aspect_;
        // The greatest width that keeps both sides in the picture: with aspect 1.5, maxW 900 and
        // maxH 400 it is min(900, 600) = 600, which makes 600 x 400.
        const double upper = std::min(maxW, maxH * a);
        // The side dragged further decides: 300 x 260 at aspect 1.5 gives max(300, 390), so the
        // frame becomes 390 x 260.
        w = std::max(w, h * a);
        // Both minSide and minSide * a are needed, so that the shorter side reaches the minimum
        // too. The upper limit comes last, so the picture's edge wins over the minimum.
        w = std::min(std::max(w, std::max(minSide, minSide * a)), upper);
        h = w / a;
    } else {
        // Near the edge the room can be smaller than the minimum. std::clamp() is undefined when
        // its lower bound exceeds the upper one, hence the inner std::min().
        w = std::clamp(w, std::min(minSide, maxW), maxW);
        h = std::clamp(h, std::min(minSide, maxH), maxH);
    }
    crop_ = QRectF(right ? anchor.x() : anchor.x() - w, bottom ? anchor.y() : anchor.y() - h, w, h);
}

void KitCheckCropFrame::moveFrame(QPointF viewDelta)
{
    if (isEmpty())
        return;
    // A step of 10 in the view at scale 0.2 moves the frame by 50 picture pixels.
    const QPointF moved = crop_.topLeft() + viewDelta / scale();
    // The inner maximum keeps the range valid if rounding makes the frame a trace larger than the
    // picture.
    crop_.moveTopLeft(
        QPointF(std::clamp(moved.x(), 0.0, std::max(0.0, picture_.width() - crop_.width())),
            std::clamp(moved.y(), 0.0, std::max(0.0, picture_.height() - crop_.height()))));
}

void KitCheckCropFrame::pan(QPointF viewDelta)
{
    if (isEmpty())
        return;
    // Subtracted because the picture follows the pointer: dragging to the right brings a point
    // further left into the middle.
    centre_ -= viewDelta / scale();
    keepCentreInBounds();
}

void KitCheckCropFrame::zoomAt(QPointF viewPos, double factor)
{
    // !(factor > 0) refuses NaN as well as zero and negative factors.
    if (isEmpty() || !(factor > 0) || !std::isfinite(factor))
        return;
    // Has to be read before the zoom changes, as the point now under the pointer.
    const QPointF held = toPicture(viewPos);
    zoom_ = std::clamp(zoom_ * factor, 1.0, kMaxZoom);
    // toView() solved for the centre at the new scale, so that the held point stays under the
    // pointer. Near an edge the bounds check may still move it.
    centre_ = held - (viewPos - area_.center()) / scale();
    keepCentreInBounds();
}

// ---- The editor: the picture under the frame ----

class KitCheckCropPage::Editor final : public QWidget {
public:
    explicit Editor(QWidget *parent)
        : QWidget(parent)
    {
        // Without tracking, moves arrive only while a button is down, and the cursor could not
        // change over the handles.
        setMouseTracking(true);
        // paintEvent() fills the whole widget, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void setPicture(DecodedPicture decoded, std::optional<double> ratio)
    {
        decoded_ = std::move(decoded);
        // The size is read from decoded_, because the parameter has been moved from.
        frame_ = KitCheckCropFrame(
            decoded_.picture.size(), kitCheckFrameAspect(ratio, decoded_.picture.size()), area());
        // Forces a new rendering: another picture of the same size would have the same view
        // rectangle and pass for the cached one.
        rendered_ = QPixmap();
        update();
    }

    [[nodiscard]] const QImage &picture() const { return decoded_.picture; }
    [[nodiscard]] const KitCheckCropFrame &frame() const { return frame_; }

    void reset()
    {
        frame_.reset();
        update();
    }

    [[nodiscard]] QSize sizeHint() const override { return { 480, 360 }; }
    [[nodiscard]] QSize minimumSizeHint() const override { return { 120, 120 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kPageBackground);
        // Until a picture is set, only the page colour shows.
        if (frame_.isEmpty())
            return;
        renderPicture();
        painter.drawPixmap(0, 0, rendered_);

        painter.setRenderHint(QPainter::Antialiasing);
        QColor line = Qt::white;
        line.setAlphaF(kFrameLineOpacity);
        // The empty margins beside the picture keep the page's colour.
        paintKitCheckCropFrame(painter,
            frame_.pictureInView().intersected(QRectF(rect())),
            frame_.frameInView(),
            KitCheckCropFrameLook {
                QColor(0, 0, 0, qRound(255 * (pressed_ ? kMaskWhileDown : kMaskAtRest))),
                QPen(line, kFrameLineWidth),
                kHandleLength,
                kHandleThickness });
    }

    void resizeEvent(QResizeEvent *) override
    {
        frame_.setArea(area());
        rendered_ = QPixmap();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || frame_.isEmpty()) {
            QWidget::mousePressEvent(event);
            return;
        }
        const QPointF pos = event->position();
        const KitCheckCropFrame::Handle handle = frame_.handleAt(pos);
        // A press beside the frame drags the picture. At zoom 1 it fits the area and stays
        // centred, so this shows an effect only when zoomed in.
        if (handle != KitCheckCropFrame::Handle::none)
            drag_ = handle == KitCheckCropFrame::Handle::inside ? Drag::frame : Drag::corner;
        else
            drag_ = Drag::picture;
        corner_ = handle;
        last_ = pos;
        pressed_ = true;
        updateCursor(pos);
        update();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPointF pos = event->position();
        if (!pressed_) {
            updateCursor(pos);
            return;
        }
        switch (drag_) {
        case Drag::corner:
            // A corner follows the absolute position of the pointer, so it catches up after being
            // held at a limit. The frame and the picture move by the step since the last event.
            frame_.dragCorner(corner_, pos);
            break;
        case Drag::frame:
            frame_.moveFrame(pos - last_);
            break;
        case Drag::picture:
            frame_.pan(pos - last_);
            break;
        case Drag::none:
            break;
        }
        last_ = pos;
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        pressed_ = false;
        drag_ = Drag::none;
        updateCursor(event->position());
        update();
    }

    void wheelEvent(QWheelEvent *event) override
    {
        if (frame_.isEmpty())
            return;
        // angleDelta() counts eighths of a degree, and a usual notch is 15 degrees, thus 120.
        // Fine-grained devices give fractions, and purely sideways scrolling gives 0.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps == 0)
            return;
        // One notch of the wheel zooms by a fifth.
        frame_.zoomAt(event->position(), std::pow(1.2, steps));
        event->accept();
        update();
    }

private:
    enum class Drag { none, corner, frame, picture };

    [[nodiscard]] QRectF area() const
    {
        return QRectF(rect()).adjusted(kFrameInset, kFrameInset, -kFrameInset, -kFrameInset);
    }

    void updateCursor(QPointF pos)
    {
        using H = KitCheckCropFrame::Handle;
        // During a drag the handle grabbed at the start decides the cursor, even when the pointer
        // has left it.
        const H handle = pressed_ ? corner_ : frame_.handleAt(pos);
        if (pressed_ && drag_ == Drag::picture) {
            setCursor(Qt::ClosedHandCursor);
            return;
        }
        switch (handle) {
        case H::topLeft:
        case H::bottomRight:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case H::topRight:
        case H::bottomLeft:
            setCursor(Qt::SizeBDiagCursor);
            break;
        case H::inside:
            setCursor(Qt::SizeAllCursor);
            break;
        case H::none:
            // The open hand appears only when zoomed in, where there may be something to pan.
            setCursor(frame_.zoom() > 1.0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
            break;
        }
    }

    // Draws the visible part of the picture into rendered_, from the smallest copy that still
    // has the pixels the view shows; redone only when the view moved, not for the frame.
    void renderPicture()
    {
        const qreal dpr = devicePixelRatioF();
        const QRectF shown = frame_.pictureInView();
        // The size is compared with the same rounding that creates the pixmap below, so the cache
        // also holds at fractional ratios such as 1.25.
        if (!rendered_.isNull() && renderedFor_ == shown && rendered_.devicePixelRatio() == dpr
            && rendered_.size() == size() * dpr)
            return;
        renderedFor_ = shown;
        rendered_ = QPixmap(size() * dpr);
        rendered_.setDevicePixelRatio(dpr);
        rendered_.fill(kPageBackground);
        const QImage &full = decoded_.picture;
        const double wanted = frame_.scale() * dpr; // copy pixels per picture pixel needed
        const QImage *source = &full;
        // The copies get smaller, so the last one that suffices is the smallest. For a picture
        // 4000 wide with copies of 2000 and 1000, a need of 0.2 takes 1000, 0.3 takes 2000 and 0.8
        // the full picture.
        for (const QImage &copy : decoded_.smaller) {
            if (copy.width() / static_cast<double>(full.width()) >= wanted)
                source = &copy;
        }
        const QRectF visible = shown.intersected(QRectF(rect()));
        if (visible.isEmpty())
            return;
        // The corners of the visible part are taken back to picture pixels and then to pixels of
        // the chosen copy, so only the part on view is read.
        const double toSource = source->width() / static_cast<double>(full.width());
        const QRectF fromPicture(frame_.toPicture(visible.topLeft()) * toSource,
            frame_.toPicture(visible.bottomRight()) * toSource);
        QPainter painter(&rendered_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(visible, *source, fromPicture);
    }

    DecodedPicture decoded_;
    KitCheckCropFrame frame_;
    QPixmap rendered_;
    QRectF renderedFor_;
    Drag drag_ = Drag::none;
    // Set at each press that starts a drag and read only while pressed_ is true.
    KitCheckCropFrame::Handle corner_ = KitCheckCropFrame::Handle::none;
    QPointF last_;
    bool pressed_ = false;
};

// ---- KitCheckCropPage ----

KitCheckCropPage::KitCheckCropPage(QString pictureFile, Options options, QWidget *parent)
    : QWidget(parent)
    , pictureFile_(std::move(pictureFile))
    , options_(std::move(options))
{
    // The children's names are built from it: a prefix "crop" gives "cropBack", "cropTitle" and so
    // on.
    const QString prefix = options_.objectNamePrefix;
    setObjectName(prefix);
    // It takes the keyboard focus when shown, so that Escape reaches its route.
    setFocusPolicy(Qt::StrongFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 4);
    bar->setSpacing(8);
    back_ = new CropButton(CropButton::Kind::icon, this);
    back_->setObjectName(prefix + QStringLiteral("Back"));
    title_ = new QLabel(this);
    title_->setObjectName(prefix + QStringLiteral("Title"));
    title_->setTextFormat(Qt::RichText);
    title_->setFont(textStyle(20, QFont::DemiBold).font());
    reset_ = new CropButton(CropButton::Kind::text, this);
    reset_->setObjectName(prefix + QStringLiteral("Reset"));
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    bar->addWidget(reset_);
    column->addLayout(bar);

    hint_ = new QLabel(this);
    hint_->setObjectName(prefix + QStringLiteral("Hint"));
    hint_->setTextFormat(Qt::RichText);
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setFont(textStyle(15, QFont::Normal).font());
    hint_->setContentsMargins(24, 0, 24, 4);
    column->addWidget(hint_);

    editor_ = new Editor(this);
    editor_->setObjectName(prefix + QStringLiteral("Editor"));
    column->addWidget(editor_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 4, 20, 20);
    buttons->setSpacing(12);
    cancel_ = new CropButton(CropButton::Kind::outlined, this);
    cancel_->setObjectName(prefix + QStringLiteral("Cancel"));
    action_ = new CropButton(CropButton::Kind::filled, this);
    action_->setObjectName(prefix + QStringLiteral("Done"));
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(action_, 1);
    column->addLayout(buttons);

    // Back and Cancel both end the page without a file.
    connect(back_, &QAbstractButton::clicked, this, [this] { finish(std::nullopt); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { finish(std::nullopt); });
    connect(reset_, &QAbstractButton::clicked, this, [this] { editor_->reset(); });
    connect(action_, &QAbstractButton::clicked, this, [this] {
        [[maybe_unused]] auto running = runAction();
    });

    // The texts are set in one place only, so the first display and a change of language take the
    // same path.
    retranslate();
    updateAction();
    // From the next turn of the event loop, so that pictureLoaded never comes before the
    // creator could connect to it.
    QMetaObject::invokeMethod(
        this, [this] { [[maybe_unused]] auto decoding = decode(); }, Qt::QueuedConnection);
}

KitCheckCropPage::~KitCheckCropPage() = default;

bool KitCheckCropPage::isPictureReady() const
{
    // The frame is empty until decode() has handed a picture to the editor, and stays so when
    // decoding fails.
    return !editor_->frame().isEmpty();
}

const KitCheckCropFrame &KitCheckCropPage::frame() const
{
    return editor_->frame();
}

QString KitCheckCropPage::defaultOutputFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("cropped"));
}

QCoro::Task<> KitCheckCropPage::decode()
{
    QPointer<KitCheckCropPage> self(this);
    // A copy for the worker, which must not read the page's members from another thread or after
    // the page is gone.
    const QString file = pictureFile_;
    auto decoding = runOffThread<DecodedPicture>([file] { return decodePicture(file); });
    DecodedPicture decoded = co_await decoding;
    if (!self)
        co_return;
    // The page stays open with an empty frame, for which runAction() returns at once.
    if (decoded.picture.isNull()) {
        logger().e(QStringLiteral("Decoding the picture to crop failed: ") + file
            + QStringLiteral(": ") + decoded.error);
        Q_EMIT pictureLoaded(false);
        co_return;
    }
    // Set before the signal, so that a receiver already finds isPictureReady() true.
    editor_->setPicture(std::move(decoded), options_.frameRatio);
    Q_EMIT pictureLoaded(true);
}

QCoro::Task<> KitCheckCropPage::runAction()
{
    // busy_ stops a second write while one is running, and finished_ one after the page has been
    // ended.
    if (busy_ || finished_ || editor_->frame().isEmpty())
        co_return;
    const QRectF crop = editor_->frame().crop();
    if (!(crop.width() > 0) || !(crop.height() > 0))
        co_return;
    busy_ = true;
    updateAction();
    QPointer<KitCheckCropPage> self(this);
    // QImage shares its pixels, so this copy is cheap, and it keeps them alive and unchanged for
    // the worker even if the page is deleted.
    const QImage picture = editor_->picture();
    const QString folder
        = options_.outputFolder.isEmpty() ? defaultOutputFolder() : options_.outputFolder;
    const qint64 now = appClock().nowMs();
    std::optional<QString> file;
    QString failure;
    try {
        auto writing = runOffThread<QString>(
            [picture, crop, folder, now] { return writeKitCheckCrop(picture, crop, folder, now); });
        file = co_await writing;
    } catch (const std::exception &error) {
        failure = QString::fromStdString(error.what());
    }
    if (!file) {
        logger().e(QStringLiteral("Cropping the kit check picture failed: ") + failure);
        // The failure is logged in any case, but only a page that still exists gets its button
        // back for another try.
        if (self) {
            busy_ = false;
            updateAction();
        }
        co_return;
    }
    // busy_ stays set after a success, because the page is closing.
    if (self)
        finish(file);
}

void KitCheckCropPage::finish(std::optional<QString> file)
{
    if (finished_)
        return;
    // Set before closing: the closer may delete this page, after which no member may be touched,
    // and a further click on the way out ends at the test above.
    finished_ = true;
    closeCropPage(this, closer_, std::move(file));
}

void KitCheckCropPage::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    title_->setText(coloured(l10n.kitCheckCrop(), Qt::white));
    const QString hint = options_.hint ? (*options_.hint)(l10n) : l10n.kitCheckCropHint();
    hint_->setText(coloured(hint, kHintColor, 1.4));
    reset_->setText(l10n.reset());
    cancel_->setText(l10n.cancel());
    action_->setText(
        options_.actionLabel ? (*options_.actionLabel)(l10n) : l10n.kitCheckCheckAgain());
    back_->setToolTip(l10n.cancel());
    // The size hint depends on the text, so the layout is told to ask for it again.
    reset_->updateGeometry();
}

void KitCheckCropPage::updateAction()
{
    action_->setEnabled(!busy_);
}

void KitCheckCropPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPageBackground);
}

void KitCheckCropPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace mosalo
