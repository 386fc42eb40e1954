/*
 * Paints kits in sections, as cards or as list rows, on one scrolling viewport without a child
 * widget per kit. relayout() gives each model row a rectangle in content coordinates, and
 * painting, hit testing, scrolling and the arrow keys all read those rectangles, subtracting
 * scrollY() to reach the viewport. Structural model signals lay out again, while changed data,
 * tags, covers and the timer only repaint. The current, pressed, hovered and running kits are
 * remembered by id rather than by row, because rows shift when the list changes.
 */
#include "desktop/library/desktop_project_sections_view.h"

#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/library/desktop_project_grid.h"
#include "desktop/library/project_sections_model.h"
#include "desktop/library/project_status_dot.h"
#include "l10n/app_localizations.h"
#include "pages/tags/tags_api.h"
#include "styles/app_theme.h"
#include "utils/clock.h"
#include "utils/second_tick.h"
#include "widgets/elapsed_time.h"
#include "widgets/localized_texts.h"
#include "widgets/photo_thumbnails.h"
#include "widgets/pulsing.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

using std::chrono::milliseconds;

// relayout() sizes a header with these paddings and paintHeader() places its text by them, so the
// two must use the same values.
constexpr double kHeaderPaddingX = 20;
constexpr double kHeaderPaddingTop = 13;
constexpr double kHeaderPaddingBottom = 11;
// Added once below the last section. In the grid it comes on top of that section's own bottom
// inset, so 52 pixels lie under the last card.
constexpr double kEndSpace = 26;
// The longest side a cover is decoded at; a larger tile shows it scaled up.
constexpr int kMaxCoverSide = 1600;
// What the keyboard scrolls beyond a kit it brings into sight.
constexpr int kScrollMargin = 8;

// The prefix has to match the keys the model gives its kit rows, since the lookups of a kit's row
// go through rowOf() with this key.
QString keyOfKit(const QString &kitId)
{
    return QStringLiteral("kit:") + kitId;
}

// Empty for a kit that has no id yet. Such a kit is painted, but it cannot become current, hovered
// or clicked, because an empty id stands for no kit in those fields.
QString idOf(const Project &kit)
{
    return kit->documentID.value_or(QString());
}

// Used both to measure the header in relayout() and to draw it, so that the text fits the height
// reserved for it.
QFont headerFont(const ThemeData &theme)
{
    TextStyle style = theme.text.labelSmall.withWeight(QFont::DemiBold);
    style.letterSpacing = 1;
    return style.font();
}

QSize boundedPictureSize(QSize size)
{
    const int longest = std::max(size.width(), size.height());
    if (longest <= kMaxCoverSide)
        return size;
    // A size of 2400 x 1800 becomes 1600 x 1200. A very flat one such as 4000 x 1 would round to a
    // height of 0, so each side is kept at 1 or more.
    return size.scaled(kMaxCoverSide, kMaxCoverSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Asks for the cover at the moment a tile is painted, so covers are requested as their tiles come
// into sight. One that is still loading is painted as such, and onCoverChanged() repaints the tile
// later.
TileCover coverOf(PhotoThumbnails &covers, const Project &kit, QSize size, qreal ratio)
{
    // Trimmed the same way as in onCoverChanged(); otherwise the changed signal would not find the
    // kit.
    const QString url = kit->imageUrl.value_or(QString()).trimmed();
    if (url.isEmpty())
        return {};
    const PhotoThumbnails::Image image = covers.thumbnail(url, boundedPictureSize(size), ratio);
    switch (image.status) {
    case PhotoThumbnails::Status::loading:
        return { TileCover::Status::loading, {} };
    case PhotoThumbnails::Status::ready:
        return { TileCover::Status::ready, image.pixmap };
    case PhotoThumbnails::Status::failed:
        return { TileCover::Status::failed, {} };
    }
    return {};
}

} // namespace

DesktopProjectSectionsView::DesktopProjectSectionsView(
    DesktopProjectTileServices services, QWidget *parent)
    : QAbstractScrollArea(parent)
    , services_(services)
    , model_(new ProjectSectionsModel(this))
{
    setObjectName(QStringLiteral("projectSectionsView"));
    setFrameShape(QFrame::NoFrame);
    // Takes the focus by click as well as by Tab, so the arrow keys work after a click on a card.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events would arrive only while a button is held, and neither the
    // chip's hover nor the cursor would follow the pointer.
    viewport()->setMouseTracking(true);
    // paintEvent() fills the exposed area itself.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);

    // rects_ is indexed by model row, so a change in the number or order of rows makes the old
    // rectangles wrong and calls for a full layout.
    const auto relayoutAll = [this] {
        relayout();
        viewport()->update();
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, relayoutAll);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, relayoutAll);
    connect(model_, &QAbstractItemModel::rowsMoved, this, relayoutAll);
    connect(model_, &QAbstractItemModel::layoutChanged, this, relayoutAll);
    connect(model_, &QAbstractItemModel::modelReset, this, relayoutAll);
    // Changed contents leave the geometry as it is, since a rectangle depends on the width and on
    // whether a row is a header, not on what the kit says. Repainting the rows is enough.
    connect(model_,
        &QAbstractItemModel::dataChanged,
        this,
        [this](const QModelIndex &first, const QModelIndex &last) {
            updateRows(first.row(), last.row());
        });
    connect(&services_.timer,
        &RunningTimerCubit::stateChanged,
        this,
        &DesktopProjectSectionsView::followTimer);
    connect(&services_.tags, &PersonTagsScope::tagsChanged, viewport(), [this] {
        viewport()->update();
    });
    connect(&services_.covers,
        &PhotoThumbnails::changed,
        this,
        &DesktopProjectSectionsView::onCoverChanged);
    // A timer that already runs when the view is made sends no signal for it, so its state is
    // picked up once by hand.
    followTimer();
    relayout();
}

