#pragma once

#include <QColor>
#include <QObject>
#include <QWidget>

class QVariantAnimation;

namespace mosalo {

// A pulse value swinging from 0.4 to 1.0 and back, one second each way, eased in and out,
// for as long as it lives. Views connect to valueChanged() and redraw; the animation goes
// with the object.
class Pulsing final : public QObject {
    Q_OBJECT
public:
    static constexpr double kLow = 0.4;
    static constexpr double kHigh = 1.0;
    static constexpr int kHalfPeriodMs = 1000;

    explicit Pulsing(QObject *parent = nullptr);

    [[nodiscard]] double value() const { return value_; }

Q_SIGNALS:
    void valueChanged(double value);

private:
    QVariantAnimation *animation_ = nullptr;
    double value_ = kLow;
};

// A "live" dot: a circle of the given diameter whose fill is the colour at the pulse value as
// opacity, with a glow of the colour at half that opacity around it. The widget keeps room
// for the glow around the dot (glowMargin() on every side).
class PulsingDot final : public QWidget {
    Q_OBJECT
public:
    PulsingDot(const QColor &color, int diameter, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    [[nodiscard]] double opacity() const { return pulse_->value(); }
    [[nodiscard]] int glowMargin() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Pulsing *pulse_ = nullptr;
    QColor color_;
    int diameter_ = 8;
};

} // namespace mosalo
