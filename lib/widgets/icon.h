#pragma once

#include "styles/icon_codes.h"

#include <QColor>
#include <QWidget>

class QIcon;
class QPixmap;

namespace mosalo {

// One glyph of the icons font, drawn in a square of the given side. Every icon of the program
// goes through here, so that the font is loaded once and icons scale with the display.
class Icon final : public QWidget {
    Q_OBJECT
public:
    Icon(char16_t codePoint, const QColor &color, int size, QWidget *parent = nullptr);

    void setCodePoint(char16_t codePoint);
    void setColor(const QColor &color);
    [[nodiscard]] char16_t codePoint() const { return codePoint_; }
    [[nodiscard]] QColor color() const { return color_; }
    [[nodiscard]] QSize sizeHint() const override;

    // The icons font at a pixel size.
    [[nodiscard]] static QFont font(int size);
    [[nodiscard]] static QPixmap pixmap(
        char16_t codePoint, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    [[nodiscard]] static QIcon icon(char16_t codePoint, const QColor &color, int size);
    static void paint(
        QPainter &painter, const QRectF &box, char16_t codePoint, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t codePoint_ = 0;
    QColor color_;
    int size_ = 24;
};

} // namespace mosalo