DesktopProjectSectionsView::~DesktopProjectSectionsView() = default;

void DesktopProjectSectionsView::setSections(const Sections &sections)
{
    // The model's signals run relayout() during this call, so the rectangles already fit the new
    // rows when it returns.
    model_->setSections(sections);
    // A current kit that left the list is forgotten, so Return cannot open it.
    if (!currentKitId_.isEmpty() && model_->rowOf(keyOfKit(currentKitId_)) < 0)
        currentKitId_.clear();
}

void DesktopProjectSectionsView::setGridView(bool grid)
{
    if (grid_ == grid)
        return;
    grid_ = grid;
    relayout();
    viewport()->update();
    // The same scroll value shows other kits once the row heights differ, so the current kit is
    // brought back into sight.
    if (!currentKitId_.isEmpty())
        scrollToKit(currentKitId_);
}

bool DesktopProjectSectionsView::isGridView() const
{
    return grid_;
}

// Hidden headers keep their model rows and get rectangles of zero height, so row numbers mean the
// same with and without them.
void DesktopProjectSectionsView::setHeadersShown(bool shown)
{
    if (headersShown_ == shown)
        return;
    headersShown_ = shown;
    relayout();
    viewport()->update();
}

void DesktopProjectSectionsView::setMatchedIds(QSet<QString> ids)
{
    if (ids == matched_)
        return;
    // Both the old and the new matches need a repaint: going from {a, b} to {b, c} touches a, b
    // and c, where a loses its mark and c gains it.
    QSet<QString> touched = matched_;
    touched.unite(ids);
    matched_ = std::move(ids);
    for (const QString &id : std::as_const(touched)) {
        const int row = model_->rowOf(keyOfKit(id));
        if (row >= 0)
            updateRows(row, row);
    }
}

// In viewport coordinates, so it can lie outside the visible area when the kit is scrolled away.
// Null for an unknown kit or for a row that has no rectangle yet.
QRect DesktopProjectSectionsView::tileRect(const QString &kitId) const
{
    const int row = kitId.isEmpty() ? -1 : model_->rowOf(keyOfKit(kitId));
    if (row < 0 || static_cast<std::size_t>(row) >= rects_.size())
        return {};
    return viewportRectOf(row);
}

QRect DesktopProjectSectionsView::timerChipRect(const QString &kitId) const
{
    const int row = kitId.isEmpty() ? -1 : model_->rowOf(keyOfKit(kitId));
    if (row < 0 || static_cast<std::size_t>(row) >= rects_.size())
        return {};
    return chipRectOf(row).translated(0, -scrollY()).toAlignedRect();
}

