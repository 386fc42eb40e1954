/*
 * Maps a tag colour to its fill, text and mark tones for light or dark, and to its translated
 * name. Both tone tables are indexed by the numeric value of TagColor, so a change to that enum's
 * order or length has to be made in both tables and in the name switch.
 */
#include "pages/tags/views/tag_tones.h"

#include "l10n/texts/tags_texts.h"

#include <array>

namespace mosalo {

namespace {
// Holds plain QRgb values so the tables can be compile-time constants; the QColor objects are made
// on lookup.
struct ToneRow {
    QRgb background;
    QRgb foreground;
    QRgb mark;
};

// Indexed by TagColor, in its order.
constexpr std::array<ToneRow, 10> kLightTones { {
    { 0xFFE7E7E7, 0xFF5B5E5E, 0xFF5B5E5E }, // gray
    { 0xFFFFF3C0, 0xFF8A5A10, 0xFFA9721F }, // yellow
    { 0xFFFFECCF, 0xFFA34B0C, 0xFFB15614 }, // orange
    { 0xFFFBE3DE, 0xFFB12704, 0xFFB12704 }, // red
    { 0xFFFAE6F9, 0xFFBC2D58, 0xFFBC2D58 }, // pink
    { 0xFFE9E4FC, 0xFF8844CD, 0xFF8844CD }, // purple
    { 0xFFD4EDFF, 0xFF0A499E, 0xFF0A499E }, // blue
    { 0xFFDBF6F8, 0xFF056070, 0xFF056070 }, // marineBlue
    { 0xFFE1F4D2, 0xFF37522B, 0xFF37522B }, // limeGreen
    { 0xFFD9F1E9, 0xFF097809, 0xFF097809 }, // green
} };

// A dark fill of the same hue, with the light fill as the text colour and a brighter mark.
constexpr std::array<ToneRow, 10> kDarkTones { {
    { 0xFF3A3B3B, 0xFFE7E7E7, 0xFFA9ACAC }, // gray
    { 0xFF48371E, 0xFFFFF3C0, 0xFFE0B45A }, // yellow
    { 0xFF4A2F1B, 0xFFFFECCF, 0xFFE8935A }, // orange
    { 0xFF4A2116, 0xFFFBE3DE, 0xFFEF7A5F }, // red
    { 0xFF4D232F, 0xFFFAE6F9, 0xFFEE7FA6 }, // pink
    { 0xFF3E2953, 0xFFE9E4FC, 0xFFB592F0 }, // purple
    { 0xFF182B44, 0xFFD4EDFF, 0xFF6FA8F5 }, // blue
    { 0xFF173237, 0xFFDBF6F8, 0xFF4FC3CF }, // marineBlue
    { 0xFF2C3A24, 0xFFE1F4D2, 0xFF9CCB7A }, // limeGreen
    { 0xFF183918, 0xFFD9F1E9, 0xFF5FC96A }, // green
} };
} // namespace

TagTones TagTones::of(const ThemeData &theme, TagColor color)
{
    return of(theme.scheme.brightness, color);
}

TagTones TagTones::of(Brightness brightness, TagColor color)
{
    // Any brightness other than dark takes the light table.
    const auto &table = brightness == Brightness::dark ? kDarkTones : kLightTones;
    // at() checks the index, so a value beyond the ten rows throws std::out_of_range instead of
    // reading past the table.
    const ToneRow &row = table.at(static_cast<size_t>(color));
    // fromRgb() ignores the alpha byte, so the resulting colours are opaque whatever a row holds
    // there.
    return {
        QColor::fromRgb(row.background), QColor::fromRgb(row.foreground), QColor::fromRgb(row.mark)
    };
}

QString tagColorName(const TagsTexts &l10n, TagColor color)
{
    switch (color) {
    case TagColor::gray:
        return l10n.tagColorGray();
    case TagColor::yellow:
        return l10n.tagColorYellow();
    case TagColor::orange:
        return l10n.tagColorOrange();
    case TagColor::red:
        return l10n.tagColorRed();
    case TagColor::pink:
        return l10n.tagColorPink();
    case TagColor::purple:
        return l10n.tagColorPurple();
    case TagColor::blue:
        return l10n.tagColorBlue();
    case TagColor::marineBlue:
        return l10n.tagColorMarineBlue();
    case TagColor::limeGreen:
        return l10n.tagColorLimeGreen();
    case TagColor::green:
        return l10n.tagColorGreen();
    }
    // Reached only by a value outside the enumerators, which is then named gray. Without a default
    // label, compilers can warn when a new colour has no case.
    return l10n.tagColorGray();
}

} // namespace mosalo
