#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;
class QPainterPath;
class QRectF;

namespace mosalo {

// A rounded panel holding one view: the background and a 1 px border in the given colours,
// the child clipped to the rounded shape. Cards, sheets, page sheets and page dialogs use it.
struct ThemeData;

class RoundedFrame final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor border; // invalid: no border
        int radius = 12;
        bool topCornersOnly = false;
        bool operator==(const Look &) const = default;
    };

    // The look from the theme's roles: taken from the roles the frame paints with
    // (AppTheme::rolesFor) when built and again whenever the theme or the frame's place changes.
    using LookOf = std::function<Look(const ThemeData &)>;

    RoundedFrame(QWidget *child, Look look, QWidget *parent = nullptr);
    RoundedFrame(QWidget *child, LookOf lookOf, QWidget *parent = nullptr);

    void setLook(Look look);
    [[nodiscard]] const Look &look() const { return look_; }
    [[nodiscard]] QWidget *child() const { return child_; }
    [[nodiscard]] QPainterPath shape() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Edge;
    void updateMask();
    void followTheme();

    QWidget *child_ = nullptr;
    Edge *edge_ = nullptr;
    Look look_;
    LookOf lookOf_;
};

// A soft drop shadow under a rounded rectangle, painted in layers (no blur pass on paint).
void paintSoftShadow(QPainter &painter,
    const QRectF &box,
    qreal radius,
    const QColor &color,
    qreal offsetY,
    qreal blur);

} // namespace mosalo
