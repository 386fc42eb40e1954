/*
 * Shows a kit's photos in a scrolling grid and takes new ones from a file chooser, a drop or the
 * clipboard. State flows one way: model_ reports a change, render hands it to the strip and the
 * grid, and the grid reports clicks through onAdd and onOpen. All three ways of adding end in
 * addFiles, which admits one run at a time through addingFiles_ and calls render whenever it
 * changes that flag. The grid keeps tile rectangles in content coordinates and shifts them by the
 * scroll value to paint and hit-test. Code that waits holds a QPointer, since the pane may be gone
 * when it resumes.
 */
#include "desktop/projects/panes/desktop_photos_pane.h"

#include "l10n/date_labels.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/projects/progress_photos/ask_image_title.h"
#include "pages/projects/progress_photos/gallery_photo_view_wrapper.h"
#include "pages/projects/progress_photos/progress_photos_bloc.h"
#include "services/analytics_manager.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"
#include "widgets/image_drop_target.h"
#include "widgets/photo_thumbnails.h"
#include "widgets/snack_bar.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace mosalo {

namespace {

constexpr int kTileMinWidth = 232;
constexpr int kMinColumns = 2;
constexpr int kMaxColumns = 8;
constexpr int kSideInset = 16;
constexpr int kTopInset = 16;
constexpr int kBottomInset = 16;
constexpr int kGap = 12;
constexpr int kEmptyTextGap = 12;
constexpr int kStripHeight = 2;
constexpr int kDropBorder = 2;
constexpr qreal kTileRadius = 10;
constexpr int kCaptionPaddingX = 10;
constexpr int kCaptionPaddingY = 8;
constexpr int kCaptionGap = 8;
constexpr int kAddIconSize = 28;
constexpr int kAddIconGap = 6;
constexpr int kScrollStep = 24;
constexpr int kIndeterminateCycleMs = 1400;
constexpr double kIndeterminateSegment = 0.3;
constexpr double kHoverTint = 0.05;
constexpr double kDisabledOpacity = 0.38;

// For roles a colour scheme may leave unset: an invalid colour is replaced by the second role.
QColor orFallback(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

// Pasted pictures are temporary files of the program: one that is not uploaded is deleted
// here, since nobody else will.
void discardPasted(const QStringList &files)
{
    // Callers pass their whole list whatever its source; the test keeps files that were picked or
    // dropped, which belong to the person.
    for (const QString &file : files) {
        if (isPastedImageFile(file))
            QFile::remove(file);
    }
}

} // namespace

namespace photos_pane {

// The 2-pixel line above the grid: while an upload runs, its progress in the primary colour
// on a transparent track (a sweeping segment while the upload has not reported any).
class UploadStrip final : public QWidget {
public:
    explicit UploadStrip(QWidget *parent)
        : QWidget(parent)
        , sweep_(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("photosUploadStrip"));
        setFixedHeight(kStripHeight);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        sweep_->setStartValue(0.0);
        sweep_->setEndValue(1.0);
        sweep_->setDuration(kIndeterminateCycleMs);
        // The sweep repeats without end, so setUpload has to stop it when the upload ends or
        // reports progress.
        sweep_->setLoopCount(-1);
        connect(sweep_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    void setUpload(bool uploading, std::optional<double> progress)
    {
        // The model may report other changes with the same upload values; those neither touch the
        // animation nor repaint.
        if (uploading == uploading_ && progress == progress_)
            return;
        uploading_ = uploading;
        progress_ = progress;
        const bool sweeping = uploading_ && !progress_;
        if (sweeping && sweep_->state() != QAbstractAnimation::Running)
            sweep_->start();
        else if (!sweeping)
            sweep_->stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!uploading_)
            return;
        QPainter painter(this);
        const QColor bar = rolesOf(this).scheme.primary;
        const double w = width();
        if (progress_) {
            painter.fillRect(QRectF(0, 0, w * std::clamp(*progress_, 0.0, 1.0), height()), bar);
            return;
        }
        const double phase = sweep_->currentValue().toDouble();
        // Moves the segment from just outside the left edge to just outside the right one. In a
        // strip 1000 px wide it starts at -300 for phase 0, at 350 for phase 0.5 and at 1000 for
        // phase 1, so the loop restarts out of sight.
        const double left = (phase * (1 + kIndeterminateSegment) - kIndeterminateSegment) * w;
        painter.fillRect(
            QRectF(left, 0, w * kIndeterminateSegment, height()).intersected(QRectF(rect())), bar);
    }

private:
    QVariantAnimation *sweep_ = nullptr;
    bool uploading_ = false;
    std::optional<double> progress_;
};

// The pane's content inside the drop border: transparent, or the primary colour while files
// are dragged over the pane.
class PhotosFrame final : public QWidget {
public:
    explicit PhotosFrame(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("photosFrame"));
    }

