/*
 * Lays out, paints and hit-tests all tiles by arithmetic: the width gives the columns, the columns
 * give the tile size, and tileRect, tileAt and heightForWidth share those helpers, so painting,
 * clicks and the reported height agree. hovered_ and pressed_ are indexes into colors_ with -1 for
 * none, so setColors has to bring them back in line with a new list. Mouse moves go through hover,
 * which repaints the two tiles concerned and drives the tooltip timer; a press and a release on
 * the same tile make a click. Texts and colours are looked up while painting, so a theme or
 * language change needs no stored text renewed.
 */
#include "desktop/projects/panes/desktop_colors_pane_grid.h"

#include "l10n/colour_labels.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "styles/theme_style_sheet.h"
#include "utils/number_format.h"
#include "widgets/color_swatch_tile.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/project_colors_palette.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace mosalo {

namespace {

constexpr int kGridRadius = 10;
constexpr int kLinePadding = 8;
constexpr int kCodeInset = 8;
constexpr int kFlagSize = 20;
constexpr int kFlagInset = 6;
constexpr QRgb kDarkCode = 0xDE000000; // 87 % black

} // namespace

DesktopColorTilesGrid::DesktopColorTilesGrid(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and neither the hover wash nor
    // the tooltips would work.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    toolTipTimer_ = new QTimer(this);
    toolTipTimer_->setSingleShot(true);
    toolTipTimer_->setInterval(kToolTipDelayMs);
    connect(toolTipTimer_, &QTimer::timeout, this, &DesktopColorTilesGrid::showToolTip);
}

int DesktopColorTilesGrid::columnsFor(int width)
{
    // The gaps are not counted: 600 px give 600 / 148 = 4 columns, whose tiles are then (600 - 3 *
    // 10) / 4 = 142 px wide. A width of 0 still gives 2 columns, so callers can divide by the
    // result.
    return std::clamp(width / kTileMinWidth, kMinColumns, kMaxColumns);
}

void DesktopColorTilesGrid::setColors(QList<ProjectColor> colors)
{
    // An equal list changes nothing, so a hover or a press under way survives it.
    if (colors == colors_)
        return;
    const bool rowsChange = colors.size() != colors_.size();
    colors_ = std::move(colors);
    // The list is already replaced here, so tileRect gives an empty rectangle for the old index;
    // the full update below repaints the view anyway.
    if (hovered_ >= colors_.size())
        hover(-1);
    // A press begun on the old list must not become a click on whichever colour now has its index.
    pressed_ = -1;
    if (rowsChange)
        updateGeometry();
    update();
}

int DesktopColorTilesGrid::tileWidthFor(int width, int columns) const
{
    // A view narrower than its gaps would give a negative width: 5 px in 2 columns is (5 - 10) /
    // 2, which becomes 0.
    return std::max(0, (width - (columns - 1) * kGap) / columns);
}

int DesktopColorTilesGrid::lineHeight() const
{
    const QFontMetrics metrics(rolesOf(this).text.bodySmall.font());
    return metrics.height() + 2 * kLinePadding;
}

int DesktopColorTilesGrid::tileHeightFor(int tileWidth) const
{
    // paintTile works out the colour area with the same width * 3 / 5; change both together or the
    // spares line no longer fits below it.
    return tileWidth * 3 / 5 + lineHeight();
}

