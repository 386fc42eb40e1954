#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

class QImage;

namespace mosalo {

// The two renditions of an uploaded photo; both share one content type.
struct PhotoRenditions {
    QByteArray photo;
    QByteArray thumbnail;
    QString contentType;

    bool operator==(const PhotoRenditions &) const = default;
};

class PhotoEncodingException final : public std::runtime_error {
public:
    explicit PhotoEncodingException(const QString &message);
    [[nodiscard]] const QString &message() const { return message_; }
    // "PhotoEncodingException: " and the message.
    [[nodiscard]] QString toString() const;

private:
    QString message_;
};

// Turns a picture file into JPEG bytes of bounded size: upright by its orientation tag, without
// metadata, shrunk until its shorter side is the bound (never enlarged). Holds no state; every
// encode reads the source file again and runs on a worker thread.
class PhotoEncoder final {
public:
    // One encode: path, bound of the shorter side in pixels, JPEG quality. Empty bytes mean no
    // output. Runs on a worker thread, so it must not touch shared state unguarded.
    using Encode = std::function<QByteArray(const QString &path, int bound, int quality)>;

    struct Caps {
        qint64 photoBytes = 8 * 1024 * 1024;
        qint64 thumbnailBytes = 1024 * 1024;
    };

    static constexpr int kPhotoBound = 1536;
    static constexpr int kThumbnailBound = 400;
    static constexpr int kKitCheckBound = 512;
    static constexpr int kLegendScanLongSide = 2400;
    static constexpr int kLegendScanQuality = 85;

    PhotoEncoder() = default;
    explicit PhotoEncoder(Caps caps, Encode encode = encodeJpeg);

    // The full photo (shorter side 1536) and the thumbnail (shorter side 400), each re-encoded
    // at lower qualities until it fits its cap.
    QCoro::Task<PhotoRenditions> encodeRenditions(QString path) const;
    QCoro::Task<QByteArray> encodeForKitCheck(QString path) const;
    // Long side at most 2400 pixels, smaller pictures keep their size.
    QCoro::Task<QByteArray> encodeForLegendScan(QString path) const;

    // The encode of the program: QImageReader with orientation applied and a scaled size,
    // written as JPEG without metadata. PhotoEncodingException "Unreadable picture: …" when the
    // file cannot be decoded.
    [[nodiscard]] static QByteArray encodeJpeg(const QString &path, int bound, int quality);
    // The same for a picture in memory, shrunk until its longer side is at most `longSide`
    // (never enlarged); nothing is written to a file. PhotoEncodingException "Unreadable
    // picture: …" for a null picture. Touches no shared state, so a worker may run it.
    [[nodiscard]] static QByteArray encodeImageJpeg(
        const QImage &picture, int longSide, int quality);
    // The bound that makes the longer side of the picture at `path` at most `longSide`.
    [[nodiscard]] static int shortSideWithinLongSide(int longSide, const QString &path);
    // "image/jpeg", "image/webp", or empty when the bytes are neither.
    [[nodiscard]] static QString contentTypeOf(const QByteArray &bytes);

private:
    QCoro::Task<QByteArray> encodeOnce(QString path, int bound, int quality) const;
    QCoro::Task<QByteArray> encodeUnderCap(QString path, int bound, qint64 cap) const;

    Caps caps_;
    Encode encode_ = encodeJpeg;
};

} // namespace mosalo
