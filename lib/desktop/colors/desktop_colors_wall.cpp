/*
 * Keeps the section list and the selected colour, and answers the base class's questions about
 * them: how many tiles each box has, what a tile or header looks like, what a click means. Box s
 * is section s and tile i is its cell i, so the layout handed over in relayout() and sections_
 * must agree in shape. setSections() therefore chooses between a new layout and repainting single
 * tiles. A paint reads sections_ and selected_ afresh, and beginPaint() has to run before the
 * first paintTile().
 */
#include "desktop/colors/desktop_colors_wall.h"

#include "l10n/texts/desktop_colors_texts.h"
#include "styles/app_theme.h"
#include "utils/number_format.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

constexpr double kCountGap = 8;

} // namespace

DesktopColorsWall::DesktopColorsWall(QWidget *parent)
    : DesktopTileSections({ .maxTileWidth = kMaxTileWidth,
                              .tileHeight = kTileHeight,
                              .gap = kGap,
                              .headerHeight = kHeaderHeight },
        parent)
{
    setObjectName(QStringLiteral("colorsWall"));
    setFocusPolicy(Qt::NoFocus);
}

DesktopColorsWall::~DesktopColorsWall() = default;

// Written as a negated comparison so that NaN gets no badge either, along with zero and negative
// counts.
std::optional<QString> DesktopColorsWall::badgeOf(const ColorCellData &cell)
{
    const double bags = cell.bags();
    if (!(bags > 0))
        return std::nullopt;
    return formattedDouble(bags);
}

// The sizes are compared before any index is used, so the loops can read both lists with one pair
// of indices. Names count because headers show them, and open states because they decide which
// tiles take up room. Cell content other than the colour id is left to setSections().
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
    // A change of shape moves tiles, so the list is replaced first and relayout() then counts the
    // new one.
    if (!sameShape(sections)) {
        sections_ = sections;
        relayout();
        viewport()->update();
        return;
    }
    // The same tiles in the same places: only those whose content changed are painted again.
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const SectionWithColors &next = sections.at(s);
        const SectionWithColors &shown = sections_.at(s);
        // Tiles of a closed section are not on screen, and its header shows only the name and the
        // cell count, which sameShape() has found equal. Nothing there needs painting.
        if (next.cells == shown.cells || !next.open)
            continue;
        for (qsizetype i = 0; i < next.cells.size(); ++i) {
            if (next.cells.at(i) != shown.cells.at(i))
                updateTile(static_cast<int>(s), static_cast<int>(i));
        }
    }
    // Assigned after the loop, since `shown` points into the old list. Closed sections get their
    // new content here too, ready for when they open.
    sections_ = sections;
}

// The id is not checked against the sections: one that no open section shows repaints nothing, yet
// it is kept, and its tile is drawn selected once a list brings it into sight.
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

// Goes on after a match, because the same colour may stand in more than one section and every copy
// shows the selection.
void DesktopColorsWall::updateTilesOf(const QString &colorId)
{
    for (qsizetype s = 0; s < sections_.size(); ++s) {
        const SectionWithColors &section = sections_.at(s);
        if (!section.open)
            continue;
        for (qsizetype i = 0; i < section.cells.size(); ++i) {
            if (section.cells.at(i).item.colorId == colorId)
                updateTile(static_cast<int>(s), static_cast<int>(i));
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
                return shownTileRect(static_cast<int>(s), static_cast<int>(i));
        }
    }
    return {};
}

QRect DesktopColorsWall::headerRect(const QString &sectionName) const
{
    for (qsizetype s = 0; s < sections_.size(); ++s) {
        if (sections_.at(s).name == sectionName)
            return shownHeaderRect(static_cast<int>(s));
    }
    return {};
}

int DesktopColorsWall::columnsFor(double usable) const
{
    // Rounding up makes tiles narrower than the maximum rather than wider. A usable width of 592
    // gives 600 / 120 = 5 columns of exactly 112; 600 gives 608 / 120 = 5.07, so 6 columns with
    // (600 - 5 * 8) / 6 = 93.3 each. The lower bound of 1 covers a width of zero or less.
    return std::max(1, static_cast<int>(std::ceil((usable + kGap) / (kMaxTileWidth + kGap))));
}

