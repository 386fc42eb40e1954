#pragma once

#include "models/color_code_item.h"

#include <QString>

#include <optional>

class QColor;
class QPaintDevice;
class QPainter;
class QRectF;

namespace mosalo {

struct ThemeData;

// What one tile of a colour wall shows (the desktop colours page, the desktop colour picker).
// The tile follows the application theme, not the kit colours' palette.
struct ColorSwatchTileContent {
    ColorCodeItem item;
    bool selected = false;
    // A small label in the upper right corner of the colour area (the wall's bags); none: no
    // label.
    std::optional<QString> badge;
    // The round check mark of a chosen colour in that corner, instead of a label.
    bool checked = false;
    // A line under the name (the wall's number of kits); none: no line.
    std::optional<QString> caption;
};

// Paints one tile into `tile`: the colour area on top with the code at its lower left (near
// black on light colours, white on dark ones, the muted text colour without a colour) and the
// badge or check mark in its upper right corner; below, the name (a blank when there is none,
// so every tile is as high) and the caption, each on one line cut with an ellipsis. Corners of
// 7; the frame is the theme's primary colour at 1.5 px when selected, else its faint outline at
// 1 px. `progress` (0 to 1) is how far the frame has moved towards `content.selected` since the
// selection last changed, for a view that animates the change; 1, the default, is the settled
// frame.
void paintColorSwatchTile(QPainter &painter,
    const QRectF &tile,
    const ColorSwatchTileContent &content,
    const ThemeData &theme,
    double progress = 1.0);

// The height of a tile's caption area (name, and the caption line when there is one); the colour
// area takes the rest of the tile.
[[nodiscard]] double colorSwatchTileCaptionHeight(bool withCaption, const QPaintDevice *device);

// The 16 × 16 check mark of a chosen colour: a circle in the theme's primary colour with a
// white tick of 11.
void paintColorSwatchCheck(QPainter &painter, const QRectF &circle, const ThemeData &theme);

// The tile's tooltip: the code (the id when there is none), " · " and the name, or the code
// alone when the name is empty.
[[nodiscard]] QString colorSwatchTileToolTip(const ColorCodeItem &item);

// The relative luminance of an sRGB colour, 0 for black to 1 for white.
[[nodiscard]] double relativeLuminanceOf(const QColor &color);

// The colour's code as the tiles and labels show it: its code, else its id.
[[nodiscard]] QString colorCodeOrId(const ColorCodeItem &item);

} // namespace mosalo
