#pragma once

#include "widgets/palette_text.h"
#include "widgets/project_colors_palette.h"

namespace mosalo {

// A text of the kit colour screens, painted in a colour of ProjectColorsPalette (or one the
// holder chooses).
class ProjectColorsText final : public PaletteText {
    Q_OBJECT
public:
    using PaletteText::PaletteText;

    // A colour of the palette in effect for the view.
    [[nodiscard]] static ColorOf role(QColor ProjectColorsPalette::*role);
};

} // namespace mosalo
