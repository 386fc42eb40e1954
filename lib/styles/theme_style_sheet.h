#pragma once

#include <QString>

class QColor;
class QLabel;
class QPalette;
class QWidget;

namespace mosalo {

struct ThemeData;

// The palette and style sheet that make Qt's stock widgets (fields, buttons, scroll bars,
// menus, tool tips) follow a theme.
[[nodiscard]] QPalette paletteFor(const ThemeData &theme);
[[nodiscard]] QString styleSheetFor(const ThemeData &theme);

// Gives a top-level view (a page, a route's content) the theme: palette, font and style sheet.
// Its children inherit all three.
void applyTheme(QWidget *widget, const ThemeData &theme);

// The colour at an opacity from 0 to 1.
[[nodiscard]] QColor withOpacity(QColor color, double opacity);

struct TextStyle;
// Gives a label a text style's font and colour (on a clear background).
void styleLabel(QLabel *label, const TextStyle &style);

// "rgba(r, g, b, a)" for a style sheet.
[[nodiscard]] QString cssColor(const QColor &color);

} // namespace mosalo