// Scrolls only as far as needed and not at all when the kit is in full sight. With a header of 40
// and a viewport of 600, a kit ending at 950 below the sight sets 950 - 600 + 8 = 358; one
// starting at 300 above it sets 300 - 40 - 8 = 252. The scroll bar clamps values beyond its range.
void DesktopProjectSectionsView::scrollToKit(const QString &kitId)
{
    const int row = kitId.isEmpty() ? -1 : model_->rowOf(keyOfKit(kitId));
    if (row < 0 || static_cast<std::size_t>(row) >= rects_.size())
        return;
    const QRectF rect = rects_[static_cast<std::size_t>(row)];
    QScrollBar *bar = verticalScrollBar();
    // The stuck header covers the top of the viewport, so a kit beneath it does not count as
    // visible.
    const double visibleTop = bar->value() + headerHeight_;
    const double visibleBottom = bar->value() + viewport()->height();
    if (rect.top() < visibleTop)
        bar->setValue(static_cast<int>(std::floor(rect.top() - headerHeight_)) - kScrollMargin);
    else if (rect.bottom() > visibleBottom)
        bar->setValue(
            static_cast<int>(std::ceil(rect.bottom() - viewport()->height())) + kScrollMargin);
}

int DesktopProjectSectionsView::scrollY() const
{
    return verticalScrollBar()->value();
}

// Has to run after a change of width, rows, layout mode, headers or font. It walks the model once:
// y is where the next section or list row starts, and lineTop is the top of the current line of
// cards.
void DesktopProjectSectionsView::relayout()
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const double shownHeaderHeight = kHeaderPaddingTop
        + std::ceil(QFontMetricsF(headerFont(theme)).height()) + kHeaderPaddingBottom;
    headerHeight_ = headersShown_ ? shownHeaderHeight : 0;
    const double width = std::max(0, viewport()->width());
    const DesktopProjectGrid layout = DesktopProjectGrid::forWidth(width);
    const QMarginsF insets = DesktopProjectGrid::kInsets;
    const double gap = DesktopProjectGrid::kGap;
    // Whole pixels, so that borders stay crisp and a header looks the same stuck or in place.
    const QSizeF tile(std::floor(layout.tile.width()), std::floor(layout.tile.height()));

    const int rows = model_->rowCount();
    rects_.assign(static_cast<std::size_t>(rows), QRectF());
    headerRows_.clear();
    double y = 0;
    int column = 0;
    bool sectionHasKits = false;
    double lineTop = 0;
    // The cards of a section do not move y while they are placed, so closing it jumps y past its
    // last line and the bottom inset. In the list y has already advanced with each row, and a
    // section without kits adds nothing below its header.
    const auto closeSection = [&] {
        if (grid_ && sectionHasKits)
            y = lineTop + tile.height() + insets.bottom();
        sectionHasKits = false;
        column = 0;
    };
    for (int row = 0; row < rows; ++row) {
        const ProjectSectionsRow &item = model_->itemAt(row);
        if (item.isHeader()) {
            closeSection();
            if (headersShown_)
                headerRows_.push_back(row);
            rects_[static_cast<std::size_t>(row)] = QRectF(0, y, width, headerHeight_);
            y += headerHeight_;
            continue;
        }
        if (!grid_) {
            rects_[static_cast<std::size_t>(row)]
                = QRectF(0, y, width, DesktopProjectTiles::kRowHeight);
            y += DesktopProjectTiles::kRowHeight;
            continue;
        }
        // The first card of a section opens a line below the top inset, and a full line opens the
        // next one. With 4 columns, the fifth card starts again at column 0, one tile height and
        // one gap lower.
        if (!sectionHasKits) {
            sectionHasKits = true;
            lineTop = y + insets.top();
        } else if (column == layout.columns) {
            column = 0;
            lineTop += tile.height() + gap;
        }
        // Steps by the unrounded tile width and rounds only the result, so errors do not add up.
        // At width 1000 the cards start at 20, 265, 509 and 754, and the last one, 226 wide, ends
        // at 980, right at the inset.
        const double x = std::round(insets.left() + column * (layout.tile.width() + gap));
        rects_[static_cast<std::size_t>(row)] = QRectF(QPointF(x, lineTop), tile);
        ++column;
    }
    // The last section has no following header that would close it.
    closeSection();
    contentHeight_ = y + kEndSpace;

    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(1, page));
    // Set last, because a shorter range can move the scroll value and a bar that appears or goes
    // can resize the viewport. Both call back into this view, which by then has its new
    // rectangles. Content that fits gives a range of 0.
    bar->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight_)) - page));
}

