/*
 * Draws a colour as a rounded, bordered square, or as an icon when it has no colour value. The
 * free function does the drawing with any painter, and the widget passes it its own rectangle,
 * item and the palette current at paint time. Lengths derive from the shorter side, apart from the
 * one-pixel border.
 */
#include "widgets/project_color_swatch.h"

#include "styles/icon_codes.h"
#include "widgets/icon.h"
#include "widgets/project_colors_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace mosalo {

namespace {

constexpr double kCornerFactor = 0.23;
constexpr double kIconFactor = 0.6;

} // namespace

void paintProjectColorSwatch(QPainter &painter,
    const QRectF &square,
    const ColorCodeItem &item,
    const ProjectColorsPalette &palette)
{
    const double side = std::min(square.width(), square.height());
    if (side <= 0.0)
        return;
    // A box that is not square gets the largest centred square: 40 by 30 gives a side of 30, moved
    // in by 5 at left and right.
    const QRectF box(square.center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side));
    const double radius = kCornerFactor * side;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (item.color) {
        QPainterPath fill;
        fill.addRoundedRect(box, radius, radius);
        painter.fillPath(fill, *item.color);
    } else {
        const double iconSide = kIconFactor * side;
        const QRectF iconBox(
            box.center() - QPointF(iconSide / 2.0, iconSide / 2.0), QSizeF(iconSide, iconSide));
        Icon::paint(painter, iconBox, Icons::palette, palette.mutedText);
    }
    // The hairline lies inside the square, so the swatch never grows past its side.
    QPen border(palette.swatchBorder, 1.0);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen reaches half a pixel to either side of its path, hence the inset of 0.5. The
    // radius shrinks by the same amount to stay parallel to the fill: 8.28 becomes 7.78 for a side
    // of 36.
    const QRectF line = box.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(line, radius - 0.5, radius - 0.5);
    painter.restore();
}

ProjectColorSwatch::ProjectColorSwatch(ColorCodeItem item, int size, QWidget *parent)
    : QWidget(parent)
    , item_(std::move(item))
{
    setFixedSize(size, size);
}

void ProjectColorSwatch::setItem(ColorCodeItem item)
{
    if (item_ == item)
        return;
    item_ = std::move(item);
    // The size is fixed by the constructor, so a new item needs no new layout.
    update();
}

void ProjectColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintProjectColorSwatch(painter, QRectF(rect()), item_, ProjectColorsPalette::of(this));
}

} // namespace mosalo