void DesktopColorsWall::relayout()
{
    std::vector<Box> boxes;
    boxes.reserve(static_cast<std::size_t>(sections_.size()));
    // A closed section still reports its full tile count, so box and tile indices match sections_
    // whatever is open.
    for (const SectionWithColors &section : std::as_const(sections_))
        boxes.push_back({ .tiles = static_cast<int>(section.cells.size()), .open = section.open });
    layOut(std::move(boxes));
}

void DesktopColorsWall::beginPaint(const ThemeData &)
{
    // Looked up once per paint instead of once per tile; paintTile() dereferences it unchecked.
    l10n_ = &DesktopColorsTexts::of(this);
}

void DesktopColorsWall::paintTile(
    QPainter &painter, const QRectF &rect, int box, int index, const ThemeData &theme)
{
    const ColorCellData &cell = sections_.at(box).cells.at(index);
    tile_.item = cell.item;
    // With nothing selected the optional is empty and equals no id.
    tile_.selected = selected_ == cell.item.colorId;
    tile_.badge = badgeOf(cell);
    // Badge and caption are set to nullopt when there is nothing to show, otherwise the reused
    // tile_ would carry the previous tile's text over.
    tile_.caption = cell.kitsCount >= 1
        ? std::optional<QString>(l10n_->projectsCountShort(cell.kitsCount))
        : std::nullopt;
    paintColorSwatchTile(painter, rect, tile_, theme);
}

const ColorCodeItem &DesktopColorsWall::tileItem(int box, int index) const
{
    return sections_.at(box).cells.at(index).item;
}

void DesktopColorsWall::clicked(int box, int index)
{
    const SectionWithColors &section = sections_.at(box);
    // A negative index stands for the header of the box.
    if (index < 0)
        Q_EMIT sectionClicked(section.name);
    else
        Q_EMIT colorClicked(section.cells.at(index).item.colorId);
}

void DesktopColorsWall::paintHeader(QPainter &painter, const QRectF &rect, int box) const
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const ColorScheme &s = theme.scheme;
    painter.fillRect(rect, s.surface);
    const SectionWithColors &section = sections_.at(box);
    const QFont font = headingFont(theme);
    const QFontMetricsF metrics(font);
    const QRectF chevron = chevronRect(rect);
    const QString count = QString::number(section.cells.size());
    const double countWidth = metrics.horizontalAdvance(count);
    // The count is measured first and keeps its full width; the name gets what is left before the
    // chevron and is elided to that. With the chevron 300 from the left edge and a count 20 wide,
    // 300 - 8 - 8 - 20 = 264 remain, less the side inset. The floor of 0 covers a very narrow
    // wall.
    const double nameRoom
        = std::max(0.0, chevron.left() - 8 - rect.left() - kSideInset - kCountGap - countWidth);
    const QString name = metrics.elidedText(section.name.toUpper(), Qt::ElideRight, nameRoom);
    const double nameWidth = metrics.horizontalAdvance(name);
    painter.setFont(font);
    painter.setPen(s.onSurfaceVariant);
    // One unit more than measured, so that rounding does not clip the last letter.
    const QRectF nameBox(rect.left() + kSideInset, rect.top(), nameWidth + 1, rect.height());
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter.setPen(s.outline);
    painter.drawText(QRectF(nameBox.right() + kCountGap, rect.top(), countWidth + 1, rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        count);
    // Down while open, right while closed.
    paintChevron(painter, chevron, section.open ? 0 : -90, s.outline);
}

void DesktopColorsWall::changeEvent(QEvent *event)
{
    // Tile and header sizes do not depend on language or theme, so a repaint is enough and no new
    // layout is made.
    if (isThemeChange(event) || event->type() == QEvent::LanguageChange)
        viewport()->update();
    DesktopTileSections::changeEvent(event);
}

} // namespace mosalo
