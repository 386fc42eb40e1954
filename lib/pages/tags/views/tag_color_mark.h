#pragma once

#include "models/tag.h"

#include <QWidget>

class QPainter;

namespace mosalo {
struct ThemeData;

// A small square in a tag's mark tone, its corners rounded by a quarter of its side: a tag
// shown without its label (filter rows, covers, tiles).
class TagColorMark final : public QWidget {
    Q_OBJECT
public:
    TagColorMark(TagColor color, double side, QWidget *parent = nullptr);

    void setColor(TagColor color);
    [[nodiscard]] TagColor color() const { return color_; }
    [[nodiscard]] double side() const { return side_; }

    [[nodiscard]] QSize sizeHint() const override;

    // Draws the mark with its top left corner at `topLeft`.
    static void paint(QPainter &painter,
        const QPointF &topLeft,
        double side,
        TagColor color,
        const ThemeData &theme);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    TagColor color_ = TagColor::gray;
    double side_ = 8.0;
};

} // namespace mosalo
