/*
 * Shows sheet texts whose colour is a function of the widget, not a fixed value: each call looks
 * the role up in the tones of that widget's current theme. The size hints add a width floor for
 * wrapping texts.
 */
#include "pages/tags/sheet/tags_sheet_text.h"

#include "styles/app_theme.h"

#include <QFontMetrics>

namespace mosalo {

namespace {

PaletteText::ColorOf toneOf(TagsSheetText::Role role)
{
    return [role](const QWidget *view) {
        return TagsSheetTones::of(AppTheme::of(view).rolesFor(view)).*role;
    };
}

} // namespace

QFont tagsSheetFont(int pixelSize, QFont::Weight weight)
{
    return PaletteText::fontOf(pixelSize, weight);
}

TagsSheetText::TagsSheetText(Role role,
    int pixelSize,
    QFont::Weight weight,
    bool wraps,
    Qt::Alignment alignment,
    QWidget *parent)
    : PaletteText(toneOf(role), tagsSheetFont(pixelSize, weight), wraps, parent)
{
    setAlignment(alignment);
}

void TagsSheetText::setRole(Role role)
{
    setColor(toneOf(role));
}

QSize TagsSheetText::sizeHint() const
{
    if (!wraps())
        return PaletteText::sizeHint();
    // Before layout the width may be tiny and would give a very tall hint: at 120 wide this asks
    // for 200 and the height at 200, at 320 it keeps 320.
    const int shownWidth = qMax(width(), 200);
    return { shownWidth, heightForWidth(shownWidth) };
}

QSize TagsSheetText::minimumSizeHint() const
{
    return { 0, QFontMetrics(textFont()).height() };
}

} // namespace mosalo
