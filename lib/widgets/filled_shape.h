#pragma once

#include <QColor>
#include <QWidget>

namespace mosalo {

// A fixed-size rounded rectangle of one colour (a circle when the radius is half its side):
// drag handles, icon backdrops, dots.
class FilledShape final : public QWidget {
    Q_OBJECT
public:
    FilledShape(QSize size, qreal radius, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    [[nodiscard]] QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
    qreal radius_ = 0;
};

} // namespace mosalo
