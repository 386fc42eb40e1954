/*
 * Fills the colours the session editor's widgets share, in one of two forms that of() picks for a
 * view. The desktop form copies roles from the theme's colour scheme, while the phone form takes
 * from the theme its brightness alone. Both compute the ink for the accent with inkOn(), so it
 * follows the accent, and both take the warning colour from the same two constants.
 */
#include "widgets/time_entry/time_entry_palette.h"

#include "styles/app_theme.h"

#include <cmath>

namespace mosalo {

namespace {

constexpr QRgb kPaletteDarkInk = 0xFF2B1024;
constexpr QRgb kWarningLight = 0xFFB45309;
constexpr QRgb kWarningDark = 0xFFFFB74D;

// One sRGB channel in linear light.
double paletteLinearChannel(double value)
{
    // Undoes the sRGB curve for a channel in 0 to 1: a straight line near black, a power above it.
    // For example 0.5 gives about 0.21.
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

QColor TimeEntryPalette::inkOn(const QColor &background)
{
    // The threshold below lies at a luminance of about 0.337. The phone accents fall on either
    // side: #FF79C6 has about 0.39 and gets the dark ink, #EC00BE has about 0.22 and gets white.
    const double luminance = 0.2126 * paletteLinearChannel(background.redF())
        + 0.7152 * paletteLinearChannel(background.greenF())
        + 0.0722 * paletteLinearChannel(background.blueF());
    // A colour reads as light when (L + 0.05)² exceeds 0.15, as Material's estimate has it.
    const bool light = (luminance + 0.05) * (luminance + 0.05) > 0.15;
    return light ? QColor::fromRgba(kPaletteDarkInk) : QColor(Qt::white);
}

TimeEntryPalette TimeEntryPalette::desktop(const ColorScheme &scheme)
{
    TimeEntryPalette palette;
    palette.accent = scheme.primary;
    palette.onAccent = inkOn(scheme.primary);
    palette.text = scheme.onSurface;
    palette.mutedText = scheme.onSurfaceVariant;
    palette.surface = scheme.surface;
    palette.field = scheme.surfaceContainer;
    palette.outline = scheme.outlineVariant;
    palette.track = scheme.surfaceContainerHighest;
    palette.future = scheme.surfaceContainerLow;
    palette.warning
        = QColor::fromRgba(scheme.brightness == Brightness::dark ? kWarningDark : kWarningLight);
    return palette;
}

TimeEntryPalette TimeEntryPalette::phone(Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    TimeEntryPalette palette;
    palette.accent = QColor::fromRgba(dark ? 0xFFFF79C6 : 0xFFEC00BE);
    palette.onAccent = inkOn(palette.accent);
    // The light form's text is black at alpha 0xDD, about 87 %, so it takes on some of the colour
    // under it.
    palette.text = QColor::fromRgba(dark ? 0xFFFFFFFF : 0xDD000000);
    palette.mutedText = QColor::fromRgba(dark ? 0xFFA3A3A3 : 0xFF616161);
    palette.surface = QColor::fromRgba(dark ? 0xFF1E1E1E : 0xFFFFFFFF);
    palette.field = QColor::fromRgba(dark ? 0xFF2A2A2A : 0xFFF5F5F5);
    palette.outline = QColor::fromRgba(dark ? 0xFF3A3A3A : 0xFFE0E0E0);
    palette.track = QColor::fromRgba(dark ? 0xFF2E2E2E : 0xFFEEEEEE);
    palette.future = QColor::fromRgba(dark ? 0xFF232323 : 0xFFE0E0E0);
    palette.warning = QColor::fromRgba(dark ? kWarningDark : kWarningLight);
    return palette;
}

TimeEntryPalette TimeEntryPalette::of(const QWidget *view)
{
    const ThemeData &theme = AppTheme::of(view).rolesFor(view);
    return usesAppRoles(view) ? phone(theme.scheme.brightness) : desktop(theme.scheme);
}

} // namespace mosalo
