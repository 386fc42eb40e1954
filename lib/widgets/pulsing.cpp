/*
 * Runs an endless animation that yields a pulse value, and draws a glowing dot from it. The
 * animation's progress is folded into an up-and-down curve, stored and then signalled; the dot
 * answers the signal with a repaint and reads the stored value while painting. The dot's size and
 * its glow are both worked out from the diameter, so glowMargin() and paintEvent() must use the
 * same fractions.
 */
#include "widgets/pulsing.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

namespace mosalo {

Pulsing::Pulsing(QObject *parent)
    : QObject(parent)
    , animation_(new QVariantAnimation(this))
{
    // One run goes up and back down; the curve eases both halves in and out.
    animation_->setDuration(2 * kHalfPeriodMs);
    // Progress jumps from 1 back to 0 between loops, but both ends map to kLow, so no jump shows.
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &progress) {
        const double t = progress.toDouble();
        // Folds progress into a rise and a fall: 0.25 and 0.75 both give 0.5, which eases to 0.5
        // and ends as 0.7, while 0.5 gives the peak of 1.0.
        const double there = t < 0.5 ? t * 2.0 : (1.0 - t) * 2.0;
        const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(there);
        // Stored before the signal, so a slot that calls value() reads the new number.
        value_ = kLow + (kHigh - kLow) * eased;
        Q_EMIT valueChanged(value_);
    });
    animation_->start();
}

PulsingDot::PulsingDot(const QColor &color, int diameter, QWidget *parent)
    : QWidget(parent)
    , pulse_(new Pulsing(this))
    , color_(color)
    , diameter_(diameter)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    connect(pulse_, &Pulsing::valueChanged, this, qOverload<>(&QWidget::update));
}

void PulsingDot::setColor(const QColor &color)
{
    color_ = color;
    update();
}

int PulsingDot::glowMargin() const
{
    // Spread d/6 plus half of the blur 2d/3.
    return qCeil(diameter_ / 6.0 + diameter_ / 3.0);
}

QSize PulsingDot::sizeHint() const
{
    // A diameter of 12 has a margin of 2 + 4 = 6 on either side, which makes the widget 24 wide.
    const int side = diameter_ + 2 * glowMargin();
    return { side, side };
}

void PulsingDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const double opacity = pulse_->value();
    const double radius = diameter_ / 2.0;
    const double spread = diameter_ / 6.0;
    const double blur = diameter_ * 2.0 / 3.0;

    QColor glow = color_;
    glow.setAlphaF(static_cast<float>(opacity / 2.0));
    QColor clear = glow;
    clear.setAlpha(0);
    // For a diameter of 12 the glow reaches 6 + 2 + 4 = 12 from the centre. It is even up to (6 +
    // 2 - 4) / 12, a third of the way, then fades out to the rim.
    const double outer = radius + spread + blur / 2.0;
    QRadialGradient gradient(centre, outer);
    gradient.setColorAt(0.0, glow);
    gradient.setColorAt((radius + spread - blur / 2.0) / outer, glow);
    gradient.setColorAt(1.0, clear);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);

    QColor fill = color_;
    fill.setAlphaF(static_cast<float>(opacity));
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace mosalo
