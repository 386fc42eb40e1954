#pragma once

#include "models/date_converters.h"
#include "models/instant.h"
#include "models/project_enums.h"
#include "utils/json_fwd.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace mosalo {

// A colour of a kit flagged as missing or short. The issue is open while resolvedAt is null.
struct ColourIssue final {
    QString colorId;
    ColourIssueType issue = ColourIssueType::missing;
    std::optional<double> bagsShort;
    Instant flaggedAt = epochDateTime();
    std::optional<Instant> resolvedAt;
    std::optional<ColourIssueResolution> resolvedBy;

    // Throws std::invalid_argument for a value that is not a map, a missing or non-text colour
    // id, a missing or unrecognised issue, a shortfall that is not a number and a date that is
    // not a number (or out of range). An unrecognised resolvedBy reads as null.
    [[nodiscard]] static ColourIssue fromJson(const Json &json);
    // bagsShort, resolvedAt and resolvedBy are only written when set.
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] QString toString() const;

    // Dates compare by instant and by being UTC (sameDateTime).
    bool operator==(const ColourIssue &other) const;
};

[[nodiscard]] size_t qHash(const ColourIssue &value, size_t seed = 0);

} // namespace mosalo
