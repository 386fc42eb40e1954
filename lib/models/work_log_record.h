#pragma once

#include "models/date_converters.h"
#include "models/instant.h"
#include "models/work_session_id.h"
#include "utils/json_fwd.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>

namespace mosalo {

// One work session of the time tracking. Dates travel as milliseconds since the epoch and a
// missing one reads as the epoch; the active duration (JSON key "activeDurationMs") is only
// present when the session was paused and so differs from end minus start.
struct WorkLogRecord final {
    WorkSessionId recordId;
    Instant timeStarted = epochDateTime();
    Instant timeEnded = epochDateTime();
    std::optional<std::chrono::milliseconds> activeDuration;

    // Throws std::invalid_argument for a value that is not a map, a missing or non-text
    // recordId and a date or duration that is not a number (or out of range).
    [[nodiscard]] static WorkLogRecord fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] QString toString() const;

    // The time from start to end, held at the ends of the range for absurd dates.
    [[nodiscard]] std::chrono::milliseconds span() const;
    // The active duration when set, otherwise the time from start to end.
    [[nodiscard]] std::chrono::milliseconds duration() const;
    // The time from start to end minus duration(); zero without an active duration.
    [[nodiscard]] std::chrono::milliseconds pausedDuration() const;

    // Dates compare by instant and by being UTC (sameDateTime).
    bool operator==(const WorkLogRecord &other) const;
};

[[nodiscard]] size_t qHash(const WorkLogRecord &value, size_t seed = 0);

} // namespace mosalo