// Accepts rows outside the layout and clamps them, since the model can report rows for which no
// rectangle exists yet. Rows out of sight cost no repaint.
void DesktopProjectSectionsView::updateRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min({ last, static_cast<int>(rects_.size()) - 1, model_->rowCount() - 1 });
    const QRect visible = viewport()->rect();
    for (int row = first; row <= last; ++row) {
        const QRect rect = viewportRectOf(row).adjusted(-3, -3, 3, 3); // the focus ring
        if (rect.intersects(visible))
            viewport()->update(rect);
        // A header that stands stuck at the top is painted there too.
        if (model_->itemAt(row).isHeader() && row == stickyHeaderRow())
            viewport()->update(QRect(0,
                static_cast<int>(std::floor(stickyHeaderTop())),
                viewport()->width(),
                static_cast<int>(std::ceil(headerHeight_))));
    }
}

// Returns a half-open range of rows that touch the band from top to bottom, equal ends meaning
// none. The binary search keeps painting and hit testing quick in a long list. Hidden headers can
// be in the range, so callers still test isHeader().
std::pair<int, int> DesktopProjectSectionsView::rowsBetween(double top, double bottom) const
{
    // Bottoms never decrease with the row: the first row ending below `top` starts the band.
    const auto first
        = std::upper_bound(rects_.begin(), rects_.end(), top, [](double y, const QRectF &rect) {
              return y < rect.bottom();
          });
    // Never past the model's rows, should a model signal ever go unheard.
    const auto end = rects_.begin() + std::min<std::ptrdiff_t>(rects_.size(), model_->rowCount());
    // first can lie past end when the model has fewer rows than rects_; the loop would then never
    // meet end.
    auto last = std::min(first, end);
    // Tops never decrease either, so the first row that starts at or below the band ends it.
    while (last != end && last->top() < bottom)
        ++last;
    return { static_cast<int>(first - rects_.begin()), static_cast<int>(last - rects_.begin()) };
}

// toAlignedRect() grows outwards to whole pixels, so a repaint of this rectangle leaves no
// fraction of the edge behind.
QRect DesktopProjectSectionsView::viewportRectOf(int row) const
{
    return rects_[static_cast<std::size_t>(row)].translated(0, -scrollY()).toAlignedRect();
}

// Works on section indexes, not model rows; headerRows_ translates between them. It is empty while
// headers are hidden, so no header sticks then.
StuckHeader DesktopProjectSectionsView::stuckHeader() const
{
    return stuckHeaderAt(
        static_cast<int>(headerRows_.size()),
        [this](int index) {
            return rects_[static_cast<std::size_t>(headerRows_[static_cast<std::size_t>(index)])]
                .top();
        },
        scrollY(),
        headerHeight_);
}

int DesktopProjectSectionsView::stickyHeaderRow() const
{
    const int index = stuckHeader().section;
    return index < 0 ? -1 : headerRows_[static_cast<std::size_t>(index)];
}

double DesktopProjectSectionsView::stickyHeaderTop() const
{
    return stuckHeader().top;
}

int DesktopProjectSectionsView::rowAt(QPoint point) const
{
    if (!viewport()->rect().contains(point))
        return -1;
    // The stuck header is tested first because it is painted over the cards that have scrolled
    // beneath it; a click there must not reach a covered kit.
    const int sticky = stickyHeaderRow();
    if (sticky >= 0) {
        const double top = stickyHeaderTop();
        if (point.y() >= top && point.y() < top + headerHeight_)
            return sticky;
    }
    const double y = point.y() + scrollY();
    // The one-pixel band yields the whole line of cards, and contains() then picks by x. A point
    // in the gap between cards belongs to no row.
    const auto [first, last] = rowsBetween(y, y + 1);
    for (int row = first; row < last; ++row) {
        if (rects_[static_cast<std::size_t>(row)].contains(QPointF(point.x(), y)))
            return row;
    }
    return -1;
}

// The part of a tile that decides where its chip lies and how it looks. It leaves out cover, tags
// and logged time, so testing for the chip on each mouse move requests no thumbnail. The row must
// be a kit, not a header.
DesktopProjectTile DesktopProjectSectionsView::chipTileOf(int row, const QDateTime &now) const
{
    DesktopProjectTile tile;
    tile.kit = model_->itemAt(row).kit;
    tile.now = now;
    if (grid_)
        tile.chip = TimerChip::of(services_.timer.state(), tile.kit);
    const QString id = idOf(tile.kit);
    tile.chipHovered = !id.isEmpty() && id == hoveredChipKitId_;
    // Without a running timer there is no pulse, and the dot is drawn at its full value.
    tile.pulse = pulse_ ? pulse_->value() : 1.0;
    return tile;
}