    void setDragging(bool dragging)
    {
        dragging_ = dragging;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!dragging_)
            return;
        QPainter painter(this);
        painter.setPen(QPen(rolesOf(this).scheme.primary, kDropBorder));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its line, so an inset of half its width keeps the whole border
        // inside the widget.
        const qreal half = kDropBorder / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }

private:
    bool dragging_ = false;
};

// One tile of the grid, placed in content coordinates (the top of the scrolled content is 0).
struct Tile {
    QRect rect;
    // The photo's index in the kit's list; none for the "Add photo" tile.
    std::optional<int> photo;
    QString imageUrl;
    QRect picture;
    QRect title;
    QRect date;
    QString titleText; // cut to its room
    QString dateText;
};

// The fonts the grid paints with, taken from the roles when they change.
struct GridFonts {
    QFont title;
    QFont date;
    QFont add;
};

// The "Add photo" tile and the photo tiles, laid out for the width and painted from the
// decoded-photo cache; only the tiles in sight are painted and a loaded photo repaints only its
// own tiles. The empty text of a kit without photos is painted below the tiles.
class PhotosGrid final : public QAbstractScrollArea {
public:
    // The cache is held by reference and has to outlive the grid.
    PhotosGrid(PhotoThumbnails &photos, QWidget *parent)
        : QAbstractScrollArea(parent)
        , photos_(photos)
    {
        setObjectName(QStringLiteral("photosGrid"));
        viewport()->setObjectName(QStringLiteral("photosGridViewport"));
        setFrameShape(QFrame::NoFrame);
        // A press in the grid then passes the focus on to the pane, which is where Ctrl+V is
        // handled.
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        verticalScrollBar()->setSingleStep(kScrollStep);
        // The cache reports a photo by its address once it changes; with the grid as context the
        // connection ends with it.
        connect(&photos_, &PhotoThumbnails::changed, this, [this](const QString &url) {
            repaintPhoto(url);
        });
        takeFonts();
    }

    std::function<void()> onAdd;
    std::function<void(int photo)> onOpen;

    void setPhotos(const QList<ProgressImageRecord> &photos)
    {
        // render runs on each state change, upload progress included; an unchanged list must not
        // cost a new layout or drop the hover.
        if (photos == records_)
            return;
        records_ = photos;
        relayout();
    }

    void setAddEnabled(bool enabled)
    {
        if (enabled == addEnabled_)
            return;
        addEnabled_ = enabled;
        updateCursor();
        // The "Add photo" tile comes first in every layout that has tiles; a view too narrow for
        // its insets has none.
        if (!tiles_.isEmpty())
            viewport()->update(shown(tiles_.first().rect));
    }

    void setTexts(const QString &addLabel, const QString &emptyText)
    {
        addLabel_ = addLabel;
        emptyText_ = emptyText;
        relayout();
    }

