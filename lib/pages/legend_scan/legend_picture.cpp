/*
 * Cuts the framed part out of a photo as an upright image and encodes it as JPEG, with the pixel
 * work run on a worker thread. The controller's frame is measured in the picture as turned, so
 * frame and rotation must change together: turn() rewrites both and setPicture() resets both.
 * cut() hands picture, frame and rotation to cutLegendPicture(), which runs cutLegendPictureNow()
 * on the worker, and turns a thrown exception into an empty result. The cutting flag refuses a
 * second cut or a turn until the running cut has ended.
 */
#include "pages/legend_scan/legend_picture.h"

#include "services/photo_encoder.h"
#include "services/run_off_thread.h"
#include "utils/logger.h"

#include <QPainter>
#include <QPointF>
#include <QPointer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace mosalo {

namespace {
int normalisedTurns(int quarterTurns)
{
    // The sign of % follows the left operand: -1 % 4 is -1, and adding 4 before the second % gives
    // 3, the same position as three clockwise turns.
    return ((quarterTurns % 4) + 4) % 4;
}
} // namespace

QSize turnedLegendSize(QSize picture, int quarterTurns)
{
    return normalisedTurns(quarterTurns) % 2 == 1 ? picture.transposed() : picture;
}

QImage cutLegendPictureNow(const QImage &picture, QRectF crop, int quarterTurns)
{
    const int turns = normalisedTurns(quarterTurns);
    const QSize turned = turnedLegendSize(picture.size(), turns);
    const QRectF bounds(QPointF(0, 0), QSizeF(turned));
    const QRectF r = crop.normalized().intersected(bounds);
    // The comparisons are negated so that a NaN side, for which >= is false, is refused too.
    if (picture.isNull() || !(r.width() >= 1.0) || !(r.height() >= 1.0))
        throw std::invalid_argument("Invalid argument (crop): Outside the picture");

    // A 4800 x 3000 crop gets factor 0.5 and becomes 2400 x 1500; a 1000 x 500 crop would get 2.4
    // and is held at 1. The lower bound of 1 below keeps a very thin crop from rounding to an
    // empty image: 9600 x 1 gives a height of 0.25.
    const double factor
        = std::min(1.0, double(kLegendPictureLongSide) / std::max(r.width(), r.height()));
    // std::lround rounds halves away from zero.
    const QSize output(std::max(1, int(std::lround(r.width() * factor))),
        std::max(1, int(std::lround(r.height() * factor))));

    QImage result(output, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and this format has no alpha, so transparent parts
    // of the picture come out white.
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter applies these transforms to the picture in reverse order of the calls: centre it
    // on the origin, rotate, move the turned box to start at (0, 0), shift by the crop's corner,
    // then scale. Each axis has its own scale, so the crop fills the output exactly after
    // rounding.
    painter.scale(output.width() / r.width(), output.height() / r.height());
    painter.translate(-r.left(), -r.top());
    painter.translate(turned.width() / 2.0, turned.height() / 2.0);
    painter.rotate(turns * 90.0);
    painter.translate(-picture.width() / 2.0, -picture.height() / 2.0);
    painter.drawImage(QPointF(0, 0), picture);
    painter.end();
    return result;
}

QCoro::Task<QImage> cutLegendPicture(QImage picture, QRectF crop, int quarterTurns)
{
    // The closure owns its picture, so the worker needs nothing from the caller.
    std::function<QImage()> work = [picture = std::move(picture), crop, quarterTurns] {
        return cutLegendPictureNow(picture, crop, quarterTurns);
    };
    co_return co_await runOffThread(std::move(work));
}

QCoro::Task<QByteArray> encodeLegendPicture(QImage picture)
{
    // In memory: the picture never passes through a file, so no file name can be guessed or
    // taken over, and nothing is left behind.
    std::function<QByteArray()> work = [picture = std::move(picture)] {
        return PhotoEncoder::encodeImageJpeg(
            picture, PhotoEncoder::kLegendScanLongSide, PhotoEncoder::kLegendScanQuality);
    };
    QByteArray bytes = co_await runOffThread(std::move(work));
    if (bytes.isEmpty())
        throw PhotoEncodingException(QStringLiteral("No jpeg output"));
    co_return bytes;
}

LegendCropController::LegendCropController(QObject *parent)
    : QObject(parent)
{
}

LegendCropController::~LegendCropController() = default;

void LegendCropController::setPicture(const QImage &picture)
{
    picture_ = picture;
    rotation_ = 0;
    crop_ = QRectF(QPointF(0, 0), QSizeF(picture.size()));
    if (!disposed_)
        Q_EMIT editorChanged();
}

QSize LegendCropController::turnedSize() const
{
    return turnedLegendSize(picture_.size(), rotation_ / 90);
}

void LegendCropController::setCrop(const QRectF &crop)
{
    // A view that writes the same frame back on editorChanged stops here instead of looping.
    if (crop == crop_)
        return;
    crop_ = crop;
    if (!disposed_)
        Q_EMIT editorChanged();
}

void LegendCropController::turn()
{
    if (cutting_ || picture_.isNull())
        return;
    // The frame turns with the picture: a point (x, y) of the picture as it stood, H high, lies
    // at (H − y, x) after a clockwise quarter turn.
    const double height = turnedSize().height();
    // With H = 300, a frame from (10, 20) to (110, 70) becomes (230, 10) to (280, 110): 100 x 50
    // turns into 50 x 100. The height has to be read before the rotation changes.
    crop_ = QRectF(QPointF(height - crop_.bottom(), crop_.left()),
        QPointF(height - crop_.top(), crop_.right()));
    rotation_ += 90;
    if (!disposed_)
        Q_EMIT editorChanged();
}

QCoro::Task<std::optional<QImage>> LegendCropController::cut()
{
    if (picture_.isNull() || !(crop_.width() > 0) || !(crop_.height() > 0) || cutting_)
        co_return std::nullopt;
    // Set before the first suspension, so a second call made while the worker runs is turned away.
    setCutting(true);
    // The controller may be destroyed while the cut is awaited; after that point members are
    // touched only if this pointer is still set.
    QPointer<LegendCropController> self(this);
    std::optional<QImage> result;
    try {
        const int quarterTurns = int(std::lround(rotation_ / 90.0));
        result = co_await cutLegendPicture(picture_, crop_, quarterTurns);
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Cropping the legend photo failed: ")
            + QString::fromUtf8(error.what()));
    }
    // Reached after a failure as well, so a failed cut does not leave the controller locked.
    if (self)
        setCutting(false);
    co_return result;
}

void LegendCropController::setCutting(bool cutting)
{
    if (cutting_ == cutting)
        return;
    cutting_ = cutting;
    if (!disposed_)
        Q_EMIT cuttingChanged();
}

void LegendCropController::dispose()
{
    // Only the signals stop: a cut still running finishes and clears its flag silently.
    disposed_ = true;
}

} // namespace mosalo
