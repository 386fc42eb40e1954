#pragma once

#include "models/project_enums.h"
#include "utils/json_fwd.h"

#include <QString>

#include <cstddef>

namespace mosalo {

// The bags of one colour and drill type left over: whole bags and partly used ones.
struct BagsLeftRecord final {
    // A record stored without a drill type is for square drills.
    DrillType drillType = DrillType::Square;
    QString colorId;
    int fullLeft = 0;
    int partialLeft = 0;

    // Throws std::invalid_argument for a value that is not a map, an unrecognised drill type, a
    // missing or non-text colour id and a count that is not a number or does not fit. Real
    // counts are cut toward zero.
    [[nodiscard]] static BagsLeftRecord fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] QString toString() const;

    bool operator==(const BagsLeftRecord &) const = default;
};

[[nodiscard]] size_t qHash(const BagsLeftRecord &value, size_t seed = 0);

} // namespace mosalo
