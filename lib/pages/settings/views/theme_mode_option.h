#pragma once

#include "l10n/localized_text.h"
#include "styles/app_theme.h"

#include <QList>

namespace mosalo {

// One choice of the theme: its mode, its label (from the catalogue, so it follows the language)
// and its icon. Both settings screens list the choices from options().
struct ThemeModeOption {
    ThemeMode mode = ThemeMode::system;
    LocalizedText label;
    char16_t icon = 0;

    // The three choices, always system, light, dark.
    [[nodiscard]] static QList<ThemeModeOption> options();
    // The choice of `mode`; the system choice for a mode that has none.
    [[nodiscard]] static ThemeModeOption fromMode(ThemeMode mode);
};

} // namespace mosalo
