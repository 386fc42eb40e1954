#pragma once

#include <QString>

class QColor;
class QPalette;

namespace mosalo {

struct ThemeData;

// The application's palette in a theme's roles.
[[nodiscard]] QPalette paletteFor(const ThemeData &theme);

// The one application style sheet AppTheme::apply() sets: Qt's stock widgets (fields, buttons,
// scroll bars, menus, tool tips) in the desktop roles, the same inside views marked for the
// application roles (useAppRoles) in those, and the kit's views by object name (snack bar, hint
// bubble, currency list, picker sheets, toolbar, section headings, sponsor page). Rules select
// by object name or dynamic property only, so every colour follows a change of theme.
[[nodiscard]] QString themeStyleSheet(const ThemeData &desktop, const ThemeData &app);

// The colour at an opacity from 0 to 1.
[[nodiscard]] QColor withOpacity(QColor color, double opacity);

// "rgba(r, g, b, a)" for a style sheet.
[[nodiscard]] QString cssColor(const QColor &color);

} // namespace mosalo
