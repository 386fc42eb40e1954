#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

namespace mosalo {

// Local evaluation of a features document of the feature-flag service: default values, force
// rules with attribute conditions, hash-based rollouts and filters. Experiment rules and
// prerequisites are not evaluated; such rules are skipped, so a flag falls back to what the
// other rules and its default say.
namespace features {

// The service's bucketing hash of `value` with `seed`, in [0, 1); absent for an unknown version.
[[nodiscard]] std::optional<double> hash(const QString &seed, const QString &value, int version);

// Whether `attributes` pass `condition` (the service's query-document conditions).
[[nodiscard]] bool evalCondition(const Json &attributes, const Json &condition);

// The value of feature `key` for `attributes`; null for a feature the document does not define.
[[nodiscard]] Json evaluate(const Json &features, const std::string &key, const Json &attributes);

// Whether a feature value counts as on. Follows the service's reference clients: false, 0, ""
// and null are off; every other value, objects and the text "false" included, is on.
[[nodiscard]] bool isTruthy(const Json &value);

} // namespace features
} // namespace mosalo
