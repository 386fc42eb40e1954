#pragma once

#include "models/project_enums.h"
#include "utils/json_fwd.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace mosalo {

// The canvas size of a kit.
struct PictureDimensions final {
    std::optional<double> width;
    std::optional<double> height;
    // A size stored without a unit is in centimetres.
    SizeMeasureUnit measureUnit = SizeMeasureUnit::cm;

    // Throws std::invalid_argument for a value that is not a map, a size that is not a number
    // and a unit that is not a stored name.
    [[nodiscard]] static PictureDimensions fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] QString toString() const;

    bool operator==(const PictureDimensions &) const = default;
};

[[nodiscard]] size_t qHash(const PictureDimensions &value, size_t seed = 0);

} // namespace mosalo
