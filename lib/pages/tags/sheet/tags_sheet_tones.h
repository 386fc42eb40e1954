#pragma once

#include <QColor>

namespace mosalo {
struct ThemeData;

// The tags sheet's own palette, one fixed set for the light and one for the dark theme. Tags
// themselves are drawn in their TagTones; this is everything around them.
struct TagsSheetTones {
    QColor background;
    QColor text;
    QColor bodyText;
    QColor secondaryText;
    QColor accent;
    QColor strongAccent;
    QColor accentTint;
    QColor fieldFill;
    QColor outline;
    QColor divider;
    QColor grabber;
    QColor mutedIcon;
    // The colour of destructive actions, the same as the tag editors' danger colour.
    QColor danger;

    // The set for the brightness of `theme`.
    [[nodiscard]] static TagsSheetTones of(const ThemeData &theme);

    bool operator==(const TagsSheetTones &) const = default;
};

} // namespace mosalo
