#pragma once

#include "models/tag.h"
#include "styles/theme_data.h"

#include <QColor>
#include <QString>

namespace mosalo {
class TagsTexts;

// The three colours one tag colour is drawn in under one brightness: a chip's fill, the text
// and icons on that fill, and a mark (a small square standing alone, without text). In the dark
// table a colour's foreground is its light background. Every colour is opaque.
struct TagTones {
    QColor background;
    QColor foreground;
    QColor mark;

    // The tones for the brightness of `theme`.
    [[nodiscard]] static TagTones of(const ThemeData &theme, TagColor color);
    [[nodiscard]] static TagTones of(Brightness brightness, TagColor color);

    bool operator==(const TagTones &) const = default;
};

// The colour's name in the catalogue's language ("Marine blue", "Marineblau").
[[nodiscard]] QString tagColorName(const TagsTexts &l10n, TagColor color);

} // namespace mosalo
