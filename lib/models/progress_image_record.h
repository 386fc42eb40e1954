#pragma once

#include "models/instant.h"
#include "models/photo_address.h"
#include "utils/json_fwd.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace mosalo {

// One progress photo of a kit.
struct ProgressImageRecord final {
    PhotoAddress imageUrl;
    QString title;
    // Milliseconds since the epoch in the JSON form; written as null when unknown.
    std::optional<Instant> dateUploaded;

    // Throws std::invalid_argument for a value that is not a map, a missing or non-text address
    // or title and a date that is not a number (or out of range).
    [[nodiscard]] static ProgressImageRecord fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] QString toString() const;

    // The date compares by instant and by being UTC (sameDateTime).
    bool operator==(const ProgressImageRecord &other) const;
};

[[nodiscard]] size_t qHash(const ProgressImageRecord &value, size_t seed = 0);

} // namespace mosalo
