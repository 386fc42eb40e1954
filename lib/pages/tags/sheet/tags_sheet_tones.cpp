/*
 * Picks one of two fixed colour sets by the theme's brightness alone; no other theme value reaches
 * the sheet's palette.
 */
#include "pages/tags/sheet/tags_sheet_tones.h"

#include "styles/theme_data.h"

namespace mosalo {

TagsSheetTones TagsSheetTones::of(const ThemeData &theme)
{
    if (theme.isDark()) {
        QColor tint(0xF5, 0x4B, 0xC7);
        // Alpha 0x29 is 41 of 255, about 16 percent, so what lies behind shows through; the light
        // set's tint is opaque.
        tint.setAlpha(0x29);
        // Values are matched to fields by position, and all are colours, so a swapped pair still
        // compiles: keep the header's order.
        return { QColor(0x1E1E1E),
            QColor(0xE0E0E0),
            QColor(0xC8C8C8),
            QColor(0xB0B0B0),
            QColor(0xF54BC7),
            QColor(0xFF79C6),
            tint,
            QColor(0x2D2D2D),
            QColor(0x616161),
            QColor(0x2E2E2E),
            QColor(0x616161),
            QColor(0x8E8E93),
            QColor(0xFF8A80) };
    }
    return { QColor(0xFFFFFF),
        QColor(0x303133),
        QColor(0x4A4A4F),
        QColor(0x616161),
        QColor(0xEC00BE),
        QColor(0xC2009C),
        QColor(0xFCE5F7),
        QColor(0xF2F2F4),
        QColor(0xC4C4CB),
        QColor(0xECECF0),
        QColor(0xD0D0D5),
        QColor(0x8A8A92),
        QColor(0xB3261E) };
}

} // namespace mosalo
