/*
 * Draws a small rounded square in the mark tone of a tag colour, as a fixed-size widget or
 * directly through the static paint(). The tone is looked up on each paint, so a new colour or
 * theme needs only a repaint.
 */
#include "pages/tags/views/tag_color_mark.h"

#include "pages/tags/views/tag_tones.h"
#include "styles/app_theme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace mosalo {

TagColorMark::TagColorMark(TagColor color, double side, QWidget *parent)
    : QWidget(parent)
    , color_(color)
    , side_(side)
{
    setObjectName(QStringLiteral("tagColorMark"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TagColorMark::setColor(TagColor color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

QSize TagColorMark::sizeHint() const
{
    // Rounded up so that a fractional side fits: 8.5 asks for 9 pixels, while the square is still
    // drawn at 8.5.
    const int side = static_cast<int>(std::ceil(side_));
    return { side, side };
}

void TagColorMark::paint(
    QPainter &painter, const QPointF &topLeft, double side, TagColor color, const ThemeData &theme)
{
    if (side <= 0)
        return;
    // The painter may belong to a caller that draws more with it, so its pen, brush and hints are
    // put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TagTones::of(theme, color).mark);
    painter.drawRoundedRect(QRectF(topLeft, QSizeF(side, side)), side / 4.0, side / 4.0);
    painter.restore();
}

void TagColorMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), side_, color_, AppTheme::of(this).rolesFor(this));
}

void TagColorMark::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

} // namespace mosalo
