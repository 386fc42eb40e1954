#pragma once

#include "utils/json_fwd.h"

#include <QColor>
#include <QString>

#include <optional>

namespace mosalo {

// One drill colour: from a built-in catalogue (its catalogue id) or made by the user (an id
// beginning with "custom_"). Mutable on purpose: setFromJson fills an existing item.
struct ColorCodeItem {
    QString colorId;
    // The code printed on the kit's legend.
    std::optional<QString> colorCode;
    std::optional<QString> colorName;
    // The swatch colour, in sRGB; JSON holds it as a 32-bit 0xAARRGGBB integer.
    std::optional<QColor> color;

    bool operator==(const ColorCodeItem &) const = default;
    [[nodiscard]] QString toString() const;

    // Throws std::invalid_argument naming the key when "colorId" is missing or a value has the
    // wrong type.
    [[nodiscard]] static ColorCodeItem fromJson(const Json &json);
    // Replaces all four fields from `json`; on a failure the item is left as it was.
    void setFromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

[[nodiscard]] size_t qHash(const ColorCodeItem &item, size_t seed = 0) noexcept;

} // namespace mosalo
