#include "desktop/colors/desktop_colors_wall.h"

#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "utils/number_format.h"
#include "widgets/color_swatch_tile.h"
#include "widgets/icon.h"

#include <QFontMetricsF>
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

constexpr double kSideInset = 20;
constexpr double kGridTopInset = 4;
constexpr double kGridBottomInset = 16;
constexpr double kEndSpace = 20;
constexpr double kChevronSize = 18;
constexpr double kHeadingLetterSpacing = 1.2;
constexpr double kCountGap = 8;

QFont headingFont(const ThemeData &theme)
{
    TextStyle style = theme.text.labelSmall;
    style.letterSpacing = kHeadingLetterSpacing;
    return style.font();
}

} // namespace

DesktopColorsWall::DesktopColorsWall(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("colorsWall"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(static_cast<int>(kTileHeight + kGap) / 2);
}

DesktopColorsWall::~DesktopColorsWall() = default;

std::optional<QString> DesktopColorsWall::badgeOf(const ColorCellData &cell)
{
    const double bags = cell.bags();
    if (!(bags > 0))
        return std::nullopt;
    return formattedDouble(bags);
}

bool DesktopColorsWall::sameShape(const QList<SectionWithColors> &next) const
{
    if (next.size() != sections_.size())
        return false;
    for (qsizetype s = 0; s < next.size(); ++s) {
        const SectionWithColors &a = sections_.at(s);
        const SectionWithColors &b = next.at(s);
        if (a.name != b.name || a.open != b.open || a.cells.size() != b.cells.size())
            return false;
        for (qsizetype i = 0; i < a.cells.size(); ++i) {
            if (a.cells.at(i).item.colorId != b.cells.at(i).item.colorId)
                return false;
        }
    }
    return true;
}

void DesktopColorsWall::setSections(const QList<SectionWithColors> &sections)
{
    if (!sameShape(sections)) {
        sections_ = sections;
        relayout();
        viewport()->update();
        return;
    }
    // The same tiles in the same places: only those whose content changed are painted again.
    const int y0 = scrollY();
    const QRect visible = viewport()->rect();
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const SectionWithColors &next = sections.at(s);
        const SectionWithColors &shown = sections_.at(s);
        if (next.cells == shown.cells)
            continue;
        const Laid &laid = laid_[static_cast<std::size_t>(s)];
        for (qsizetype i = 0; i < next.cells.size(); ++i) {
            if (next.cells.at(i) == shown.cells.at(i) || !next.open)
                continue;
            const QRect rect = tileRectIn(laid, static_cast<int>(i))
                                   .translated(0, -y0)
                                   .toAlignedRect()
                                   .adjusted(-1, -1, 1, 1);
            if (rect.intersects(visible))
                viewport()->update(rect);
        }
    }
    sections_ = sections;
}

void DesktopColorsWall::setSelectedId(const std::optional<QString> &colorId)
{
    if (colorId == selected_)
        return;
    const std::optional<QString> before = std::exchange(selected_, colorId);
    if (before)
        updateTilesOf(*before);
    if (selected_)
        updateTilesOf(*selected_);
}

void DesktopColorsWall::updateTilesOf(const QString &colorId)
{
    const int y0 = scrollY();
    for (qsizetype s = 0; s < sections_.size(); ++s) {
        const SectionWithColors &section = sections_.at(s);
        if (!section.open)
            continue;
        for (qsizetype i = 0; i < section.cells.size(); ++i) {
            if (section.cells.at(i).item.colorId == colorId)
                viewport()->update(
                    tileRectIn(laid_[static_cast<std::size_t>(s)], static_cast<int>(i))
                        .translated(0, -y0)
                        .toAlignedRect()
                        .adjusted(-1, -1, 1, 1));
        }
    }
}

QRect DesktopColorsWall::tileRect(const QString &colorId) const
{
    for (qsizetype s = 0; s < sections_.size(); ++s) {
        const SectionWithColors &section = sections_.at(s);
        if (!section.open)
            continue;
        for (qsizetype i = 0; i < section.cells.size(); ++i) {
            if (section.cells.at(i).item.colorId == colorId)
                return tileRectIn(laid_[static_cast<std::size_t>(s)], static_cast<int>(i))
                    .translated(0, -scrollY())
                    .toRect();
        }
    }
    return {};
}

QRect DesktopColorsWall::headerRect(const QString &sectionName) const
{
    for (qsizetype s = 0; s < sections_.size(); ++s) {
        if (sections_.at(s).name != sectionName)
            continue;
        const double width = viewport()->width();
        if (const StuckHeader stuck = stuckHeader(); stuck.section == s)
            return QRectF(0, stuck.top, width, kHeaderHeight).toRect();
        return QRectF(0, laid_[static_cast<std::size_t>(s)].top - scrollY(), width, kHeaderHeight)
            .toRect();
    }
    return {};
}

