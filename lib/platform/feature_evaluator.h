#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mosalo {

// Local evaluation of a features document of the feature-flag service: default values, force
// rules with attribute conditions, hash-based rollouts and filters, and experiment rules, which
// put an account into one variation by the hash of its attribute. Prerequisites are not
// evaluated; a rule that has them is skipped, so a flag falls back to what the other rules and
// its default say.
namespace features {

// An account put into a variation of an experiment: whoever shows the feature's value reports
// it, once per experiment and variation.
struct ExperimentExposure {
    std::string experimentKey;
    // The variation's position in the rule's list, counted from 0.
    int variationId = 0;
    bool operator==(const ExperimentExposure &) const = default;
};

struct FeatureResult {
    // Null for a feature the document does not define.
    Json value;
    // The experiments the account was put into on the way to `value`, in rule order; a
    // pass-through variation is reported too, though its value is not used.
    std::vector<ExperimentExposure> exposures;
};

// [start, end) of each variation within [0, 1): the weights (equal ones when they are missing,
// fewer or more than the variations, or do not add up to 1) scaled by the coverage, which is
// kept within [0, 1].
[[nodiscard]] std::vector<std::pair<double, double>> bucketRanges(
    int variationCount, double coverage, const Json &weights);

// The service's bucketing hash of `value` with `seed`, in [0, 1); absent for an unknown version.
[[nodiscard]] std::optional<double> hash(const QString &seed, const QString &value, int version);

// Whether `attributes` pass `condition` (the service's query-document conditions).
[[nodiscard]] bool evalCondition(const Json &attributes, const Json &condition);

// The value of feature `key` for `attributes` and the experiments that decided it.
[[nodiscard]] FeatureResult evaluateFeature(
    const Json &features, const std::string &key, const Json &attributes);

// The value of feature `key` for `attributes`; null for a feature the document does not define.
[[nodiscard]] Json evaluate(const Json &features, const std::string &key, const Json &attributes);

// Whether a feature value counts as on. Follows the service's reference clients: false, 0, ""
// and null are off; every other value, objects and the text "false" included, is on.
[[nodiscard]] bool isTruthy(const Json &value);

} // namespace features
} // namespace mosalo