// In content coordinates, so callers subtract scrollY() before they compare it with a mouse
// position. Empty for headers and in the list, which shows no chip.
QRectF DesktopProjectSectionsView::chipRectOf(int row) const
{
    if (!grid_ || model_->itemAt(row).isHeader())
        return {};
    const DesktopProjectTile tile = chipTileOf(row, appClock().now());
    return DesktopProjectTiles::timerChipRect(
        rects_[static_cast<std::size_t>(row)], tile, AppLocalizations::of(this));
}

// Completes chipTileOf() for painting. The picture size is the one the tile paints its cover at,
// which differs between card and list row.
DesktopProjectTile DesktopProjectSectionsView::tileOf(
    int row, const QDateTime &now, qreal ratio) const
{
    DesktopProjectTile tile = chipTileOf(row, now);
    const Project &kit = tile.kit;
    const QString id = idOf(kit);
    tile.matched = !id.isEmpty() && matched_.contains(id);
    if (!kit->tags.isEmpty())
        tile.tags = kitTagsInOrder(services_.tags.tags(), kit->tags);
    const QSize pictureSize = grid_
        ? DesktopProjectTiles::cardPictureSize(rects_[static_cast<std::size_t>(row)].size())
        : DesktopProjectTiles::rowPictureSize();
    tile.cover = coverOf(services_.covers, kit, pictureSize, ratio);
    const RunningTimerState &state = services_.timer.state();
    if (hasLoggedTime(state, kit)) {
        // The saved total does not contain the stretch the timer is running through now. With 2
        // hours saved and 5 minutes unsaved, the tile shows 2 hours 5 minutes.
        milliseconds logged = kit.totalDurationSpentOnProject();
        if (const auto running = runningOnKit(state, id))
            logged += running->unsavedBy(now);
        tile.loggedTime = logged;
    }
    // The current kit stays remembered while the view is out of focus, but the ring is shown only
    // with it.
    tile.focused = hasFocus() && !id.isEmpty() && id == currentKitId_;
    return tile;
}

void DesktopProjectSectionsView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QRect area = event->rect();
    painter.fillRect(
        area, theme.scaffoldBackground.isValid() ? theme.scaffoldBackground : theme.scheme.surface);
    if (rects_.empty())
        return;
    const int y0 = scrollY();
    // Read once a frame: the clock turns into local time, which is not free.
    const QDateTime now = isIdle(services_.timer.state()) ? QDateTime() : appClock().now();
    const qreal ratio = viewport()->devicePixelRatioF();
    // The focus ring reaches 3 pixels beyond its tile, so rows just outside the exposed area are
    // painted too, matching the margin in updateRows(). The bottom takes 4 because QRect::bottom()
    // is the last pixel inside.
    const auto [first, last] = rowsBetween(y0 + area.top() - 3, y0 + area.bottom() + 4);
    for (int row = first; row < last; ++row) {
        const QRectF rect = rects_[static_cast<std::size_t>(row)].translated(0, -y0);
        if (model_->itemAt(row).isHeader()) {
            if (headersShown_)
                paintHeader(painter, rect, row);
            continue;
        }
        const DesktopProjectTile tile = tileOf(row, now, ratio);
        if (grid_)
            DesktopProjectTiles::paintCard(painter, rect, tile, theme, l10n);
        else
            DesktopProjectTiles::paintRow(painter, rect, tile, theme, l10n);
    }
    const int sticky = stickyHeaderRow();
    // Painted after the cards so that it covers them. A header lying exactly at the top was
    // already painted in the loop, and a second coat of its translucent background would make it
    // look denser.
    if (sticky >= 0 && rects_[static_cast<std::size_t>(sticky)].top() < y0) {
        const QRectF rect(0, stickyHeaderTop(), viewport()->width(), headerHeight_);
        if (rect.intersects(area))
            paintHeader(painter, rect, sticky);
    }
}

