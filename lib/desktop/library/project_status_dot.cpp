/*
 * Draws a kit status as a small filled circle, either as a widget of fixed size or straight onto a
 * delegate's painter. Both ways end in the static paint(), so they look the same.
 */
#include "desktop/library/project_status_dot.h"

#include "styles/status_colors.h"

#include <QPainter>

namespace mosalo {

ProjectStatusDot::ProjectStatusDot(ProjectStatusTypes status, QWidget *parent)
    : QWidget(parent)
    , status_(status)
{
    setFixedSize(kDiameter, kDiameter);
}

void ProjectStatusDot::setStatus(ProjectStatusTypes status)
{
    if (status_ == status)
        return;
    status_ = status;
    update();
}

QSize ProjectStatusDot::sizeHint() const
{
    return { kDiameter, kDiameter };
}

void ProjectStatusDot::paint(QPainter &painter, QPointF centre, ProjectStatusTypes status)
{
    // The painter may belong to a delegate that goes on drawing, so its pen, brush and hints are
    // put back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(getStatusColor(status));
    constexpr double radius = kDiameter / 2.0;
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void ProjectStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // QRectF gives the true middle, 3.5 of 7; QRect would round it to 3.
    paint(painter, QRectF(rect()).center(), status_);
}

} // namespace mosalo
