#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

namespace mosalo {

// The palette form of a colour chooser: one column per colour family (red to blue grey), its
// shades from the lightest at the top to the darkest, painted as small squares without labels.
// The square of the current colour is ringed; a click on a square picks its colour.
class ColorPalettePicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 22;
    static constexpr int kGap = 4;

    explicit ColorPalettePicker(QColor current, QWidget *parent = nullptr);

    // The families, each with its shades from light to dark.
    [[nodiscard]] static const QList<QList<QColor>> &families();

    [[nodiscard]] QColor current() const { return current_; }
    // Where the square of a family's shade is drawn.
    [[nodiscard]] QRect cellRect(int family, int shade) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void colorPicked(QColor color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor current_;
};

// Where the palette starts for a colour that has none yet: a dark grey-violet.
inline constexpr QRgb kPaletteStartColor = 0xFF443A49;

// The button of the colour editors that opens the palette: filled with the chosen colour (or,
// without one, the theme's raised-button colour or its neutral surface) under a pipette drawn
// dark on light colours and light otherwise.
class ColorPickButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class EmptyFill { button, surface };

    ColorPickButton(EmptyFill emptyFill, int radius, QWidget *parent = nullptr);

    void setColor(std::optional<QColor> color);
    [[nodiscard]] const std::optional<QColor> &color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EmptyFill emptyFill_;
    int radius_;
    std::optional<QColor> color_;
};

// Shows a small dialog over `context`'s nearest navigator, titled "Pick a color!", holding the
// palette set to `current` and a Cancel button. Picking a colour closes it at once and gives
// that colour; Cancel, Escape or a click outside give none.
QCoro::Task<std::optional<QColor>> showColorPalettePicker(QWidget *context, QColor current);

} // namespace mosalo