void DesktopProjectSectionsView::paintHeader(QPainter &painter, const QRectF &rect, int row) const
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const ColorScheme &s = theme.scheme;
    const ProjectSectionsRow &header = model_->itemAt(row);
    QColor background = theme.scaffoldBackground.isValid() ? theme.scaffoldBackground : s.surface;
    // Slightly translucent, so that cards passing under the stuck header shine through.
    background.setAlphaF(0.92f);
    painter.fillRect(rect, background);
    painter.fillRect(QRectF(rect.left(),
                         rect.bottom() - theme.dividerThickness,
                         rect.width(),
                         theme.dividerThickness),
        theme.divider);

    const QFont font = headerFont(theme);
    const QFontMetricsF metrics(font);
    const QRectF line(rect.left() + kHeaderPaddingX,
        rect.top() + kHeaderPaddingTop,
        std::max(0.0, rect.width() - 2 * kHeaderPaddingX),
        std::ceil(metrics.height()));
    double x = line.left();
    if (header.status) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        ProjectStatusDot::paint(painter,
            QPointF(x + ProjectStatusDot::kDiameter / 2.0, line.center().y()),
            *header.status);
        painter.restore();
        x += ProjectStatusDot::kDiameter + 9;
    }
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Upper-cased before it is measured, because the elision below has to work with the letters
    // that are drawn. A section without a status shows its own title.
    const QString name
        = (header.status ? LocalizedProjectStatus::localizedTitle(*header.status, l10n)
                         : header.title.value_or(QString()))
              .toUpper();
    const QString count = QString::number(header.count);
    const double countWidth = std::ceil(metrics.horizontalAdvance(count)) + 1;
    const double nameRoom = std::max(0.0, line.right() - x - 9 - countWidth);
    const QString shownName = metrics.elidedText(name, Qt::ElideRight, nameRoom);
    const double nameWidth = std::ceil(metrics.horizontalAdvance(shownName));
    painter.setFont(font);
    const TextStyle &label = theme.text.labelSmall;
    painter.setPen(label.color.isValid() ? label.color : s.onSurface);
    painter.drawText(QRectF(x, line.top(), nameWidth + 1, line.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        shownName);
    // Without a name the gap is dropped too, and the count takes its place.
    x += nameWidth + (shownName.isEmpty() ? 0 : 9);
    painter.setPen(s.outline.isValid() ? s.outline : theme.onBackground);
    painter.drawText(QRectF(x, line.top(), countWidth, line.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        count);
}

void DesktopProjectSectionsView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The width decides the columns and the height the scroll range, so both kinds of resize need
    // the layout.
    relayout();
    viewport()->update();
}

void DesktopProjectSectionsView::scrollContentsBy(int, int)
{
    // Repainted rather than scrolled: the stuck header does not move with the content.
    viewport()->update();
    // The content moved under a pointer that stood still, so the hovered chip may no longer be
    // there. The next mouse move sets it again.
    if (!hoveredChipKitId_.isEmpty())
        setHoveredChip(QString());
}

bool DesktopProjectSectionsView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    // Only a running or paused chip has a tip, naming what a press would do. Passing its rectangle
    // lets Qt hide the tip once the pointer leaves the chip.
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        const QRectF chip = row >= 0 ? chipRectOf(row) : QRectF();
        const QRect shown = chip.translated(0, -scrollY()).toAlignedRect();
        if (!chip.isEmpty() && shown.contains(help->pos())) {
            const TimerChip::Face face
                = TimerChip::of(services_.timer.state(), model_->itemAt(row).kit).face;
            const AppLocalizations &l10n = AppLocalizations::of(this);
            if (face == TimerChip::Face::running) {
                QToolTip::showText(help->globalPos(), l10n.pauseTimer(), viewport(), shown);
                return true;
            }
            if (face == TimerChip::Face::paused) {
                QToolTip::showText(help->globalPos(), l10n.resumeTimer(), viewport(), shown);
                return true;
            }
        }
        // Elsewhere a tip that is still open is closed, and the ignored event tells Qt that none
        // was shown.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    case QEvent::Leave:
        // No move event comes once the pointer is outside, so the hover would otherwise stay on.
        setHoveredChip(QString());
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// A click is settled on release; the press only records which kit was hit and whether on its chip.
// The record is cleared first, so pressing another button cancels a click under way.
void DesktopProjectSectionsView::mousePressEvent(QMouseEvent *event)
{
    pressedKitId_.clear();
    pressedOnChip_ = false;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    if (row < 0 || model_->itemAt(row).isHeader()) {
        event->ignore();
        return;
    }
    // The id outlasts a list change between press and release, which a row number would not.
    pressedKitId_ = idOf(model_->itemAt(row).kit);
    pressedOnChip_ = chipRectOf(row).translated(0, -scrollY()).contains(point);
    event->accept();
}

