#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>

#include <functional>
#include <optional>

namespace mosalo {

class PhotoEncoder;

// The longest side of a legend picture, in pixels.
inline constexpr int kLegendPictureLongSide = 2400;

// The size of `picture` after `quarterTurns` clockwise quarter turns.
[[nodiscard]] QSize turnedLegendSize(QSize picture, int quarterTurns);

// The part `crop` (in pixels of the picture turned by `quarterTurns` clockwise quarter turns) of
// `picture`, turned, scaled down to a long side of at most 2400 pixels (never up). Throws
// std::invalid_argument "Invalid argument (crop): Outside the picture" when the crop, within the
// turned picture, is less than a pixel wide or high. Touches no QObject: a worker may run it.
[[nodiscard]] QImage cutLegendPictureNow(const QImage &picture, QRectF crop, int quarterTurns);
// The same on a worker thread.
[[nodiscard]] QCoro::Task<QImage> cutLegendPicture(QImage picture, QRectF crop, int quarterTurns);

// Turns a cropped legend picture into the JPEG sent to the legend-reading service.
using LegendPictureEncoder = std::function<QCoro::Task<QByteArray>(QImage picture)>;

// The JPEG of `picture` for the legend-reading service (long side at most 2400 pixels, quality
// 85), encoded in memory on a worker thread: no file is written. Throws PhotoEncodingException
// for a picture that cannot be encoded (a null picture: "Unreadable picture: …"; no output: "No
// jpeg output").
[[nodiscard]] QCoro::Task<QByteArray> encodeLegendPicture(QImage picture);

// The crop step's editor state and its cut: the decoded photo, the crop frame in pixels of the
// turned photo and the rotation in degrees (quarter turns clockwise, accumulating). The crop
// views draw and drag the frame through setCrop() and turn through turn(); the read button
// calls cut().
class LegendCropController final : public QObject {
    Q_OBJECT
public:
    explicit LegendCropController(QObject *parent = nullptr);
    ~LegendCropController() override;

    // A newly decoded photo: the frame is the whole picture, no rotation.
    void setPicture(const QImage &picture);
    [[nodiscard]] const QImage &picture() const { return picture_; }
    [[nodiscard]] bool hasPicture() const { return !picture_.isNull(); }
    // The photo's size as turned.
    [[nodiscard]] QSize turnedSize() const;
    // In pixels of the turned photo.
    [[nodiscard]] QRectF crop() const { return crop_; }
    void setCrop(const QRectF &crop);
    [[nodiscard]] int rotation() const { return rotation_; }
    [[nodiscard]] bool isCutting() const { return cutting_; }

    // Turns the photo and its frame a quarter turn clockwise; nothing while cutting.
    void turn();
    // The framed part, turned and at most 2400 pixels long; none without a photo, with a frame
    // not positive both ways, while another cut runs, or when the cut fails (logged).
    QCoro::Task<std::optional<QImage>> cut();
    // No more notifications after this.
    void dispose();

Q_SIGNALS:
    // Cutting began or ended.
    void cuttingChanged();
    // The photo, the frame or the rotation changed.
    void editorChanged();

private:
    void setCutting(bool cutting);

    QImage picture_;
    QRectF crop_;
    int rotation_ = 0;
    bool cutting_ = false;
    bool disposed_ = false;
};

} // namespace mosalo
