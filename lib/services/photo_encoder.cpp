/*
 * Turns pictures into JPEG bytes of bounded size with Qt's image reader and writer. The coroutines
 * take a file path, run the Encode function through runOffThread() and treat empty output as an
 * error. encodeRenditions() makes the photo, then the thumbnail, each through encodeUnderCap(),
 * which lowers the quality until the bytes fit; the kit check and the legend scan encode once,
 * without a cap. encodeImageJpeg() starts from a picture in memory instead.
 */
#include "services/photo_encoder.h"

#include "services/run_off_thread.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace mosalo {

namespace {
constexpr int kQuality = 82;
// Tried in this order after kQuality, so one rendition takes at most three encodes: 82, 60, 40.
constexpr int kFallbackQualities[] = { 60, 40 };

// For 4000 by 3000 and bound 1536 the factor is 0.512, which gives 2048 by 1536.
QSize scaledToShortSide(const QSize &size, int bound)
{
    const int shortSide = std::min(size.width(), size.height());
    if (shortSide <= bound)
        return size;
    const double factor = double(bound) / shortSide;
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
        std::max(1, int(std::lround(size.height() * factor))));
}

// The JPEG of the picture's pixels only: a view of them without the texts a reader found, so
// no metadata is written. Empty when the writer gives nothing.
QByteArray writeJpeg(const QImage &picture, int quality)
{
    // Shares the pixel memory, so picture must outlive it. Rows may be padded, hence the explicit
    // bytesPerLine().
    const QImage pixels(picture.constBits(),
        picture.width(),
        picture.height(),
        picture.bytesPerLine(),
        picture.format());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(pixels))
        return {};
    return bytes;
}
} // namespace

PhotoEncodingException::PhotoEncodingException(const QString &message)
    : std::runtime_error(QStringLiteral("PhotoEncodingException: %1").arg(message).toStdString())
    , message_(message)
{
}

QString PhotoEncodingException::toString() const
{
    return QString::fromStdString(what());
}

PhotoEncoder::PhotoEncoder(Caps caps, Encode encode)
    : caps_(caps)
    , encode_(std::move(encode))
{
}

QByteArray PhotoEncoder::encodeJpeg(const QString &path, int bound, int quality)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size before the orientation is applied; the shorter side is the same either way.
    const QSize stored = reader.size();
    // The size is also invalid when the format cannot tell it before decoding; such files are
    // refused too.
    if (!stored.isValid())
        throw PhotoEncodingException(
            QStringLiteral("Unreadable picture: %1").arg(reader.errorString()));
    // Must be set before read(), and for the stored orientation, because the reader rotates after
    // scaling.
    reader.setScaledSize(scaledToShortSide(stored, bound));
    const QImage decoded = reader.read();
    if (decoded.isNull())
        throw PhotoEncodingException(
            QStringLiteral("Unreadable picture: %1").arg(reader.errorString()));
    return writeJpeg(decoded, quality);
}

QByteArray PhotoEncoder::encodeImageJpeg(const QImage &picture, int longSide, int quality)
{
    if (picture.isNull())
        throw PhotoEncodingException(QStringLiteral("Unreadable picture: the picture is empty"));
    const int longest = std::max(picture.width(), picture.height());
    if (longest <= longSide)
        return writeJpeg(picture, quality);
    const double factor = double(longSide) / longest;
    // Rounding can reach zero on very narrow pictures: 10000 by 2 with longSide 2400 gives 0.48
    // for the height, raised to 1.
    const QSize size(std::max(1, int(std::lround(picture.width() * factor))),
        std::max(1, int(std::lround(picture.height() * factor))));
    return writeJpeg(
        picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), quality);
}

// Converts a long-side limit into the short-side bound that encodeJpeg() expects. For 4800 by 3600
// and longSide 2400 it returns 1800, which scales to 2400 by 1800. A picture that already fits
// gets its own shorter side, so it is not scaled.
int PhotoEncoder::shortSideWithinLongSide(int longSide, const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid())
        throw PhotoEncodingException(
            QStringLiteral("Unreadable picture: %1").arg(reader.errorString()));
    const int shortSide = std::min(size.width(), size.height());
    const int longest = std::max(size.width(), size.height());
    if (longSide >= longest)
        return shortSide;
    return std::max(1, int(std::lround(double(shortSide) * longSide / longest)));
}

QString PhotoEncoder::contentTypeOf(const QByteArray &bytes)
{
    if (bytes.size() >= 3 && bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    // "WEBP" follows "RIFF" and a four-byte length, so twelve bytes are needed.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return {};
}

QCoro::Task<QByteArray> PhotoEncoder::encodeOnce(QString path, int bound, int quality) const
{
    // Copies the function and its arguments, so the worker does not reach into this object.
    std::function<QByteArray()> work
        = [encode = encode_, path, bound, quality] { return encode(path, bound, quality); };
    QByteArray bytes = co_await runOffThread(std::move(work));
    if (bytes.isEmpty())
        throw PhotoEncodingException(QStringLiteral("No jpeg output"));
    co_return bytes;
}

// The cap is inclusive. The loop tests each result before paying for the next encode, so the last
// one, at quality 40, is tested only after the loop.
QCoro::Task<QByteArray> PhotoEncoder::encodeUnderCap(QString path, int bound, qint64 cap) const
{
    QByteArray bytes = co_await encodeOnce(path, bound, kQuality);
    // Every retry starts again from the source file: re-encoding JPEG bytes would add loss.
    for (const int quality : kFallbackQualities) {
        if (bytes.size() <= cap)
            co_return bytes;
        bytes = co_await encodeOnce(path, bound, quality);
    }
    if (bytes.size() > cap) {
        throw PhotoEncodingException(
            QStringLiteral("%1 bytes is over the %2 cap").arg(bytes.size()).arg(cap));
    }
    co_return bytes;
}

QCoro::Task<PhotoRenditions> PhotoEncoder::encodeRenditions(QString path) const
{
    QByteArray photo = co_await encodeUnderCap(path, kPhotoBound, caps_.photoBytes);
    QByteArray thumbnail = co_await encodeUnderCap(path, kThumbnailBound, caps_.thumbnailBytes);
    const QString type = contentTypeOf(photo);
    // PhotoRenditions has one content type for both, and an Encode passed to the constructor may
    // write another format than JPEG.
    if (type.isEmpty() || type != contentTypeOf(thumbnail))
        throw PhotoEncodingException(QStringLiteral("Unexpected output format"));
    co_return PhotoRenditions { std::move(photo), std::move(thumbnail), type };
}

QCoro::Task<QByteArray> PhotoEncoder::encodeForKitCheck(QString path) const
{
    co_return co_await encodeOnce(path, kKitCheckBound, kQuality);
}

QCoro::Task<QByteArray> PhotoEncoder::encodeForLegendScan(QString path) const
{
    // Finding the bound opens the file, so that step runs on a worker as well.
    std::function<int()> work
        = [path] { return shortSideWithinLongSide(kLegendScanLongSide, path); };
    const int bound = co_await runOffThread(std::move(work));
    co_return co_await encodeOnce(path, bound, kLegendScanQuality);
}

} // namespace mosalo
