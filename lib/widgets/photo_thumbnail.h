#pragma once

#include "widgets/photo_thumbnails.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace mosalo {

// Makes a view for an address (a thumbnail's placeholder or error view); the thumbnail takes
// ownership and lays it over its whole box.
using PhotoThumbnailViewBuilder = std::function<QWidget *(const QString &imageUrl)>;

// How a PhotoThumbnail shows its photo.
struct PhotoThumbnailOptions {
    // The box's width and height in logical pixels; none lets the parent decide.
    std::optional<int> width;
    std::optional<int> height;
    PhotoThumbnails::Fit fit = PhotoThumbnails::Fit::cover;
    // The corners the photo is clipped to.
    qreal cornerRadius = 0;
    // Shown while the photo loads; none shows nothing.
    PhotoThumbnailViewBuilder placeholder;
    // Shown when neither the thumbnail nor the full photo can be loaded; none shows nothing.
    PhotoThumbnailViewBuilder errorView;
};

// One photo shown small (a kit's cover, a progress photo) through the program's decoded-photo
// cache: the thumbnail rendition of the address first, the full photo in the same box when the
// thumbnail cannot be loaded, and the caller's error view only when both fail. It repaints only
// when its own address has loaded or failed.
//
//   PhotoThumbnail::Options options;
//   options.width = 64;
//   options.height = 64;
//   options.cornerRadius = 8;
//   options.errorView = [](const QString &) { return new QLabel("?"); };
//   auto *cover = new PhotoThumbnail(photos, kit->imageUrl, options, parent);
class PhotoThumbnail final : public QWidget {
    Q_OBJECT
public:
    using Fit = PhotoThumbnails::Fit;
    using ViewBuilder = PhotoThumbnailViewBuilder;
    using Options = PhotoThumbnailOptions;

    // What the box shows now.
    enum class Shown { nothing, loading, photo, error };

    PhotoThumbnail(
        PhotoThumbnails &photos, QString imageUrl, Options options = {}, QWidget *parent = nullptr);

    [[nodiscard]] const QString &imageUrl() const { return imageUrl_; }
    // Shows another address (nothing changes when it is the same one).
    void setImageUrl(const QString &imageUrl);
    [[nodiscard]] Shown shown() const { return shown_; }
    // The caller's placeholder or error view while it is shown, else none.
    [[nodiscard]] QWidget *overlay() const { return overlay_; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Asks the cache for the box's photo and puts up the view that goes with its status.
    void refresh();
    void showOverlayFor(Shown shown);

    PhotoThumbnails &photos_;
    QString imageUrl_;
    Options options_;
    Shown shown_ = Shown::nothing;
    QPointer<QWidget> overlay_;
    bool refreshQueued_ = false;
};

} // namespace mosalo
