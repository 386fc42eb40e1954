#pragma once

#include "styles/app_theme.h"

namespace mosalo {

// The roles `widget` paints with: the desktop roles, or the application roles where it is
// marked for them (AppTheme::rolesFor).
[[nodiscard]] inline const ThemeData &rolesOf(const QWidget *widget)
{
    return AppTheme::of(widget).rolesFor(widget);
}

} // namespace mosalo
