/*
 * Paints a translucent grey cover with a ring and keeps pointer events from the page beneath.
 * setActive stores the share done and starts or stops an endless animation. Each animation step
 * merely asks for a repaint, and paintEvent draws either the stored share or the animation's
 * current angle.
 */
#include "pages/projects/progress_photos/photo_busy_overlay.h"

#include "styles/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

constexpr qreal kRingRadius = 18;

} // namespace

PhotoBusyOverlay::PhotoBusyOverlay(const QString &objectName, Ring ring, QWidget *parent)
    : QWidget(parent)
    , ring_(ring)
    , spinner_(new QVariantAnimation(this))
{
    setObjectName(objectName);
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(1000);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    hide();
}

void PhotoBusyOverlay::setActive(bool active, std::optional<double> progress)
{
    progress_ = progress;
    setVisible(active);
    // The animation runs only while the overlay is active without a known share, so nothing keeps
    // ticking after it is dismissed.
    if (active && !progress_)
        spinner_->start();
    else
        spinner_->stop();
    if (active)
        raise();
    update();
}

void PhotoBusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(128, 128, 128, 77));
    const QPointF c = QRectF(rect()).center();
    const QRectF ring(c.x() - kRingRadius, c.y() - kRingRadius, 2 * kRingRadius, 2 * kRingRadius);
    const QColor color
        = ring_ == Ring::primary ? AppTheme::of(this).app().scheme.primary : QColor(Qt::white);
    painter.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap));
    if (progress_) {
        const double share = std::clamp(*progress_, 0.0, 1.0);
        // QPainter counts sixteenths of a degree, anticlockwise from three o'clock: 90 * 16 starts
        // at the top and a negative span runs clockwise. A share of 0.25 gives -1440, a quarter
        // turn.
        painter.drawArc(ring, 90 * 16, -int(std::lround(share * 360 * 16)));
    } else {
        painter.drawArc(ring, int(-spinner_->currentValue().toDouble() * 16), 270 * 16);
    }
}

void PhotoBusyOverlay::mousePressEvent(QMouseEvent *event)
{
    // Qt passes an ignored mouse event on to the parent widget; accepting it ends it here.
    event->accept();
}

void PhotoBusyOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void PhotoBusyOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void PhotoBusyOverlay::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void PhotoBusyOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace mosalo
