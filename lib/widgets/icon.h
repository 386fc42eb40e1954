#pragma once

#include <QColor>
#include <QWidget>

class QIcon;
class QPixmap;

namespace mosalo {

// Code points of the Material icons font used by the program.
namespace Icons {
inline constexpr char16_t favorite = 0xE87D;
inline constexpr char16_t diamond = 0xEAD5;
inline constexpr char16_t gem = 0xEB39; // "hexagon": the font has no separate gem
inline constexpr char16_t search = 0xE8B6;
inline constexpr char16_t language = 0xE894;
inline constexpr char16_t palette = 0xE40A;
inline constexpr char16_t brightnessAuto = 0xE1AB;
inline constexpr char16_t lightMode = 0xE518;
inline constexpr char16_t darkMode = 0xE51C;
inline constexpr char16_t check = 0xE5CA;
inline constexpr char16_t close = 0xE5CD;
inline constexpr char16_t radioChecked = 0xE837;
inline constexpr char16_t radioUnchecked = 0xE836;
inline constexpr char16_t image = 0xE3F4;
inline constexpr char16_t addPhoto = 0xE43E;
inline constexpr char16_t expandMore = 0xE5CF;
inline constexpr char16_t filter = 0xEF4F; // "filter_alt"
inline constexpr char16_t settings = 0xE8B8;
inline constexpr char16_t info = 0xE88E;
} // namespace Icons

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
    [[nodiscard]] static QPixmap pixmap(char16_t codePoint, const QColor &color, int size,
                                        qreal devicePixelRatio = 1.0);
    [[nodiscard]] static QIcon icon(char16_t codePoint, const QColor &color, int size);
    static void paint(QPainter &painter, const QRectF &box, char16_t codePoint,
                      const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t codePoint_ = 0;
    QColor color_;
    int size_ = 24;
};

} // namespace mosalo