int DesktopColorsWall::scrollY() const
{
    return verticalScrollBar()->value();
}

double DesktopColorsWall::tileWidth() const
{
    const double usable = std::max(0.0, viewport()->width() - 2 * kSideInset);
    return std::max(0.0, (usable - (columns_ - 1) * kGap) / columns_);
}

QRectF DesktopColorsWall::tileRectIn(const Laid &laid, int index) const
{
    const double width = tileWidth();
    const int column = index % columns_;
    const int line = index / columns_;
    const double x = std::round(kSideInset + column * (width + kGap));
    const double y = laid.gridTop + line * (kTileHeight + kGap);
    return { x, y, std::floor(width), kTileHeight };
}

void DesktopColorsWall::relayout()
{
    const double usable = std::max(0.0, viewport()->width() - 2 * kSideInset);
    columns_ = std::max(1, static_cast<int>(std::ceil((usable + kGap) / (kMaxTileWidth + kGap))));
    laid_.clear();
    laid_.reserve(static_cast<std::size_t>(sections_.size()));
    double y = 0;
    for (const SectionWithColors &section : std::as_const(sections_)) {
        Laid laid;
        laid.top = y;
        y += kHeaderHeight;
        laid.gridTop = y + kGridTopInset;
        if (section.open && !section.cells.isEmpty()) {
            const auto lines = (section.cells.size() + columns_ - 1) / columns_;
            y = laid.gridTop + static_cast<double>(lines) * kTileHeight
                + static_cast<double>(lines - 1) * kGap + kGridBottomInset;
        }
        laid.bottom = y;
        laid_.push_back(laid);
    }
    contentHeight_ = y + kEndSpace;
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(1, page));
    bar->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight_)) - page));
}

StuckHeader DesktopColorsWall::stuckHeader() const
{
    return stuckHeaderAt(
        static_cast<int>(laid_.size()),
        [this](int index) { return laid_[static_cast<std::size_t>(index)].top; },
        scrollY(),
        kHeaderHeight);
}

DesktopColorsWall::Hit DesktopColorsWall::hitAt(QPoint point) const
{
    if (!viewport()->rect().contains(point))
        return {};
    const StuckHeader stuck = stuckHeader();
    if (stuck.section >= 0 && point.y() >= stuck.top && point.y() < stuck.top + kHeaderHeight)
        return { stuck.section, -1 };
    const double y = point.y() + scrollY();
    const auto after = std::upper_bound(
        laid_.begin(), laid_.end(), y, [](double at, const Laid &laid) { return at < laid.top; });
    if (after == laid_.begin())
        return {};
    const auto index = static_cast<int>(after - laid_.begin()) - 1;
    const Laid &laid = laid_[static_cast<std::size_t>(index)];
    if (y >= laid.bottom)
        return {};
    if (y < laid.top + kHeaderHeight)
        return { index, -1 };
    const SectionWithColors &section = sections_.at(index);
    if (!section.open || y < laid.gridTop)
        return {};
    const double width = tileWidth();
    const double x = point.x() - kSideInset;
    if (x < 0 || width <= 0)
        return {};
    const int column = static_cast<int>(x / (width + kGap));
    const int line = static_cast<int>((y - laid.gridTop) / (kTileHeight + kGap));
    if (column >= columns_)
        return {};
    const int tile = line * columns_ + column;
    if (tile >= section.cells.size() || !tileRectIn(laid, tile).contains(QPointF(point.x(), y)))
        return {};
    return { index, tile };
}

