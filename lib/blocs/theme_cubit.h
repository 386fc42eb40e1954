#pragma once

#include "blocs/state_holder.h"
#include "styles/app_theme.h"

namespace mosalo {

class MosaSharedPreferences;

// The chosen appearance: system, light or dark. It starts from what "theme_mode" holds (any
// other text than "light" or "dark" is the system's appearance) and the settings change it; the
// window follows its state.
class ThemeCubit final : public StateHolder<ThemeMode> {
    Q_OBJECT
public:
    explicit ThemeCubit(MosaSharedPreferences &preferences, QObject *parent = nullptr);

    // Stores the mode, then announces it.
    void setThemeMode(ThemeMode mode);

private:
    MosaSharedPreferences &preferences_;
};

} // namespace mosalo
