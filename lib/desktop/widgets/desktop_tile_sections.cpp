/*
 * Lays out, paints and hit-tests a scrolling column of sections, each a header with a grid of
 * tiles below it when open. layOut gives the boxes their top, gridTop and bottom in content
 * coordinates, and subtracting scrollY turns these into viewport coordinates. Painting and
 * hit-testing share tileRectIn and stuckHeader, so a click meets what is drawn, including the
 * header held at the top. The columns depend on the viewport's width, so a resize runs relayout
 * before asking for a repaint.
 */
#include "desktop/widgets/desktop_tile_sections.h"

#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "widgets/color_swatch_tile.h"
#include "widgets/icon.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

constexpr double kGridTopInset = 4;
constexpr double kGridBottomInset = 16;
// The empty space after the last section.
constexpr double kEndSpace = 20;
constexpr double kChevronSize = 18;
constexpr double kHeadingLetterSpacing = 1.2;

} // namespace

DesktopTileSections::DesktopTileSections(const TileSectionsMetrics &metrics, QWidget *parent)
    : QAbstractScrollArea(parent)
    , metrics_(metrics)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width, and so the number of columns,
    // independent of the content's height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lets the cursor shape follow the pointer without a button held.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The view fills every pixel it paints, so a repaint does not paint what lies under it
    // again first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(static_cast<int>(metrics_.tileHeight + metrics_.gap) / 2);
}

DesktopTileSections::~DesktopTileSections() = default;

QFont DesktopTileSections::headingFont(const ThemeData &theme)
{
    TextStyle style = theme.text.labelSmall;
    style.letterSpacing = kHeadingLetterSpacing;
    return style.font();
}

QRectF DesktopTileSections::chevronRect(const QRectF &header)
{
    return { header.right() - kSideInset - kChevronSize,
        header.center().y() - kChevronSize / 2,
        kChevronSize,
        kChevronSize };
}

void DesktopTileSections::paintChevron(
    QPainter &painter, const QRectF &chevron, double degrees, const QColor &color)
{
    painter.save();
    // With the origin moved to the chevron's centre, the rotation turns the glyph in place.
    painter.translate(chevron.center());
    if (degrees != 0)
        painter.rotate(degrees);
    Icon::paint(painter,
        QRectF(-kChevronSize / 2, -kChevronSize / 2, kChevronSize, kChevronSize),
        Icons::expandMore,
        color);
    painter.restore();
}

int DesktopTileSections::columnsFor(double usable) const
{
    // Rounds up, so tiles shrink to make room for one more column: 500 usable with tiles up to 110
    // and a gap of 10 gives 500 / 120, thus 5 columns of 92. At least one column keeps tileWidth
    // from dividing by zero.
    return std::max(
        1, static_cast<int>(std::ceil(usable / (metrics_.maxTileWidth + metrics_.gap))));
}

void DesktopTileSections::beginPaint(const ThemeData &) { }

// Takes boxes with open and tiles filled in and stacks them in order. The tops ascend, which the
// search in hitAt and the early break in paintEvent rely on.
void DesktopTileSections::layOut(std::vector<Box> boxes)
{
    const double usable = std::max(0.0, viewport()->width() - 2 * kSideInset);
    columns_ = columnsFor(usable);
    boxes_ = std::move(boxes);
    double y = 0;
    for (Box &box : boxes_) {
        box.top = y;
        y += metrics_.headerHeight;
        box.gridTop = y + kGridTopInset;
        if (box.open && box.tiles > 0) {
            // Rounds up to whole lines: 7 tiles in 3 columns give (7 + 2) / 3 = 3. Gaps lie only
            // between lines, hence one fewer.
            const int lines = (box.tiles + columns_ - 1) / columns_;
            y = box.gridTop + lines * metrics_.tileHeight + (lines - 1) * metrics_.gap
                + kGridBottomInset;
        }
        box.bottom = y;
    }
    contentHeight_ = y + kEndSpace;
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(1, page));
    // Rounded up, so that the last fraction of a pixel can be reached; content that fits the page
    // gives the range 0 to 0.
    bar->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight_)) - page));
}

int DesktopTileSections::scrollY() const
{
    return verticalScrollBar()->value();
}

double DesktopTileSections::tileWidth() const
{
    const double usable = std::max(0.0, viewport()->width() - 2 * kSideInset);
    return std::max(0.0, (usable - (columns_ - 1) * metrics_.gap) / columns_);
}

QRectF DesktopTileSections::tileRectIn(int box, int index) const
{
    const double width = tileWidth();
    const int column = index % columns_;
    const int line = index / columns_;
    // Whole pixels, so that the frames stay crisp.
    const double x = std::round(kSideInset + column * (width + metrics_.gap));
    const double y = boxes_[static_cast<std::size_t>(box)].gridTop
        + line * (metrics_.tileHeight + metrics_.gap);
    return { x, y, std::floor(width), metrics_.tileHeight };
}

QRect DesktopTileSections::shownTileRect(int box, int index) const
{
    return tileRectIn(box, index).translated(0, -scrollY()).toRect();
}

QRect DesktopTileSections::shownHeaderRect(int box) const
{
    const double width = viewport()->width();
    // A stuck header is shown where it is held, not at its place in the content.
    if (const StuckHeader stuck = stuckHeader(); stuck.section == box)
        return QRectF(0, stuck.top, width, metrics_.headerHeight).toRect();
    return QRectF(
        0, boxes_[static_cast<std::size_t>(box)].top - scrollY(), width, metrics_.headerHeight)
        .toRect();
}

