#pragma once

#include "styles/theme_data.h"

#include <QObject>
#include <QString>

#include <optional>

namespace mosalo {

// The theme the user chose. Stored under "theme_mode" by these names; renaming one breaks the
// stored choice.
enum class ThemeMode { system, light, dark };
[[nodiscard]] QString toStoredName(ThemeMode mode);
// None for a name that is no mode.
[[nodiscard]] std::optional<ThemeMode> themeModeFromStoredName(const QString &name);

// The process-wide application themes, built on first use.
[[nodiscard]] const ThemeData &appThemeLight();
[[nodiscard]] const ThemeData &appThemeDark();

// The quieter, denser desktop theme derived from an application theme: a neutral grey palette
// chosen by the theme's brightness, thin borders, outlined compact fields. Everything else
// (primary and error colours, text styles) is taken over.
[[nodiscard]] ThemeData desktopThemeFrom(const ThemeData &theme);

// The accent of the pickers: the pink 0xFFFF79C6 on dark backgrounds, else the primary colour.
[[nodiscard]] QColor currencyAccentOf(const ThemeData &theme);

// The theme in effect for the whole program. Widgets take every colour and font from it and
// restyle themselves on changed(): a change of mode or of the system's appearance restyles
// what is open. It holds no widget and never reads the preferences itself.
class AppTheme final : public QObject {
    Q_OBJECT
public:
    explicit AppTheme(ThemeMode mode = ThemeMode::system, bool systemIsDark = false,
                      QObject *parent = nullptr);

    [[nodiscard]] ThemeMode mode() const { return mode_; }
    void setMode(ThemeMode mode);
    // The system's appearance, followed in the system mode.
    void setSystemDark(bool dark);
    [[nodiscard]] bool isDark() const;

    // The application theme in effect, and the desktop theme derived from it.
    [[nodiscard]] const ThemeData &app() const { return isDark() ? appThemeDark() : appThemeLight(); }
    [[nodiscard]] const ThemeData &desktop() const { return isDark() ? desktopDark_ : desktopLight_; }

Q_SIGNALS:
    void changed();

private:
    void update(ThemeMode mode, bool systemIsDark);

    ThemeMode mode_ = ThemeMode::system;
    bool systemIsDark_ = false;
    ThemeData desktopLight_;
    ThemeData desktopDark_;
};

} // namespace mosalo
