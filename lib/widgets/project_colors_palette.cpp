/*
 * Holds the light and dark colour sets and picks one of them for a view. Both sets are built on
 * first use and then shared by reference, so asking for a palette during a paint costs little. The
 * choice itself is not stored, and of() asks the theme again on each call.
 */
#include "widgets/project_colors_palette.h"

#include "styles/app_theme.h"

namespace mosalo {

namespace {

// Values read 0xAARRGGBB, and fromRgba() is needed to keep the alpha byte, which QColor's
// constructor from a QRgb ignores. The 0x1F of swatchBorder is 31 of 255, about 12 % black, so the
// border darkens whatever colour lies under it.
ProjectColorsPalette makeLight()
{
    ProjectColorsPalette p;
    p.text = QColor::fromRgba(0xFF303133);
    p.mutedText = QColor::fromRgba(0xFF6B6B6D);
    p.divider = QColor::fromRgba(0xFFF0F0F2);
    p.subtleFill = QColor::fromRgba(0xFFF1F1F3);
    p.outline = QColor::fromRgba(0xFFD6D6DA);
    p.swatchBorder = QColor::fromRgba(0x1F000000);
    p.surface = QColor::fromRgba(0xFFFFFFFF);
    p.highlightFill = QColor::fromRgba(0xFFFDEAF8);
    p.accent = QColor::fromRgba(0xFF7B2D9A);
    p.accentFill = QColor::fromRgba(0xFFF6ECFB);
    p.attention = QColor::fromRgba(0xFF9A4A00);
    p.attentionFill = QColor::fromRgba(0xFFFFF1DE);
    p.success = QColor::fromRgba(0xFF1E6B34);
    p.successFill = QColor::fromRgba(0xFFE9F5EC);
    return p;
}

// Sets the same fields as makeLight(); a field added to the struct needs a value in both, since a
// default QColor is invalid. Fills with alpha 0x29, about 16 %, let the surface below show
// through, so their final shade depends on what they are painted over.
ProjectColorsPalette makeDark()
{
    ProjectColorsPalette p;
    p.text = QColor::fromRgba(0xFFE0E0E0);
    p.mutedText = QColor::fromRgba(0xFFB0B0B0);
    p.divider = QColor::fromRgba(0xFF2E2E2E);
    p.subtleFill = QColor::fromRgba(0xFF2D2D2D);
    p.outline = QColor::fromRgba(0xFF616161);
    p.swatchBorder = QColor::fromRgba(0x29FFFFFF);
    p.surface = QColor::fromRgba(0xFF1E1E1E);
    p.highlightFill = QColor::fromRgba(0x29F54BC7);
    p.accent = QColor::fromRgba(0xFFD9A7EE);
    p.accentFill = QColor::fromRgba(0x29D9A7EE);
    p.attention = QColor::fromRgba(0xFFFFB74D);
    p.attentionFill = QColor::fromRgba(0x29FFB74D);
    p.success = QColor::fromRgba(0xFF81C784);
    p.successFill = QColor::fromRgba(0x2981C784);
    return p;
}

} // namespace

const ProjectColorsPalette &ProjectColorsPalette::light()
{
    // A local static is initialised once, on the first call, and the returned reference stays
    // valid afterwards.
    static const ProjectColorsPalette palette = makeLight();
    return palette;
}

const ProjectColorsPalette &ProjectColorsPalette::dark()
{
    static const ProjectColorsPalette palette = makeDark();
    return palette;
}

const ProjectColorsPalette &ProjectColorsPalette::of(const QWidget *view)
{
    // Read at paint time, so a change of theme shows at the next repaint.
    return AppTheme::of(view).rolesFor(view).isDark() ? dark() : light();
}

} // namespace mosalo