int DesktopColorTilesGrid::heightForWidth(int width) const
{
    if (colors_.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    // Rounds up to whole rows: 9 colours in 4 columns are (9 + 3) / 4 = 3 rows, with 2 gaps
    // between them.
    const auto rows = static_cast<int>((colors_.size() + columns - 1) / columns);
    return rows * tileHeightFor(tileWidthFor(width, columns)) + (rows - 1) * kGap;
}

QSize DesktopColorTilesGrid::sizeHint() const
{
    const int width = std::max(this->width(), 2 * kTileMinWidth + kGap);
    return { width, heightForWidth(width) };
}

QSize DesktopColorTilesGrid::minimumSizeHint() const
{
    return { 0, 0 };
}

QRect DesktopColorTilesGrid::tileRect(int index) const
{
    // The empty rectangle makes update() do nothing, so hover and the mouse handlers may pass -1
    // without a test of their own.
    if (index < 0 || index >= colors_.size())
        return {};
    const int columns = columnsFor(width());
    const int tileWidth = tileWidthFor(width(), columns);
    const int tileHeight = tileHeightFor(tileWidth);
    const int row = index / columns;
    const int column = index % columns;
    return { column * (tileWidth + kGap), row * (tileHeight + kGap), tileWidth, tileHeight };
}

int DesktopColorTilesGrid::tileAt(const QPoint &point) const
{
    if (colors_.isEmpty() || point.x() < 0 || point.y() < 0)
        return -1;
    const int columns = columnsFor(width());
    const int tileWidth = tileWidthFor(width(), columns);
    const int tileHeight = tileHeightFor(tileWidth);
    const int column = point.x() / (tileWidth + kGap);
    const int row = point.y() / (tileHeight + kGap);
    // While a button is held the pointer can be right of the view; such a column would otherwise
    // count as a tile of the next row.
    if (column >= columns)
        return -1;
    const int index = row * columns + column;
    // The last test turns away points in the gaps as well as indexes past the last colour, whose
    // rectangle is empty.
    return tileRect(index).contains(point) ? index : -1;
}

DesktopColorTilesGrid::SparesLine DesktopColorTilesGrid::sparesLineOf(
    const ProjectColor &color) const
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    const ColorScheme &scheme = rolesOf(this).scheme;
    // The order matters: the colour's own spares win over a hint about a drill type, and "none" is
    // left for when there is neither. The success colour marks only a flagged colour that has
    // spares.
    if (color.spares > 0)
        return { l10n.sparesCount(formattedBags(color.spares)),
            color.issue ? palette.success : scheme.onSurface };
    if (const std::optional<SparesOfType> hint = color.sparesHint())
        return { l10n.sparesUnderDrillType(formattedBags(hint->bags),
                     FilterLocalizations::drillTypeTitle(l10n, hint->drillType)),
            palette.accent };
    return { l10n.noneInSpares(), scheme.outline };
}

QString DesktopColorTilesGrid::toolTipOf(
    const DesktopProjectsTexts &l10n, const ProjectColor &color)
{
    QString text = colorSwatchTileToolTip(color.item);
    if (color.issue)
        text += QLatin1Char('\n') + colourIssueLabel(l10n, *color.issue);
    return text;
}

bool DesktopColorTilesGrid::event(QEvent *event)
{
    // The tooltips come from the view's own timer, after its own delay.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QWidget::event(event);
}

// The one place that changes hovered_. Moves within a tile return early, so the delay counts from
// entering the tile and is not restarted by small movements.
void DesktopColorTilesGrid::hover(int tile)
{
    if (tile == hovered_)
        return;
    const QRect before = tileRect(hovered_);
    hovered_ = tile;
    update(before);
    update(tileRect(hovered_));
    QToolTip::hideText();
    if (hovered_ >= 0)
        toolTipTimer_->start();
    else
        toolTipTimer_->stop();
}

void DesktopColorTilesGrid::showToolTip()
{
    if (hovered_ < 0 || hovered_ >= colors_.size())
        return;
    const QRect tile = tileRect(hovered_);
    // Given the tile's rectangle, Qt hides the tooltip once the pointer leaves it.
    QToolTip::showText(QCursor::pos(),
        toolTipOf(DesktopProjectsTexts::of(this), colors_.at(hovered_)),
        this,
        tile);
}

void DesktopColorTilesGrid::mouseMoveEvent(QMouseEvent *event)
{
    hover(tileAt(event->position().toPoint()));
    setCursor(hovered_ >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void DesktopColorTilesGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = tileAt(event->position().toPoint());
    // A press also cancels a tooltip still waiting; the timer starts again only when the pointer
    // enters another tile.
    toolTipTimer_->stop();
    QToolTip::hideText();
    update(tileRect(pressed_));
}

void DesktopColorTilesGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The press is cleared before the signal, so the view is at rest when the receiver runs.
    // Releasing over another tile or a gap cancels the click.
    const int pressed = pressed_;
    pressed_ = -1;
    update(tileRect(pressed));
    if (pressed >= 0 && pressed == tileAt(event->position().toPoint()))
        Q_EMIT tileClicked(colors_.at(pressed).item.colorId);
}