    // Tile 0 is "Add photo" and the photos follow from 1. The result is in viewport coordinates,
    // so it moves with scrolling and may lie outside the view.
    [[nodiscard]] QRect tileRect(int tile) const
    {
        return tile >= 0 && tile < tiles_.size() ? shown(tiles_.at(tile).rect) : QRect();
    }
    [[nodiscard]] QRect emptyTextRect() const { return shown(emptyRect_); }

protected:
    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event)) {
            // The fonts come first: relayout measures the caption height and cuts the titles with
            // them.
            takeFonts();
            relayout();
        }
        QAbstractScrollArea::changeEvent(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // relayout may switch the scroll bar, which resizes the viewport and brings this event
        // again. The second pass reaches the same decision, so it ends there.
        relayout();
    }

    void scrollContentsBy(int, int dy) override
    {
        // Shifts the pixels already painted, which leaves only the uncovered strip to paint.
        viewport()->scroll(0, dy);
        // The content moves under a resting pointer and no mouse event follows, so the tile under
        // it is looked up here.
        hover(viewport()->mapFromGlobal(QCursor::pos()));
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const ThemeData &theme = rolesOf(this);
        const QRect exposed = event->rect();
        for (int i = 0; i < tiles_.size(); ++i) {
            const QRect rect = shown(tiles_.at(i).rect);
            // Tiles above the exposed part are skipped one by one: in the first row "Add photo" is
            // shorter than its neighbours, which may still reach into it.
            if (rect.bottom() < exposed.top())
                continue;
            // Tiles are stored row by row with growing tops, so nothing after this one can be
            // exposed.
            if (rect.top() > exposed.bottom())
                break;
            if (tiles_.at(i).photo)
                paintPhotoTile(painter, tiles_.at(i), i == hovered_, theme);
            else
                paintAddTile(painter, tiles_.at(i), i == hovered_, theme);
        }
        if (!emptyRect_.isEmpty() && shown(emptyRect_).intersects(exposed)) {
            painter.setFont(fonts_.date);
            painter.setPen(orFallback(theme.scheme.onSurfaceVariant, theme.scheme.onSurface));
            painter.drawText(shown(emptyRect_), Qt::AlignLeft | Qt::TextWordWrap, emptyText_);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Any new press forgets the last one, so pressing a second button while the left is down
        // cancels the click.
        pressed_.reset();
        event->accept();
        const QPoint at = event->position().toPoint();
        const int tile = event->button() == Qt::LeftButton ? tileAt(at) : -1;
        if (tile < 0)
            return;
        // The tile is remembered by what it shows: the tiles may be laid out again before the
        // button comes up (a new list of photos, a new width), and the click still counts.
        const Tile &pressed = tiles_.at(tile);
        pressed_ = Press { pressed.photo ? std::optional(pressed.imageUrl) : std::nullopt, at };
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Taken out and cleared at once, so one press gives at most one click.
        const std::optional<Press> pressed = std::exchange(pressed_, std::nullopt);
        if (event->button() != Qt::LeftButton || !pressed)
            return;
        // A release that moved away from the press is no click.
        const QPoint moved = event->position().toPoint() - pressed->at;
        // The distance is the sum of both directions: with a limit of 10 px, 6 across and 5 down
        // make 11 and are no click.
        if (moved.manhattanLength() > QApplication::startDragDistance())
            return;
        std::optional<int> photo;
        if (pressed->imageUrl) {
            // Looks for the photo in the current list, since its index may have changed since the
            // press.
            for (int i = 0; i < records_.size() && !photo; ++i) {
                if (records_.at(i).imageUrl == *pressed->imageUrl)
                    photo = i;
            }
            if (!photo)
                return; // the photo went meanwhile
        } else if (!addEnabled_) {
            return;
        }
        event->accept();
        // The picker and the gallery may run event loops of their own: they start once this
        // event is done, so that nothing returns into a view they replaced.
        QMetaObject::invokeMethod(
            this,
            [this, photo] {
                // An upload may have begun between the release and this call, so the add tile is
                // tested again. If the grid is destroyed first, the call is dropped with it.
                if (!photo && onAdd && addEnabled_)
                    onAdd();
                else if (photo && onOpen)
                    onOpen(*photo);
            },
            Qt::QueuedConnection);
    }

    void mouseMoveEvent(QMouseEvent *event) override { hover(event->position().toPoint()); }

    bool viewportEvent(QEvent *event) override
    {
        // A point outside the viewport matches no tile, which clears the hover.
        if (event->type() == QEvent::Leave)
            hover(QPoint(-1, -1));
        return QAbstractScrollArea::viewportEvent(event);
    }

private:
    // The result of one trial layout. layoutFor changes no member, so relayout can try a width and
    // throw the result away.
    struct Layout {
        QList<Tile> tiles;
        QRect emptyText;
        int height = 0;
    };

    // Content coordinates to the viewport's.
    [[nodiscard]] QRect shown(const QRect &rect) const
    {
        // Scrolled by 100, a tile at 16 is shown at -84.
        return rect.isNull() ? QRect() : rect.translated(0, -verticalScrollBar()->value());
    }

    void takeFonts()
    {
        const ThemeData &theme = rolesOf(this);
        fonts_.title = theme.text.bodySmall.withWeight(QFont::Medium).font();
        fonts_.date = theme.text.labelSmall.font();
        fonts_.add = theme.text.bodySmall.withWeight(QFont::Medium).font();
    }

    [[nodiscard]] int captionHeight() const
    {
        // Title and date share one line, so the taller of the two fonts sets its height.
        return kCaptionPaddingY * 2
            + std::max(QFontMetrics(fonts_.title).height(), QFontMetrics(fonts_.date).height());
    }

    [[nodiscard]] Layout layoutFor(int width) const
    {
        Layout layout;
        const int inner = width - 2 * kSideInset;
        // No room between the insets: the layout stays empty with height 0, and code that uses
        // tiles_ has to allow for that.
        if (inner <= 0)
            return layout;
        const int columns = DesktopPhotosPane::columnsFor(inner);
        // For a view 800 px wide, 768 remain inside the insets; that gives 4 columns of (768 - 36)
        // / 4 = 183 px and pictures 137 px high.
        const double tileWidth = double(inner - (columns - 1) * kGap) / columns;
        const int pictureHeight = int(std::round(tileWidth * 3 / 4));
        const int caption = captionHeight();
        const QFontMetrics titleMetrics(fonts_.title);
        const QFontMetrics dateMetrics(fonts_.date);
        const qsizetype count = records_.size() + 1;
        int rowTop = kTopInset;
        int rowHeight = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const int column = int(i % columns);
            if (column == 0 && i > 0) {
                // The row's height is only known once all its tiles are placed, so the next row
                // starts from the tallest of them.
                rowTop += rowHeight + kGap;
                rowHeight = 0;
            }
            // Both edges are rounded from the exact position rather than adding up rounded widths.
            // With 770 px and 4 columns the exact width is 183.5: the first tile spans 0 to 184,
            // the second 196 to 379, and the last still ends at 770.
            const int left = kSideInset + int(std::round(column * (tileWidth + kGap)));
            const int right = kSideInset + int(std::round(column * (tileWidth + kGap) + tileWidth));
            Tile tile;
            if (i == 0) {
                tile.rect = QRect(left, rowTop, right - left, pictureHeight);
            } else {
                // Newest first: the photo added last is the first tile after "Add photo".
                const int photo = int(records_.size() - i);
                const ProgressImageRecord &record = records_.at(photo);
                // With 5 records, tile 1 shows photo 4 and tile 5 shows photo 0. The index kept is
                // that of the kit's list, not of the tile.
                tile.photo = photo;
                tile.imageUrl = record.imageUrl;
                tile.rect = QRect(left, rowTop, right - left, pictureHeight + caption);
                tile.picture = QRect(left, rowTop, right - left, pictureHeight);
                const QRect captionRow(left + kCaptionPaddingX,
                    rowTop + pictureHeight,
                    tile.rect.width() - 2 * kCaptionPaddingX,
                    caption);
                // A missing or invalid date leaves the text empty, and the title then gets the
                // whole row.
                if (record.dateUploaded && record.dateUploaded->isValid())
                    tile.dateText = longDateLabel(
                        DesktopProjectsTexts::of(this), record.dateUploaded->toDateTime().date());
                const int dateWidth
                    = tile.dateText.isEmpty() ? 0 : dateMetrics.horizontalAdvance(tile.dateText);
                tile.date = QRect(
                    captionRow.right() + 1 - dateWidth, captionRow.top(), dateWidth, caption);
                // The date keeps its full width and the title gets what is left: in a row of 163
                // px a date of 70 leaves 163 - 70 - 8 = 85. A date wider than the row leaves 0,
                // not a negative width.
                const int titleWidth = std::max(
                    0, captionRow.width() - dateWidth - (dateWidth > 0 ? kCaptionGap : 0));
                tile.title = QRect(captionRow.left(), captionRow.top(), titleWidth, caption);
                // Cut here once instead of at each paint, so a new font or width needs a new
                // layout, not just a repaint.
                tile.titleText = titleMetrics.elidedText(record.title, Qt::ElideRight, titleWidth);
            }
            rowHeight = std::max(rowHeight, tile.rect.height());
            layout.tiles << tile;
        }
        layout.height = rowTop + rowHeight;
        if (records_.isEmpty()) {
            // The great height only gives the text room to wrap; what is kept is the height it
            // measures.
            const QRect room(kSideInset, layout.height + kEmptyTextGap, inner, 10000);
            const QRect text
                = QFontMetrics(fonts_.date)
                      .boundingRect(room, Qt::AlignLeft | Qt::TextWordWrap, emptyText_);
            layout.emptyText = QRect(room.topLeft(), QSize(inner, text.height()));
            layout.height = layout.emptyText.bottom() + 1;
        }
        layout.height += kBottomInset;
        return layout;
    }

    // The scroll bar is needed when the content at the full width is taller than the view; the
    // decision never depends on whether the bar is shown now, so showing it cannot undo it.
    void relayout()
    {
        // Not maximumViewportSize(), which leaves out a bar that is on now.
        const QSize room = contentsRect().size();
        Layout layout = layoutFor(room.width());
        const bool scrolls = layout.height > room.height();
        // The bar takes part of the width, so the tiles are laid out again beside it. Narrower
        // tiles are also lower and may now fit the height; the bar stays on all the same.
        if (scrolls)
            layout = layoutFor(room.width() - verticalScrollBar()->sizeHint().width());
        // Stored before the bar is touched: changing its policy or range can resize or scroll the
        // view, and those handlers read tiles_.
        tiles_ = std::move(layout.tiles);
        emptyRect_ = layout.emptyText;
        contentHeight_ = layout.height;
        setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        verticalScrollBar()->setPageStep(room.height());
        // Content that fits gives the range 0 to 0. After the content shrinks, the bar itself
        // pulls its value back into the new range.
        verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - room.height()));
        // The index belonged to the old tiles. The next move or scroll finds the tile under the
        // pointer again.
        hovered_ = -1;
        updateCursor();
        viewport()->update();
    }

    [[nodiscard]] int tileAt(QPoint point) const
    {
        for (int i = 0; i < tiles_.size(); ++i) {
            if (shown(tiles_.at(i).rect).contains(point))
                return i;
        }
        return -1;
    }

    [[nodiscard]] bool isClickable(int tile) const
    {
        // Photos can be opened during an upload; only the add tile depends on addEnabled_.
        return tile >= 0 && tile < tiles_.size() && (tiles_.at(tile).photo || addEnabled_);
    }

    void hover(QPoint point)
    {
        // After a scroll the point comes from the global cursor position and may be anywhere on
        // the screen, even where a tile lies outside the visible part.
        const int next = viewport()->rect().contains(point) ? tileAt(point) : -1;
        if (next == hovered_)
            return;
        if (hovered_ >= 0 && hovered_ < tiles_.size())
            viewport()->update(shown(tiles_.at(hovered_).rect));
        hovered_ = next;
        if (hovered_ >= 0)
            viewport()->update(shown(tiles_.at(hovered_).rect));
        updateCursor();
    }

    void updateCursor()
    {
        if (isClickable(hovered_))
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
    }

    void repaintPhoto(const QString &url)
    {
        // Goes through all tiles, since several may show the same address. The captions do not
        // depend on the photo and are left alone.
        for (const Tile &tile : tiles_) {
            if (tile.photo && tile.imageUrl == url)
                viewport()->update(shown(tile.picture));
        }
    }

    void paintAddTile(QPainter &painter, const Tile &tile, bool hovered, const ThemeData &theme)
    {
        const ColorScheme &s = theme.scheme;
        const QRectF box = QRectF(shown(tile.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.save();
        if (!addEnabled_)
            painter.setOpacity(kDisabledOpacity);
        if (hovered && addEnabled_) {
            QColor tint = s.primary;
            tint.setAlphaF(kHoverTint);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(box, kTileRadius, kTileRadius);
        }
        painter.setPen(QPen(orFallback(s.outlineVariant, s.outline), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, kTileRadius, kTileRadius);
        const QFontMetrics metrics(fonts_.add);
        // Icon and label are centred as one block: with a font 16 px high it is 28 + 6 + 16 = 50
        // px, so the icon starts 25 px above the centre.
        const int block = kAddIconSize + kAddIconGap + metrics.height();
        const QPointF centre = box.center();
        const double top = centre.y() - block / 2.0;
        Icon::paint(painter,
            QRectF(centre.x() - kAddIconSize / 2.0, top, kAddIconSize, kAddIconSize),
            Icons::addPhoto,
            s.primary);
        painter.setFont(fonts_.add);
        painter.setPen(s.primary);
        const QRectF label(box.left() + kCaptionPaddingX,
            top + kAddIconSize + kAddIconGap,
            box.width() - 2 * kCaptionPaddingX,
            metrics.height());
        painter.drawText(label,
            Qt::AlignHCenter | Qt::AlignVCenter,
            metrics.elidedText(addLabel_, Qt::ElideRight, int(label.width())));
        painter.restore();
    }

    void paintPhotoTile(QPainter &painter, const Tile &tile, bool hovered, const ThemeData &theme)
    {
        const ColorScheme &s = theme.scheme;
        const QRectF card = QRectF(shown(tile.rect));
        painter.save();
        QPainterPath frame;
        frame.addRoundedRect(card, kTileRadius, kTileRadius);
        painter.fillPath(frame, orFallback(s.surfaceContainerLow, s.surface));
        // Intersecting rounds the picture's corners to the card and keeps any clip the painter
        // already has.
        painter.setClipPath(frame, Qt::IntersectClip);

        // The neutral box stays under the photo: it is what shows while the photo loads and
        // when it cannot be loaded.
        const QRect picture = shown(tile.picture);
        painter.fillRect(picture, orFallback(s.surfaceContainerHighest, s.surface));
        // Asked for at the size shown and the screen's pixel ratio. If there is no pixmap yet, the
        // cache's changed signal brings another paint of this picture.
        const PhotoThumbnails::Image image = photos_.thumbnail(
            tile.imageUrl, picture.size(), devicePixelRatioF(), PhotoThumbnails::Fit::cover);
        if (!image.pixmap.isNull())
            painter.drawPixmap(QRectF(picture), image.pixmap, QRectF(image.pixmap.rect()));
        // The tint goes over the photo but under the texts, which keep their full colour.
        if (hovered) {
            QColor tint = s.primary;
            tint.setAlphaF(kHoverTint);
            painter.fillRect(card, tint);
        }

        painter.setFont(fonts_.title);
        painter.setPen(s.onSurface);
        painter.drawText(shown(tile.title), Qt::AlignLeft | Qt::AlignVCenter, tile.titleText);
        if (!tile.dateText.isEmpty()) {
            painter.setFont(fonts_.date);
            painter.setPen(orFallback(s.onSurfaceVariant, s.onSurface));
            painter.drawText(shown(tile.date), Qt::AlignRight | Qt::AlignVCenter, tile.dateText);
        }
        // The border runs along the edge of the clip and would be partly cut by it.
        painter.setClipping(false);
        painter.setPen(QPen(hovered ? s.primary : orFallback(s.outlineVariant, s.outline), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
        painter.restore();
    }

    PhotoThumbnails &photos_;
    QList<ProgressImageRecord> records_;
    QList<Tile> tiles_;
    QRect emptyRect_;
    int contentHeight_ = 0;
    GridFonts fonts_;
    QString addLabel_;
    QString emptyText_;
    bool addEnabled_ = true;
    // An index into tiles_, not into the photos; -1 when the pointer is on no tile.
    int hovered_ = -1;
    // The photo (none: the add tile) under the last press of the left button, and where.
    struct Press {
        std::optional<QString> imageUrl;
        QPoint at;
    };
    std::optional<Press> pressed_;
};

} // namespace photos_pane

using photos_pane::PhotosFrame;
using photos_pane::PhotosGrid;
using photos_pane::UploadStrip;

DesktopPhotosPane::DesktopPhotosPane(
    DesktopPhotosPaneServices services, Project kit, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("desktopPhotosPane"));
    // A press anywhere in the pane gives it the keyboard, so that Ctrl+V reaches it.
    setFocusPolicy(Qt::ClickFocus);
    model_ = new ProgressPhotosBloc(
        std::move(kit), services_.projects, services_.images, services_.analytics, this);

    frame_ = new PhotosFrame(this);
    auto *column = new QVBoxLayout(frame_);
    // Leaves the border its own room, so the strip and the grid do not cover it and nothing moves
    // when a drag begins.
    column->setContentsMargins(kDropBorder, kDropBorder, kDropBorder, kDropBorder);
    column->setSpacing(0);
    strip_ = new UploadStrip(frame_);
    column->addWidget(strip_);
    grid_ = new PhotosGrid(services_.photos, frame_);
    column->addWidget(grid_, 1);
    grid_->onAdd = [this] { addPhoto(); };
    grid_->onOpen = [this](int index) { openImage(index); };

    // The task is not awaited: it starts at once and runs on after its handle is dropped. addFiles
    // turns a drop away if another run is going.
    auto *drop = new ImageDropTarget(
        [this](const QStringList &files) { [[maybe_unused]] auto running = addFiles(files); },
        frame_,
        this);
    drop->setObjectName(QStringLiteral("photosDropTarget"));
    connect(drop, &ImageDropTarget::draggingChanged, frame_, &PhotosFrame::setDragging);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(drop);

    retranslate();
    // Connected before watching starts, so no change is missed; the render below shows the state
    // even if nothing has been reported by then.
    connect(model_, &ProgressPhotosBloc::stateChanged, this, [this] { render(model_->state()); });
    model_->watchAll();
    render(model_->state());
}

DesktopPhotosPane::~DesktopPhotosPane()
{
    // The model is a child of the pane and is deleted only after this body, so it can still be
    // closed here.
    model_->close();
}

int DesktopPhotosPane::columnsFor(int width)
{
    // Rounds up, so tiles come out narrower than kTileMinWidth: 768 px give 3.31, hence 4 columns
    // of 183 px.
    return std::clamp(
        static_cast<int>(std::ceil(width / double(kTileMinWidth))), kMinColumns, kMaxColumns);
}

QRect DesktopPhotosPane::tileRect(int tile) const
{
    return grid_->tileRect(tile);
}

QRect DesktopPhotosPane::emptyTextRect() const
{
    return grid_->emptyTextRect();
}

QWidget *DesktopPhotosPane::gridViewport() const
{
    return grid_->viewport();
}

bool DesktopPhotosPane::acceptsFiles() const
{
    // Both tests are needed: addingFiles_ covers the wait for a title and the moments between two
    // files, when no upload is in progress.
    return !addingFiles_ && !model_->state().isUploadInProgress;
}

void DesktopPhotosPane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void DesktopPhotosPane::retranslate()
{
    // setTexts lays the grid out again even when both texts are unchanged, and that also writes
    // the dates in the new language.
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    grid_->setTexts(l10n.addPhoto(), l10n.noPhotosYet());
}

void DesktopPhotosPane::keyPressEvent(QKeyEvent *event)
{
    if (handleImagePasteKey(*event, [this] { [[maybe_unused]] auto running = pasteImage(); })
        == KeyEventResult::handled) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopPhotosPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The pane takes the keyboard when it appears, unless the person is typing somewhere.
    if (!isEditingText())
        setFocus(Qt::OtherFocusReason);
}

void DesktopPhotosPane::render(const ProgressPhotosState &state)
{
    strip_->setUpload(state.isUploadInProgress, state.uploadProgress);
    // The same condition as acceptsFiles, so the tile looks disabled exactly when adding is
    // refused; keep the two in step.
    grid_->setAddEnabled(!state.isUploadInProgress && !addingFiles_);
    grid_->setPhotos(state.progressImages);
}

void DesktopPhotosPane::addPhoto()
{
    // Tested before the dialog opens, so that nobody picks a file that addFiles would then turn
    // away.
    if (!acceptsFiles())
        return;
    QPointer<DesktopPhotosPane> self(this);
    // A chooser given with the services takes the place of the system's dialog.
    const ImageFileChooser chooser = services_.chooseImage
        ? services_.chooseImage
        : systemImageFileChooser(this, services_.pictureFolders);
    const ImagePickResult picked = selectImageFileFromGalleryWithResult(chooser);
    // The system's dialog runs while the inspector may replace this pane.
    if (!self || !picked.file)
        return;
    [[maybe_unused]] auto running = addFiles({ *picked.file });
}

// Does not ask acceptsFiles itself: addFiles does, and it also deletes the pasted files it
// refuses.
QCoro::Task<> DesktopPhotosPane::pasteImage()
{
    QPointer<DesktopPhotosPane> self(this);
    const QStringList files = co_await pastedImageFiles();
    // With the pane gone only locals may be used; the temporary files are still known here and are
    // removed.
    if (!self) {
        discardPasted(files);
        co_return;
    }
    if (files.isEmpty()) {
        showSnackBar(DesktopProjectsTexts::of(this).noImageOnClipboard());
        co_return;
    }
    [[maybe_unused]] auto running = addFiles(files);
}

QCoro::Task<> DesktopPhotosPane::addFiles(QStringList files)
{
    // One run at a time: files handed over while a title is asked for or uploads run would
    // interleave with them.
    if (files.isEmpty() || !acceptsFiles()) {
        discardPasted(files);
        co_return;
    }
    QPointer<DesktopPhotosPane> self(this);
    // Set before the first wait, so a second call made meanwhile is refused. render then disables
    // the add tile.
    addingFiles_ = true;
    render(model_->state());
    if (files.size() == 1) {
        const QString file = files.first();
        auto asking = askImageTitle(this, proposedPhotoTitle(DesktopProjectsTexts::of(this), file));
        const std::optional<QString> title = co_await std::move(asking);
        // A single file is uploaded only with a title from the person; several files get proposed
        // titles without being asked about.
        if (!self || !title) {
            discardPasted({ file });
        } else {
            auto uploading = model_->uploadSelectedFile(file, *title);
            co_await std::move(uploading);
        }
    } else {
        for (qsizetype i = 0; i < files.size(); ++i) {
            // Tested before each file, as the previous upload may have outlived the pane. If it
            // goes during the first of 3 files, i is 1 and the last two are discarded; the first
            // was already handed to the model.
            if (!self) {
                // The pane went: the files it did not get to are not uploaded.
                discardPasted(files.mid(i));
                co_return;
            }
            const QString file = files.at(i);
            auto uploading = model_->uploadSelectedFile(
                file, proposedPhotoTitle(DesktopProjectsTexts::of(this), file));
            co_await std::move(uploading);
        }
    }
    if (!self)
        co_return;
    // Each path on which the pane still exists comes through here, a title not given included;
    // otherwise the pane would refuse files from then on.
    addingFiles_ = false;
    render(model_->state());
}

void DesktopPhotosPane::openImage(int index)
{
    const ProgressPhotosState &state = model_->state();
    // The gallery needs the kit's id, so a click does nothing while the kit is not there or has
    // none.
    if (!state.syncedProject || !(*state.syncedProject)->documentID)
        return;
    const QList<ProgressImageRecord> photos = (*state.syncedProject)->progressImages;
    // The click was queued and the list may have become shorter since, so the index is tested
    // against the list as it is now.
    if (index < 0 || index >= photos.size())
        return;
    const QString kitId = *(*state.syncedProject)->documentID;
    // An opener given with the services replaces the built-in gallery and gets the same photos,
    // index and id.
    if (services_.openGallery) {
        services_.openGallery(this, photos, index, kitId);
        return;
    }
    [[maybe_unused]] auto shown = showProgressPhotosGallery(this,
        ProgressPhotosGalleryServices {
            services_.projects, services_.images, services_.analytics, services_.photos },
        photos,
        index,
        kitId);
}

void DesktopPhotosPane::showSnackBar(const QString &text)
{
    SnackBarHost *host = SnackBarHost::of(this);
    // Without a host around the pane the message is dropped silently.
    if (!host)
        return;
    SnackBarMessage message;
    message.text = text;
    host->showMessage(std::move(message));
}

} // namespace mosalo
