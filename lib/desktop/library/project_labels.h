#pragma once

#include "models/picture_dimensions.h"

#include <QString>

#include <optional>

namespace mosalo {

class AppLocalizations;
class Project;

// The texts the desktop workspace describes a kit with.

// A number of the kit written without a fraction when it has none: 3.0 is "3", 2.5 is "2.5".
[[nodiscard]] QString compactNumber(double value);
// "40 × 50 cm", "11.81 × 15.75 in"; none without a width or a height.
[[nodiscard]] std::optional<QString> projectDimensionsLabel(
    const AppLocalizations &l10n, const std::optional<PictureDimensions> &dimensions);
// "3 of 12 added" while fewer colours are entered than the kit has (its number of colours
// rounded); none otherwise.
[[nodiscard]] std::optional<QString> paletteShortfallLabel(
    const AppLocalizations &l10n, const Project &kit);
// The size when known, the drill type and the number of colours when known, joined with " · ":
// "40 × 50 cm · Round · 36 colors", or "Square" alone.
[[nodiscard]] QString projectMetaLabel(const AppLocalizations &l10n, const Project &kit);

} // namespace mosalo
