#pragma once

#include <QColor>
#include <QFont>

namespace mosalo {

enum class Brightness { light, dark };

// One text role: size in logical pixels, weight, colour and line height (a factor of the size;
// 0 keeps the font's own).
struct TextStyle {
    int pixelSize = 14;
    QFont::Weight weight = QFont::Normal;
    QColor color;
    double lineHeight = 0.0;
    double letterSpacing = 0.0;

    // The UI font at this size and weight.
    [[nodiscard]] QFont font() const;
    [[nodiscard]] TextStyle withWeight(QFont::Weight w) const;
    [[nodiscard]] TextStyle withColor(const QColor &c) const;
    [[nodiscard]] TextStyle withSize(int size) const;
    bool operator==(const TextStyle &) const = default;
};

struct TextTheme {
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;
    bool operator==(const TextTheme &) const = default;
};

// The colour scheme's roles, named as the Material 3 scheme names them.
struct ColorScheme {
    Brightness brightness = Brightness::light;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor inversePrimary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    bool operator==(const ColorScheme &) const = default;
};

// How text fields look: an underline (the app themes) or an outlined box (the desktop theme).
struct FieldTheme {
    bool outlined = false;
    bool dense = false;
    int radius = 4;
    int padding = 12;
    QColor fill; // invalid: not filled
    QColor label;
    TextStyle hint;
    TextStyle prefix;
    QColor border;
    QColor borderFocused;
    QColor borderError;
    int borderWidth = 1;
    bool operator==(const FieldTheme &) const = default;
};

struct ButtonTheme {
    QColor background;
    QColor foreground;
    QColor disabledBackground;
    QColor disabledForeground;
    int radius = 8;
    TextStyle label;
    bool operator==(const ButtonTheme &) const = default;
};

struct MenuTheme {
    QColor background;
    QColor border;
    int radius = 4;
    TextStyle text;
    bool operator==(const MenuTheme &) const = default;
};

struct SegmentTheme {
    QColor selectedBackground;
    QColor background;
    QColor selectedForeground;
    QColor foreground;
    QColor border;
    TextStyle label;
    bool operator==(const SegmentTheme &) const = default;
};

// A complete theme: the colour scheme, text styles and the look of the shared components.
// The application has a light and a dark one (appThemeLight, appThemeDark); the desktop
// workspace uses a quieter theme derived from either (desktopThemeFrom).
struct ThemeData {
    ColorScheme scheme;
    TextTheme text;
    QColor scaffoldBackground;
    QColor canvas;
    QColor onBackground;
    QColor divider;
    int dividerThickness = 1;
    QColor progressTrack;
    QColor textSelection;
    QColor fabBackground;
    QColor fabForeground;
    QColor appBarBackground;
    QColor appBarIcons;
    TextStyle appBarTitle;
    QColor tabLabel;
    QColor card;
    QColor bottomSheet;
    // Pickers and other views put this accent on dark backgrounds instead of the primary.
    QColor accent;
    // The dimmed barrier behind modal routes.
    QColor barrier;
    QColor shadow;
    QColor snackBarBackground;
    QColor snackBarText;
    QColor snackBarAction;
    // The one-off hint bubble and the count badge look the same in both themes.
    QColor hintBubbleBackground;
    QColor hintBubbleTitle;
    QColor hintBubbleBody;
    QColor hintBubbleAction;
    QColor badgeBackground;
    QColor badgeText;
    FieldTheme field;
    ButtonTheme raisedButton;
    MenuTheme menu;
    SegmentTheme segment;

    [[nodiscard]] bool isDark() const { return scheme.brightness == Brightness::dark; }
    bool operator==(const ThemeData &) const = default;
};

// Material grey scale.
namespace Greys {
inline constexpr QRgb grey50 = 0xFFFAFAFA;
inline constexpr QRgb grey300 = 0xFFE0E0E0;
inline constexpr QRgb grey400 = 0xFFBDBDBD;
inline constexpr QRgb grey500 = 0xFF9E9E9E;
inline constexpr QRgb grey600 = 0xFF757575;
inline constexpr QRgb grey700 = 0xFF616161;
inline constexpr QRgb grey800 = 0xFF424242;
} // namespace Greys

} // namespace mosalo
