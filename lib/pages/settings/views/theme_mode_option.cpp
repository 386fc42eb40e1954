/*
 * Builds the theme choices and finds one of them by its mode.
 */
#include "pages/settings/views/theme_mode_option.h"

#include "l10n/texts/settings_texts.h"
#include "styles/icon_codes.h"

namespace mosalo {

QList<ThemeModeOption> ThemeModeOption::options()
{
    return {
        { ThemeMode::system, LocalizedText(&SettingsTexts::themeSystem), Icons::brightnessAuto },
        { ThemeMode::light, LocalizedText(&SettingsTexts::themeLight), Icons::lightMode },
        { ThemeMode::dark, LocalizedText(&SettingsTexts::themeDark), Icons::darkMode },
    };
}

ThemeModeOption ThemeModeOption::fromMode(ThemeMode mode)
{
    // The list is local to this call, so the match is returned by value.
    const QList<ThemeModeOption> all = options();
    for (const ThemeModeOption &option : all) {
        if (option.mode == mode)
            return option;
    }
    // The fallback is the first entry, so the system choice has to stay first in options().
    return all.first();
}

} // namespace mosalo