void DesktopColorsWall::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const QRect area = event->rect();
    painter.fillRect(area, theme.scheme.surface);
    if (laid_.empty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const double y0 = scrollY();
    const double top = y0 + area.top() - 2;
    const double bottom = y0 + area.bottom() + 2;
    const double width = viewport()->width();
    ColorSwatchTileContent tile;
    for (std::size_t s = 0; s < laid_.size(); ++s) {
        const Laid &laid = laid_[s];
        if (laid.bottom < top)
            continue;
        if (laid.top > bottom)
            break;
        const SectionWithColors &section = sections_.at(static_cast<qsizetype>(s));
        if (laid.top + kHeaderHeight >= top)
            paintHeader(
                painter, QRectF(0, laid.top - y0, width, kHeaderHeight), static_cast<int>(s));
        if (!section.open)
            continue;
        // Only the lines of tiles that meet the band.
        const double lineStep = kTileHeight + kGap;
        const int firstLine = std::max(0, static_cast<int>((top - laid.gridTop) / lineStep));
        const int lastLine = static_cast<int>(std::ceil((bottom - laid.gridTop) / lineStep));
        const auto first = static_cast<qsizetype>(firstLine) * columns_;
        const auto end
            = std::min(section.cells.size(), static_cast<qsizetype>(lastLine + 1) * columns_);
        for (qsizetype i = first; i < end; ++i) {
            const ColorCellData &cell = section.cells.at(i);
            tile.item = cell.item;
            tile.selected = selected_ == cell.item.colorId;
            tile.badge = badgeOf(cell);
            tile.caption = cell.kitsCount >= 1
                ? std::optional<QString>(l10n.projectsCountShort(cell.kitsCount))
                : std::nullopt;
            paintColorSwatchTile(
                painter, tileRectIn(laid, static_cast<int>(i)).translated(0, -y0), tile, theme);
        }
    }
    const StuckHeader stuck = stuckHeader();
    if (stuck.section >= 0 && laid_[static_cast<std::size_t>(stuck.section)].top < y0) {
        const QRectF rect(0, stuck.top, width, kHeaderHeight);
        if (rect.intersects(area))
            paintHeader(painter, rect, stuck.section);
    }
}

void DesktopColorsWall::paintHeader(QPainter &painter, const QRectF &rect, int index) const
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const ColorScheme &s = theme.scheme;
    painter.fillRect(rect, s.surface);
    const SectionWithColors &section = sections_.at(index);
    const QFont font = headingFont(theme);
    const QFontMetricsF metrics(font);
    const QRectF chevron(rect.right() - kSideInset - kChevronSize,
        rect.center().y() - kChevronSize / 2,
        kChevronSize,
        kChevronSize);
    const QString count = QString::number(section.cells.size());
    const double countWidth = metrics.horizontalAdvance(count);
    const double nameRoom
        = std::max(0.0, chevron.left() - 8 - rect.left() - kSideInset - kCountGap - countWidth);
    const QString name = metrics.elidedText(section.name.toUpper(), Qt::ElideRight, nameRoom);
    const double nameWidth = metrics.horizontalAdvance(name);
    painter.setFont(font);
    painter.setPen(s.onSurfaceVariant);
    const QRectF nameBox(rect.left() + kSideInset, rect.top(), nameWidth + 1, rect.height());
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter.setPen(s.outline);
    painter.drawText(QRectF(nameBox.right() + kCountGap, rect.top(), countWidth + 1, rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        count);
    // Down while open, right while closed.
    painter.save();
    painter.translate(chevron.center());
    if (!section.open)
        painter.rotate(-90);
    Icon::paint(painter,
        QRectF(-kChevronSize / 2, -kChevronSize / 2, kChevronSize, kChevronSize),
        Icons::expandMore,
        s.outline);
    painter.restore();
}

void DesktopColorsWall::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    viewport()->update();
}

void DesktopColorsWall::scrollContentsBy(int, int)
{
    // Repainted rather than scrolled: the stuck header does not move with the content.
    viewport()->update();
}

bool DesktopColorsWall::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        if (hit.tile >= 0) {
            const Laid &laid = laid_[static_cast<std::size_t>(hit.section)];
            const QRect shown = tileRectIn(laid, hit.tile).translated(0, -scrollY()).toRect();
            QToolTip::showText(help->globalPos(),
                colorSwatchTileToolTip(sections_.at(hit.section).cells.at(hit.tile).item),
                viewport(),
                shown);
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DesktopColorsWall::mousePressEvent(QMouseEvent *event)
{
    pressed_ = {};
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressed_ = hitAt(event->position().toPoint());
    event->setAccepted(pressed_.section >= 0);
}

void DesktopColorsWall::mouseReleaseEvent(QMouseEvent *event)
{
    const Hit pressed = std::exchange(pressed_, {});
    if (event->button() != Qt::LeftButton || pressed.section < 0) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const Hit released = hitAt(event->position().toPoint());
    if (released.section != pressed.section || released.tile != pressed.tile)
        return; // released elsewhere: no click
    const SectionWithColors &section = sections_.at(pressed.section);
    if (pressed.tile < 0)
        Q_EMIT sectionClicked(section.name);
    else
        Q_EMIT colorClicked(section.cells.at(pressed.tile).item.colorId);
}

void DesktopColorsWall::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    const Qt::CursorShape shape = hit.section >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void DesktopColorsWall::changeEvent(QEvent *event)
{
    if (isThemeChange(event) || event->type() == QEvent::LanguageChange)
        viewport()->update();
    QAbstractScrollArea::changeEvent(event);
}

} // namespace mosalo
