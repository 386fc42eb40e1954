#pragma once

#include "models/date_converters.h"
#include "models/instant.h"
#include "models/project_enums.h"
#include "utils/json_fwd.h"

#include <QMap>
#include <QString>

#include <cstddef>

namespace mosalo {

// The leftover bags recorded when a kit ended: bags per colour id, all of one drill type.
struct ProjectLeftovers final {
    Instant addedAt = epochDateTime();
    DrillType drillType = DrillType::Square;
    // Colour id to bags; the JSON form lists the colours in the order of their ids.
    QMap<QString, double> bags;

    // Throws std::invalid_argument for a value that is not a map, a date that is not a number
    // (or out of range), a missing or unrecognised drill type, bags that are not a map and a bag
    // count that is not a number (null included).
    [[nodiscard]] static ProjectLeftovers fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] QString toString() const;

    // The date compares by instant and by being UTC (sameDateTime); the bags map deeply.
    bool operator==(const ProjectLeftovers &other) const;
};

[[nodiscard]] size_t qHash(const ProjectLeftovers &value, size_t seed = 0);

} // namespace mosalo
