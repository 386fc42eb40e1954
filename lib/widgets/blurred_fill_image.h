#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace mosalo {

class PhotoThumbnails;

// A photo of any proportions filling a wide box (the cover header of a kit): the whole photo,
// sharp and centred, over a blurred (sigma 20), darkened (black at 30 %) copy of itself that
// covers the box. While the photo loads the box shows its background colour and a progress
// ring; when it cannot be loaded, the background colour and a white error icon.
//
// The full photo comes through the loader of the program's photo cache (PhotoThumbnails); the
// finished picture is worked out off the UI thread once per address and box and kept, so that
// repaints and other headers of the same photo and size reuse it.
class BlurredFillImage final : public QWidget {
    Q_OBJECT
public:
    enum class Shown { loading, photo, error };

    BlurredFillImage(PhotoThumbnails &photos,
        QString imageUrl,
        QColor backgroundColor,
        QWidget *parent = nullptr);
    ~BlurredFillImage() override;

    [[nodiscard]] const QString &imageUrl() const { return imageUrl_; }
    void setImageUrl(const QString &imageUrl);
    [[nodiscard]] Shown shown() const { return shown_; }

    // The picture for a box of `pixels` device pixels: the photo covering the box, blurred with
    // `sigma` pixels and darkened, under the photo contained in the box; `background` fills what
    // a transparent photo leaves. A null image when the file is not a picture this build reads.
    // Runs on any thread.
    [[nodiscard]] static QImage compose(
        const QString &file, QSize pixels, qreal sigma, const QColor &background);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Shows the picture of the current address and box, rendering it when it is not kept.
    void request();
    QCoro::Task<> render(QString url, QSize pixels);
    void setShown(Shown shown);

    PhotoThumbnails &photos_;
    QString imageUrl_;
    QColor backgroundColor_;
    Shown shown_ = Shown::loading;
    // The picture of the address and box last rendered; drawn scaled while another box renders.
    QPixmap picture_;
    QString pictureUrl_;
    // The address whose photo could not be loaded, so that a resize does not fetch it again.
    QString failedUrl_;
    bool rendering_ = false;
    QVariantAnimation *spinner_ = nullptr;
};

} // namespace mosalo