void DesktopColorTilesGrid::leaveEvent(QEvent *event)
{
    hover(-1);
    pressed_ = -1;
    QWidget::leaveEvent(event);
}

void DesktopColorTilesGrid::changeEvent(QEvent *event)
{
    if (isThemeChange(event) || event->type() == QEvent::LanguageChange) {
        // A theme may bring another text size, which changes lineHeight and with it the height of
        // the view.
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

void DesktopColorTilesGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int index = 0; index < colors_.size(); ++index) {
        const QRect tile = tileRect(index);
        if (tile.intersects(event->rect()))
            paintTile(painter, tile, colors_.at(index), index);
    }
}

void DesktopColorTilesGrid::paintTile(
    QPainter &painter, const QRect &tile, const ProjectColor &color, int index) const
{
    const ThemeData &theme = rolesOf(this);
    const ColorScheme &scheme = theme.scheme;
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    // The half pixel puts the 1 px border on pixel centres, so it stays sharp and inside the tile.
    const QRectF card = QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(card, kGridRadius, kGridRadius);

    painter.save();
    // The clip rounds the corners of the plain rectangles filled below; it is lifted before the
    // border, whose outer half it would cut off.
    painter.setClipPath(outline);
    painter.fillRect(card, scheme.surfaceContainerLow);
    const int areaHeight = tile.width() * 3 / 5;
    const QRect area(tile.left(), tile.top(), tile.width(), areaHeight);
    const std::optional<QColor> &value = color.item.color;
    painter.fillRect(area, value ? *value : scheme.surfaceContainerHighest);

    // The code at the lower left of the colour area.
    QFont codeFont = theme.text.labelMedium.font();
    codeFont.setWeight(QFont::Bold);
    painter.setFont(codeFont);
    // Picks a readable code: dark on a light colour (white has luminance 1), white on a dark one
    // (black has 0), muted when there is no colour value.
    const QColor codeColor = !value         ? palette.mutedText
        : relativeLuminanceOf(*value) > 0.5 ? QColor::fromRgba(kDarkCode)
                                            : QColor(Qt::white);
    painter.setPen(codeColor);
    const QRect codeBox = area.adjusted(kCodeInset, kCodeInset, -kCodeInset, -kCodeInset / 2);
    const QFontMetrics codeMetrics(codeFont);
    painter.drawText(codeBox,
        Qt::AlignLeft | Qt::AlignBottom,
        codeMetrics.elidedText(colorCodeOrId(color.item), Qt::ElideRight, codeBox.width()));

    // The spares line under it.
    const SparesLine line = sparesLineOf(color);
    const QFont lineFont = theme.text.bodySmall.font();
    painter.setFont(lineFont);
    painter.setPen(line.color);
    // QRect::bottom() is the last row inside. With an area of 85 rows in a tile of 110, the line
    // starts at row 85 and gets 109 - 84 = 25 rows.
    const QRect lineBox(tile.left() + kLinePadding,
        area.bottom() + 1,
        tile.width() - 2 * kLinePadding,
        tile.bottom() - area.bottom());
    painter.drawText(lineBox,
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(lineFont).elidedText(line.text, Qt::ElideRight, lineBox.width()));

    // Hover and press wash the whole card.
    if (index == pressed_)
        painter.fillRect(card, withOpacity(scheme.onSurface, 0.12));
    else if (index == hovered_)
        painter.fillRect(card, withOpacity(scheme.onSurface, 0.06));
    painter.restore();

    painter.setPen(QPen(index == hovered_ ? scheme.outline : scheme.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    if (color.issue) {
        // The flag mark: an attention-coloured disc in a white ring with an exclamation mark.
        const QRectF mark(tile.right() - kFlagInset - kFlagSize + 1,
            tile.top() + kFlagInset,
            kFlagSize,
            kFlagSize);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(palette.attention);
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        Icon::paint(painter, mark.adjusted(4, 4, -4, -4), Icons::priorityHigh, Qt::white);
    }
}

} // namespace mosalo