void DesktopProjectSectionsView::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and cleared in one step, so no path out of this method leaves a press behind for the
    // next release.
    const QString pressed = std::exchange(pressedKitId_, QString());
    const bool onChip = std::exchange(pressedOnChip_, false);
    if (event->button() != Qt::LeftButton || pressed.isEmpty()) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    if (row < 0 || model_->itemAt(row).isHeader() || idOf(model_->itemAt(row).kit) != pressed)
        return; // released elsewhere: no click
    // A copy, because the timer or a listener may change the model while the kit is still in use.
    const Project kit = model_->itemAt(row).kit;
    // A press that began on the chip belongs to the timer: released off the chip it does nothing,
    // even on the same card. A press that began beside the chip opens the kit, wherever on the
    // card it ends.
    if (onChip) {
        if (chipRectOf(row).translated(0, -scrollY()).contains(point))
            TimerChip::press(
                this, services_.timer, TimerChip::of(services_.timer.state(), kit), kit);
        return;
    }
    setCurrentRow(row);
    Q_EMIT kitClicked(kit);
}

void DesktopProjectSectionsView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    const bool onKit = row >= 0 && !model_->itemAt(row).isHeader();
    QString chipKit;
    if (onKit && chipRectOf(row).translated(0, -scrollY()).contains(point))
        chipKit = idOf(model_->itemAt(row).kit);
    setHoveredChip(chipKit);
    const Qt::CursorShape shape = onKit ? Qt::PointingHandCursor : Qt::ArrowCursor;
    // Compared first so that the cursor is not set again on each move.
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void DesktopProjectSectionsView::setHoveredChip(const QString &kitId)
{
    if (kitId == hoveredChipKitId_)
        return;
    const QString before = std::exchange(hoveredChipKitId_, kitId);
    // The chip that loses the hover and the one that gains it both need a repaint. An empty id, or
    // a kit that has left the list, is passed over.
    for (const QString &id : { before, kitId }) {
        const int row = id.isEmpty() ? -1 : model_->rowOf(keyOfKit(id));
        if (row >= 0)
            updateRows(row, row);
    }
}

void DesktopProjectSectionsView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Accepted even when there is no kit to move to, so the base class does not scroll with
        // the arrows as well.
        moveCurrent(event->key());
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        // Without a current kit the key is left to the base class.
        const int row = currentKitId_.isEmpty() ? -1 : model_->rowOf(keyOfKit(currentKitId_));
        if (row >= 0) {
            event->accept();
            Q_EMIT kitClicked(model_->itemAt(row).kit);
            return;
        }
        break;
    }
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Left and right, and all arrows in the list, walk the kits in model order across sections and
// stop at either end. Up and down in the grid go by position instead.
void DesktopProjectSectionsView::moveCurrent(int key)
{
    const int rows = static_cast<int>(rects_.size());
    const auto isKit = [this](int row) { return !model_->itemAt(row).isHeader(); };
    const int current = currentKitId_.isEmpty() ? -1 : model_->rowOf(keyOfKit(currentKitId_));
    if (current < 0) {
        // The first kit in sight becomes current.
        const auto [first, last]
            = rowsBetween(scrollY() + headerHeight_, scrollY() + viewport()->height());
        // Runs on to the last row, past the band in sight, so a kit is found even when only a
        // header is visible. The search starts below the stuck header.
        for (int row = first; row < std::max(last, rows); ++row) {
            if (row < rows && isKit(row)) {
                setCurrentRow(row);
                return;
            }
        }
        return;
    }
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    const int step = key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1;
    if (!vertical || !grid_) {
        for (int row = current + step; row >= 0 && row < rows; row += step) {
            if (isKit(row)) {
                setCurrentRow(row);
                return;
            }
        }
        return;
    }
    // The nearest kit on the next line up or down, by the distance of the centres.
    const QRectF from = rects_[static_cast<std::size_t>(current)];
    // With card centres at 133, 378, 622 and 867, Down from the fourth card onto a line of two
    // compares 734 with 489 and takes the second card.
    int best = -1;
    std::optional<double> lineTop;
    for (int row = current + step; row >= 0 && row < rows; row += step) {
        if (!isKit(row))
            continue;
        const QRectF rect = rects_[static_cast<std::size_t>(row)];
        // Cards of one line were given the very same lineTop, so comparing for equality is exact
        // here.
        if (rect.top() == from.top())
            continue;
        // The first kit off the starting line fixes the line to search; a kit with yet another top
        // ends it.
        if (!lineTop)
            lineTop = rect.top();
        else if (rect.top() != *lineTop)
            break;
        if (best < 0
            || std::abs(rect.center().x() - from.center().x())
                < std::abs(rects_[static_cast<std::size_t>(best)].center().x() - from.center().x()))
            best = row;
    }
    if (best >= 0)
        setCurrentRow(best);
}

