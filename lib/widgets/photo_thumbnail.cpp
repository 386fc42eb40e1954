/*
 * Paints one photo from a shared PhotoThumbnails cache and lays a caller-built view over the box
 * while the photo loads or after it has failed. Showing, resizing, a new address and the cache's
 * changed signal all lead to refresh(), which asks the cache and hands the status to
 * showOverlayFor(). No pixmap is kept here: each paint asks the cache again, with the same size,
 * ratio and fit. The cache is held by reference, so it must outlive the widget.
 */
#include "widgets/photo_thumbnail.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace mosalo {

namespace {
PhotoThumbnail::Shown shownFor(PhotoThumbnails::Status status)
{
    switch (status) {
    case PhotoThumbnails::Status::ready:
        return PhotoThumbnail::Shown::photo;
    case PhotoThumbnails::Status::failed:
        return PhotoThumbnail::Shown::error;
    case PhotoThumbnails::Status::loading:
        break;
    }
    return PhotoThumbnail::Shown::loading;
}

// Where a picture of `picture` logical size stands in `box` when it fills it by `fit`.
QRectF placed(const QRectF &box, QSizeF picture, PhotoThumbnails::Fit fit)
{
    // An empty picture would make the divisions below divide by zero.
    if (picture.isEmpty())
        return box;
    QSizeF drawn = box.size();
    const double across = box.width() / picture.width();
    const double down = box.height() / picture.height();
    // A 200 x 100 picture in a 64 x 64 box has across 0.32 and down 0.64: cover draws it 128 x 64,
    // 32 beyond each side, and contain draws it 64 x 32 with 16 free above and below. Fill keeps
    // the box size.
    if (fit == PhotoThumbnails::Fit::cover)
        drawn = picture * std::max(across, down);
    else if (fit == PhotoThumbnails::Fit::contain)
        drawn = picture * std::min(across, down);
    return { box.center().x() - drawn.width() / 2,
        box.center().y() - drawn.height() / 2,
        drawn.width(),
        drawn.height() };
}
} // namespace

PhotoThumbnail::PhotoThumbnail(
    PhotoThumbnails &photos, QString imageUrl, Options options, QWidget *parent)
    : QWidget(parent)
    , photos_(photos)
    , imageUrl_(std::move(imageUrl))
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("photoThumbnail"));
    if (options_.width)
        setFixedWidth(std::max(0, *options_.width));
    if (options_.height)
        setFixedHeight(std::max(0, *options_.height));
    connect(&photos_, &PhotoThumbnails::changed, this, [this](const QString &url) {
        if (url == imageUrl_)
            refresh();
    });
}

void PhotoThumbnail::setImageUrl(const QString &imageUrl)
{
    if (imageUrl == imageUrl_)
        return;
    imageUrl_ = imageUrl;
    // The views built for the old address go, even when the new one shows the same status.
    showOverlayFor(Shown::nothing);
    if (isVisible())
        refresh();
}

QSize PhotoThumbnail::sizeHint() const
{
    return { options_.width.value_or(0), options_.height.value_or(0) };
}

void PhotoThumbnail::refresh()
{
    refreshQueued_ = false;
    // The cache answers failed for an empty box, so asking now would put up the error view before
    // the layout has given the widget a size.
    if (size().isEmpty()) {
        showOverlayFor(Shown::nothing);
        return;
    }
    const PhotoThumbnails::Image image
        = photos_.thumbnail(imageUrl_, size(), devicePixelRatioF(), options_.fit);
    showOverlayFor(shownFor(image.status));
    update();
}

void PhotoThumbnail::showOverlayFor(Shown shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    // The QPointer turns null with the deletion, so overlay() answers none if no new view is built
    // below.
    delete overlay_.data();
    const ViewBuilder &builder = shown == Shown::loading ? options_.placeholder
        : shown == Shown::error                          ? options_.errorView
                                                         : ViewBuilder();
    if (!builder)
        return;
    overlay_ = builder(imageUrl_);
    if (!overlay_)
        return;
    overlay_->setParent(this);
    overlay_->setGeometry(rect());
    // A child added to a parent that is already visible stays hidden until it is shown.
    overlay_->show();
}

void PhotoThumbnail::paintEvent(QPaintEvent *)
{
    if (size().isEmpty())
        return;
    const PhotoThumbnails::Image image
        = photos_.thumbnail(imageUrl_, size(), devicePixelRatioF(), options_.fit);
    // The cache may have let the photo go since the last ask (it then loads it again): the
    // views over the box follow on the next turn, never from inside a paint.
    if (shownFor(image.status) != shown_ && !refreshQueued_) {
        // Further paints before the queued call runs add no second one; refresh() clears the flag.
        refreshQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    }
    if (image.pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    const QRectF drawn = placed(box, image.pixmap.deviceIndependentSize(), options_.fit);
    if (options_.cornerRadius > 0) {
        QPainterPath clip;
        // The clip follows the visible part of the photo, so contain rounds the photo's own
        // corners and not those of the empty box around it.
        clip.addRoundedRect(drawn.intersected(box), options_.cornerRadius, options_.cornerRadius);
        painter.setClipPath(clip);
    }
    // The target is in logical pixels, the source rectangle in the pixmap's own device pixels.
    painter.drawPixmap(drawn, image.pixmap, QRectF(QPointF(0, 0), image.pixmap.size()));
}

void PhotoThumbnail::resizeEvent(QResizeEvent *event)
{
    if (overlay_)
        overlay_->setGeometry(rect());
    // A hidden widget loads nothing on a resize; showEvent() asks for the size it has by then.
    if (isVisible())
        refresh();
    QWidget::resizeEvent(event);
}

void PhotoThumbnail::showEvent(QShowEvent *event)
{
    refresh();
    QWidget::showEvent(event);
}

} // namespace mosalo
