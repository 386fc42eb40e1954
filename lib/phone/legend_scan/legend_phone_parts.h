#pragma once

#include "widgets/palette_text.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QToolButton;

namespace mosalo {

class Route;

// The small pieces the phone legend scan's steps, check list and sheets are drawn from. Colours
// are read when painting, so that they follow the theme.

// The background of the dark steps (crop, reading, the photo page), the same in both themes.
inline constexpr QRgb kLegendDark = 0xFF121214;
// The light pink of the reading ring.
inline constexpr QRgb kLegendPink = 0xFFFF79C6;

// The roles of the kit colours' palette the scan paints with.
[[nodiscard]] QColor legendInk(const QWidget *view);
[[nodiscard]] QColor legendMuted(const QWidget *view);
[[nodiscard]] QColor legendCard(const QWidget *view);
[[nodiscard]] QColor legendWarning(const QWidget *view);
[[nodiscard]] QColor legendWarningTint(const QWidget *view);
[[nodiscard]] QColor legendRowLine(const QWidget *view);

// A text in a colour of the palette, at a pixel size and weight.
[[nodiscard]] PaletteText *legendText(
    PaletteText::ColorOf color, int size, QFont::Weight weight, bool wraps, QWidget *parent);

// A 44-pixel round icon button without a frame; its holder sets the icon and tooltip.
[[nodiscard]] QToolButton *legendIconButton(const QString &objectName, QWidget *parent);

// The route of a phone bottom sheet holding `form`: on the sheet colour with the top corners
// rounded by 20, over the barrier, at most `maxHeightFraction` of the window high. Null (and
// `form` deleted) when `caller` has no navigator to push it on.
[[nodiscard]] Route *legendSheetRoute(
    QWidget *caller, QWidget *form, const QString &name, double maxHeightFraction = 1.0);

// A rounded box filled with a colour read at paint time.
class LegendFilledBox final : public QWidget {
    Q_OBJECT
public:
    LegendFilledBox(PaletteText::ColorOf color, qreal radius, QWidget *parent = nullptr);

    // Covers its parent whole, following its size: a veil over a view.
    void followParentSize();
    [[nodiscard]] QColor color() const { return color_(this); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PaletteText::ColorOf color_;
    qreal radius_ = 0;
};

// An icon in a rounded square of `size`: on the warning tint in the warning colour when `warn`,
// else on the card colour in ink.
class LegendIconBox final : public QWidget {
    Q_OBJECT
public:
    LegendIconBox(char16_t icon, int size, bool warn, QWidget *parent = nullptr);

    [[nodiscard]] bool isWarning() const { return warn_; }
    [[nodiscard]] char16_t icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t icon_;
    bool warn_;
};

} // namespace mosalo
