/*
 * Paints an antialiased rounded rectangle over its whole fixed area and repaints when the colour
 * really changes.
 */
#include "widgets/filled_shape.h"

#include <QPainter>

namespace mosalo {

FilledShape::FilledShape(QSize size, qreal radius, QWidget *parent)
    : QWidget(parent)
    , radius_(radius)
{
    setFixedSize(size);
    // Clicks pass through to the widget underneath, so the shape can decorate a control without
    // blocking it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FilledShape::setColor(const QColor &color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void FilledShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

} // namespace mosalo
