#pragma once

#include <QString>

class QColor;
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

// "rgba(r, g, b, a)" for a style sheet.
[[nodiscard]] QString cssColor(const QColor &color);

} // namespace mosalo