void DesktopTileSections::updateTile(int box, int index)
{
    // toAlignedRect rounds outwards and another pixel is added on each side, so antialiased edges
    // are repainted too.
    const QRect rect
        = tileRectIn(box, index).translated(0, -scrollY()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
}

StuckHeader DesktopTileSections::stuckHeader() const
{
    return stuckHeaderAt(
        static_cast<int>(boxes_.size()),
        [this](int index) { return boxes_[static_cast<std::size_t>(index)].top; },
        scrollY(),
        metrics_.headerHeight);
}

DesktopTileSections::Hit DesktopTileSections::hitAt(QPoint point) const
{
    if (!viewport()->rect().contains(point))
        return {};
    const double headerHeight = metrics_.headerHeight;
    const StuckHeader stuck = stuckHeader();
    // The stuck header covers tiles that have scrolled under it, so it is tested first. Tile -1
    // stands for the header itself.
    if (stuck.section >= 0 && point.y() >= stuck.top && point.y() < stuck.top + headerHeight)
        return { stuck.section, -1 };
    const double y = point.y() + scrollY();
    // Finds the first box that starts below y; the one before it is the candidate. With tops 0, 40
    // and 300, y = 120 stops at the third box and gives index 1.
    const auto after = std::upper_bound(
        boxes_.begin(), boxes_.end(), y, [](double at, const Box &box) { return at < box.top; });
    if (after == boxes_.begin())
        return {};
    const auto index = static_cast<int>(after - boxes_.begin()) - 1;
    const Box &box = boxes_[static_cast<std::size_t>(index)];
    if (y >= box.bottom)
        return {};
    if (y < box.top + headerHeight)
        return { index, -1 };
    if (!box.open || y < box.gridTop)
        return {};
    const double width = tileWidth();
    const double x = point.x() - kSideInset;
    if (x < 0 || width <= 0)
        return {};
    const int column = static_cast<int>(x / (width + metrics_.gap));
    const int line = static_cast<int>((y - box.gridTop) / (metrics_.tileHeight + metrics_.gap));
    // Right of the last column, line * columns_ + column would name a tile of the next line.
    if (column >= columns_)
        return {};
    const int tile = line * columns_ + column;
    // The divisions count a gap to the tile before it, so the exact rectangle decides: with width
    // 92 and gap 10, x = 97 gives column 0 but misses its tile.
    if (tile >= box.tiles || !tileRectIn(index, tile).contains(QPointF(point.x(), y)))
        return {};
    return { index, tile };
}

void DesktopTileSections::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const QRect area = event->rect();
    painter.fillRect(area, theme.scheme.surface);
    if (boxes_.empty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    beginPaint(theme);
    const double headerHeight = metrics_.headerHeight;
    const double y0 = scrollY();
    // The band to repaint in content coordinates, two pixels larger at both ends.
    const double top = y0 + area.top() - 2;
    const double bottom = y0 + area.bottom() + 2;
    const double width = viewport()->width();
    for (std::size_t b = 0; b < boxes_.size(); ++b) {
        const Box &box = boxes_[b];
        const auto index = static_cast<int>(b);
        if (box.bottom < top)
            continue;
        if (box.top > bottom)
            break;
        if (box.top + headerHeight >= top)
            paintHeader(painter, QRectF(0, box.top - y0, width, headerHeight), index);
        if (!box.open)
            continue;
        // Only the lines of tiles that meet the band.
        const double lineStep = metrics_.tileHeight + metrics_.gap;
        const int firstLine = std::max(0, static_cast<int>((top - box.gridTop) / lineStep));
        const int lastLine = static_cast<int>(std::ceil((bottom - box.gridTop) / lineStep));
        const int end = std::min(box.tiles, (lastLine + 1) * columns_);
        for (int i = firstLine * columns_; i < end; ++i)
            paintTile(painter, tileRectIn(index, i).translated(0, -y0), index, i, theme);
    }
    // Painted last, to cover the tiles beneath it. A section whose top is not above the view is
    // left to the loop, which paints its header in place.
    const StuckHeader stuck = stuckHeader();
    if (stuck.section >= 0 && boxes_[static_cast<std::size_t>(stuck.section)].top < y0) {
        const QRectF rect(0, stuck.top, width, headerHeight);
        if (rect.intersects(area))
            paintHeader(painter, rect, stuck.section);
    }
}

void DesktopTileSections::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    viewport()->update();
}

void DesktopTileSections::scrollContentsBy(int, int)
{
    // Repainted rather than scrolled: the stuck header does not move with the content.
    viewport()->update();
}

bool DesktopTileSections::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        if (hit.tile >= 0) {
            // Given the tile's rectangle, the tooltip goes away once the pointer leaves the tile.
            QToolTip::showText(help->globalPos(),
                colorSwatchTileToolTip(tileItem(hit.box, hit.tile)),
                viewport(),
                shownTileRect(hit.box, hit.tile));
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DesktopTileSections::mousePressEvent(QMouseEvent *event)
{
    // A press of another button also drops a left press in progress, so the left release then
    // clicks nothing.
    pressed_ = {};
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressed_ = hitAt(event->position().toPoint());
    event->setAccepted(pressed_.box >= 0);
}

void DesktopTileSections::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and cleared in one step, so a press leads to at most one click.
    const Hit pressed = std::exchange(pressed_, {});
    if (event->button() != Qt::LeftButton || pressed.box < 0) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const Hit released = hitAt(event->position().toPoint());
    if (released.box != pressed.box || released.tile != pressed.tile)
        return; // released elsewhere: no click
    clicked(pressed.box, pressed.tile);
}

void DesktopTileSections::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    const Qt::CursorShape shape = hit.box >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
    QAbstractScrollArea::mouseMoveEvent(event);
}

} // namespace mosalo
