#pragma once

#include "models/project_enums.h"
#include "utils/json_fwd.h"

#include <QString>

#include <cstddef>

namespace mosalo {

// The bags of one colour and drill type that a kit needs; fractions of a bag are allowed.
struct BagsRequiredRecord final {
    DrillType drillType = DrillType::Square;
    QString colorId;
    double bagsRequired = 0.0;

    // Throws std::invalid_argument for a value that is not a map, a missing or unrecognised
    // drill type, a missing or non-text colour id and a count that is not a number.
    [[nodiscard]] static BagsRequiredRecord fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] QString toString() const;

    bool operator==(const BagsRequiredRecord &) const = default;
};

[[nodiscard]] size_t qHash(const BagsRequiredRecord &value, size_t seed = 0);

} // namespace mosalo
