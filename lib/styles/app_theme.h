#pragma once

#include "styles/theme_data.h"

#include <QEvent>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QPalette;
class QWidget;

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

// The name of the dynamic property that marks a view for the application roles, and its value.
inline constexpr char kThemeRolesProperty[] = "themeRoles";
inline constexpr char kAppRoles[] = "app";

// Views use the desktop roles unless they, or a view that holds them, are marked for the
// application roles: the kit's phone-layout views (sheets, the message dialog, hints, badges)
// mark themselves. Painting (AppTheme::rolesFor) and the application style sheet follow the
// same mark.
void useAppRoles(QWidget *widget);
[[nodiscard]] bool usesAppRoles(const QWidget *widget);

// True for the two events by which a change of theme reaches a view (see AppTheme).
[[nodiscard]] inline bool isThemeChange(const QEvent *event)
{
    return event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange;
}

// The theme in effect for the whole program: the one living AppTheme, which views reach with
// AppTheme::of(this) (the start-up makes it, as QApplication is made once). Once apply() has been
// called it keeps the application's palette, font and one style sheet (generated from the roles,
// lib/styles/theme_style_sheet.h) in step with the theme in effect, so a change of mode or of the
// system's appearance reaches every open view as QEvent::PaletteChange and QEvent::StyleChange. A
// view paints with rolesFor(this) at paint time; one that keeps something derived from the theme
// recomputes it on those two events. It holds no widget and never reads the preferences itself.
class AppTheme final : public QObject {
    Q_OBJECT
public:
    explicit AppTheme(
        ThemeMode mode = ThemeMode::system, bool systemIsDark = false, QObject *parent = nullptr);
    // Gives the application back the palette, font and style sheet it had before apply().
    ~AppTheme() override;

    // The theme made last that still lives. `widget` is the view asking; asking before a theme
    // is made is a programming fault and throws std::logic_error.
    [[nodiscard]] static const AppTheme &of(const QWidget *widget = nullptr);

    // Sets the application's palette, font and style sheet from the theme in effect, now and
    // after every later change. Without a QApplication it does nothing.
    void apply();
    [[nodiscard]] bool isApplied() const { return applied_; }

    [[nodiscard]] ThemeMode mode() const { return mode_; }
    void setMode(ThemeMode mode);
    // The system's appearance, followed in the system mode.
    void setSystemDark(bool dark);
    [[nodiscard]] bool isDark() const;

    // The application theme in effect, and the desktop theme derived from it.
    [[nodiscard]] const ThemeData &app() const
    {
        return isDark() ? appThemeDark() : appThemeLight();
    }
    [[nodiscard]] const ThemeData &desktop() const
    {
        return isDark() ? desktopDark_ : desktopLight_;
    }
    // The roles a view paints with: app() for a view marked by useAppRoles (or inside one),
    // else desktop(). Null gives desktop().
    [[nodiscard]] const ThemeData &rolesFor(const QWidget *widget) const;

Q_SIGNALS:
    void changed();

private:
    void update(ThemeMode mode, bool systemIsDark);
    void applyToApplication();

    ThemeMode mode_ = ThemeMode::system;
    bool systemIsDark_ = false;
    ThemeData desktopLight_;
    ThemeData desktopDark_;
    bool applied_ = false;
    // What the application had before apply(), given back on destruction.
    std::unique_ptr<QPalette> previousPalette_;
    std::unique_ptr<QFont> previousFont_;
    QString previousStyleSheet_;
};

} // namespace mosalo