// A kit without an id cannot become current, as it could not be found again.
void DesktopProjectSectionsView::setCurrentRow(int row)
{
    const QString id = idOf(model_->itemAt(row).kit);
    if (id.isEmpty())
        return;
    const int before = currentKitId_.isEmpty() ? -1 : model_->rowOf(keyOfKit(currentKitId_));
    currentKitId_ = id;
    if (before >= 0)
        updateRows(before, before);
    // Scrolls before the new tile is marked for repaint, because updateRows() works out its place
    // from the scroll position.
    scrollToKit(id);
    updateRows(row, row);
}

// Repaints the current kit, whose ring depends on hasFocus(); focusOutEvent() does the same to
// take the ring away.
void DesktopProjectSectionsView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    const int row = currentKitId_.isEmpty() ? -1 : model_->rowOf(keyOfKit(currentKitId_));
    if (row >= 0)
        updateRows(row, row);
}

void DesktopProjectSectionsView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    const int row = currentKitId_.isEmpty() ? -1 : model_->rowOf(keyOfKit(currentKitId_));
    if (row >= 0)
        updateRows(row, row);
}

void DesktopProjectSectionsView::changeEvent(QEvent *event)
{
    if (isThemeChange(event) || event->type() == QEvent::FontChange) {
        // Theme and font decide the header's height, so the layout must follow. A new language
        // changes only texts, and a repaint is enough for it.
        relayout();
        viewport()->update();
    } else if (event->type() == QEvent::LanguageChange) {
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

// Brings the tick and the pulse in line with the timer. They exist only while a timer runs, so an
// idle or paused view has no periodic repaints of its own.
void DesktopProjectSectionsView::followTimer()
{
    const RunningTimerState &state = services_.timer.state();
    const auto *running = std::get_if<RunningTimerRunning>(&state);
    const QString runningKit = running ? running->projectId : QString();
    // Pausing makes the running id empty and so ends both; resuming builds them again. A state
    // change that keeps the same kit running leaves the pulse in its rhythm.
    if (runningKit != runningKitId_) {
        runningKitId_ = runningKit;
        if (tickConnection_)
            disconnect(std::exchange(tickConnection_, {}));
        // The QPointer turns null here, and chipTileOf() then falls back to a still dot.
        delete pulse_.data();
        if (!runningKitId_.isEmpty()) {
            tickConnection_ = connect(
                &services_.tick, &SecondTick::ticked, this, &DesktopProjectSectionsView::onTick);
            pulse_ = new Pulsing(this);
            connect(pulse_.data(), &Pulsing::valueChanged, this, [this] {
                // Only the chip's dot pulses.
                const int row = model_->rowOf(keyOfKit(runningKitId_));
                if (row < 0 || !grid_ || !isVisible())
                    return;
                const QRect chip = chipRectOf(row).translated(0, -scrollY()).toAlignedRect();
                if (chip.intersects(viewport()->rect()))
                    viewport()->update(chip);
            });
        }
    }
    // Starting, pausing or stopping changes which cards offer a start.
    viewport()->update();
}

void DesktopProjectSectionsView::onTick()
{
    // The whole tile is repainted, not just the chip, because its logged time grows too. This
    // holds in the list as well, where there is no chip.
    const int row = runningKitId_.isEmpty() ? -1 : model_->rowOf(keyOfKit(runningKitId_));
    if (row >= 0)
        updateRows(row, row);
}

void DesktopProjectSectionsView::onCoverChanged(const QString &imageUrl)
{
    // Only rows in sight are looked through; the others ask for their cover when they are painted.
    // Several kits can share one picture, so the loop does not stop at the first match.
    const auto [first, last] = rowsBetween(scrollY(), scrollY() + viewport()->height());
    for (int row = first; row < last; ++row) {
        const ProjectSectionsRow &item = model_->itemAt(row);
        if (!item.isHeader() && item.kit->imageUrl.value_or(QString()).trimmed() == imageUrl)
            updateRows(row, row);
    }
}

} // namespace mosalo
