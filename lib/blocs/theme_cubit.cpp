/*
 * Reads the stored appearance once as the starting state, and writes each later choice back before
 * emitting it.
 */
#include "blocs/theme_cubit.h"

#include "services/mosa_shared_preferences.h"

namespace mosalo {

namespace {

ThemeMode storedThemeMode(const MosaSharedPreferences &preferences)
{
    const auto mode = themeModeFromStoredName(preferences.themeMode());
    return mode.value_or(ThemeMode::system);
}

} // namespace

ThemeCubit::ThemeCubit(MosaSharedPreferences &preferences, QObject *parent)
    : StateHolder<ThemeMode>(storedThemeMode(preferences), parent)
    , preferences_(preferences)
{
}

void ThemeCubit::setThemeMode(ThemeMode mode)
{
    preferences_.setThemeMode(toStoredName(mode));
    // Choosing the current mode again is still written above but emits nothing here.
    emitState(mode);
}

} // namespace mosalo
