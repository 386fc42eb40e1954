/*
 * Paints a tile as a square picture above a one-line title. paint() takes both rectangles from
 * layoutFor(), gets the scaled picture from coverPicture(), and draws an icon on a rounded square
 * when that comes back null. Scaled pictures live in the application-wide QPixmapCache, which may
 * drop them at its limit, so coverPicture() must be able to make each one again from the model's
 * picture.
 */
#include "widgets/tile_delegate.h"

#include "blocs/list_roles.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "widgets/icon.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>

namespace mosalo {

namespace {

// The picture of the tile (a QPixmap or a QImage) scaled to cover `size` and cropped to it, kept
// in the pixmap cache by picture and size so that scrolling back over a tile does not scale it
// again. Null when the tile has no picture.
QPixmap coverPicture(const QVariant &value, const QSize &size)
{
    const bool isPixmap = value.metaType() == QMetaType::fromType<QPixmap>();
    const bool isImage = value.metaType() == QMetaType::fromType<QImage>();
    if ((!isPixmap && !isImage) || size.isEmpty())
        return {};
    const QPixmap pixmap = isPixmap ? value.value<QPixmap>() : QPixmap();
    const QImage image = isImage ? value.value<QImage>() : QImage();
    if (pixmap.isNull() && image.isNull())
        return {};
    // cacheKey() changes when the picture is altered, so an old entry is not used for new content.
    // The letter keeps pixmaps and images apart, as a key of one kind could equal a key of the
    // other.
    const QString key = QStringLiteral("mosalo-tile:%1%2:%3x%4")
                            .arg(isPixmap ? QLatin1Char('p') : QLatin1Char('i'))
                            .arg(isPixmap ? pixmap.cacheKey() : image.cacheKey())
                            .arg(size.width())
                            .arg(size.height());
    QPixmap scaled;
    if (QPixmapCache::find(key, &scaled))
        return scaled;
    const QPixmap source = isPixmap ? pixmap : QPixmap::fromImage(image);
    // Expanding covers both sides and copy() cuts the surplus evenly: a 400 by 200 picture for a
    // 100 by 100 tile becomes 200 by 100 and is cut from x 50.
    const QPixmap covering
        = source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    scaled = covering.copy(QRect(
        QPoint((covering.width() - size.width()) / 2, (covering.height() - size.height()) / 2),
        size));
    QPixmapCache::insert(key, scaled);
    return scaled;
}

} // namespace

TileDelegate::TileDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// The picture is the largest square that fits within the padding and above the title. A tile too
// small for one gets side 0, for which coverPicture() returns null. At the size from sizeHint(),
// width and height allow the same side, kTileWidth - 2 * kPadding.
TileDelegate::Layout TileDelegate::layoutFor(const QRect &tile)
{
    const int side
        = std::max(0, std::min(tile.width(), tile.height() - kTitleHeight) - 2 * kPadding);
    Layout layout;
    layout.picture
        = QRect(tile.left() + (tile.width() - side) / 2, tile.top() + kPadding, side, side);
    // QRect::bottom() is the last row inside the picture, so the title starts one below it.
    layout.title = QRect(tile.left() + kPadding,
        layout.picture.bottom() + 1,
        tile.width() - 2 * kPadding,
        kTitleHeight);
    return layout;
}

void TileDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeData &roles = AppTheme::of(option.widget).rolesFor(option.widget);
    const Layout layout = layoutFor(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, roles.scheme.surfaceContainerHighest);

    QPainterPath frame;
    frame.addRoundedRect(QRectF(layout.picture), kPictureRadius, kPictureRadius);
    const QPixmap picture = coverPicture(index.data(ListRole::picture), layout.picture.size());
    if (picture.isNull()) {
        painter->fillPath(frame, roles.scheme.surfaceContainerHigh);
        // The icon takes a third of the side, 40 in a picture of 120, around the picture's centre.
        const int glyph = layout.picture.width() / 3;
        Icon::paint(*painter,
            QRectF(layout.picture.center().x() - glyph / 2.0,
                layout.picture.center().y() - glyph / 2.0,
                glyph,
                glyph),
            Icons::image,
            roles.scheme.onSurfaceVariant);
    } else {
        // The clip rounds the picture's corners. It must be off again before the title is drawn,
        // since the title lies outside the frame and would be cut away.
        painter->setClipPath(frame);
        painter->drawPixmap(layout.picture, picture);
        painter->setClipping(false);
    }

    const QString title = index.data(ListRole::title).toString();
    if (!title.isEmpty()) {
        const QFont font = roles.text.bodyMedium.font();
        painter->setFont(font);
        painter->setPen(roles.scheme.onSurface);
        painter->drawText(layout.title,
            Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(font).elidedText(title, Qt::ElideRight, layout.title.width()));
    }
    painter->restore();
}

QSize TileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The same for every tile: the view need not ask each one before showing the first.
    return QSize(kTileWidth, kTileWidth + kTitleHeight);
}

} // namespace mosalo
