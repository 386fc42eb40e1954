/*
 * Turns a features document and an account's attributes into one feature value, plus the
 * experiments met on the way. evaluateFeature walks the rules in order and stops at the first one
 * that yields a value, or else takes the default. Conditions go through evalCondition, which
 * recurses together with evalConditionValue and evalOperator; rollouts, filters and experiments
 * compare a number from hash with half-open ranges. No result is kept between calls, so an account
 * keeps its bucket as long as its hashed attribute, the seed and the hash version stay the same.
 */
#include "platform/feature_evaluator.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

namespace mosalo::features {

namespace {

// Mixes in whole UTF-16 code units, not UTF-8 bytes. Both give the same result for ASCII text but
// differ for other text, so switching to bytes would move such accounts to other buckets.
std::uint32_t fnv1a32(const QString &text)
{
    std::uint32_t hash = 0x811c9dc5u;
    for (const QChar c : text) {
        hash ^= c.unicode();
        // The product has to wrap modulo 2^32, which unsigned arithmetic guarantees.
        hash *= 0x01000193u;
    }
    return hash;
}

// valueAtPath returns a reference, so its answer for a missing value needs an object that outlives
// the call. It also makes a missing attribute and an explicit null look the same to the operators.
const Json kNull;

// The value at a dot-separated path; null when any step is missing.
const Json &valueAtPath(const Json &attributes, const std::string &path)
{
    const Json *current = &attributes;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        // For "a.b" the first pass cuts out "a" and the second "b". On the last step dot is npos,
        // which substr takes as "up to the end".
        const std::string step = path.substr(start, dot == std::string::npos ? dot : dot - start);
        // Arrays are not entered, so a path such as "list.0" yields null.
        if (!current->is_object())
            return kNull;
        const auto found = current->find(step);
        if (found == current->end())
            return kNull;
        current = &*found;
        if (dot == std::string::npos)
            return *current;
        start = dot + 1;
    }
}

// The text form a value has when the service's reference client turns it into a string.
std::optional<QString> textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_float())
        return QString::number(value.get<double>(), 'g', 17);
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_null())
        return QStringLiteral("null");
    // Objects and arrays have no text form. Text matches and $regex then fail, while paddedVersion
    // goes on with an empty text.
    return std::nullopt;
}

// Coerces a value to a number: null and blank text give 0, true gives 1, " 12 " gives 12, and
// "abc", objects and arrays give NaN. A missing attribute therefore counts as 0 and passes {"$lt":
// 5}.
double numberOf(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_null())
        return 0;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? number : std::numeric_limits<double>::quiet_NaN();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Comparison as the reference client's language does it: two texts compare as texts, anything
// else as numbers (a text that is no number compares false with everything).
int compare(const Json &actual, const Json &expected, bool &comparable)
{
    comparable = true;
    // With two strings "10" sorts before "9", while the number 10 against the string "9" is
    // compared as 10 > 9.
    if (actual.is_string() && expected.is_string()) {
        const auto a = actual.get<std::string>();
        const auto b = expected.get<std::string>();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const double a = numberOf(actual);
    const double b = numberOf(expected);
    // The 0 returned here would satisfy $lte and $gte by itself, so a caller must also look at
    // comparable.
    if (std::isnan(a) || std::isnan(b)) {
        comparable = false;
        return 0;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Version texts made comparable as plain texts: no leading "v" or build suffix, numeric parts
// padded, and a plain three-part version sorting after its pre-releases.
std::string paddedVersion(const Json &value)
{
    QString text = textOf(value).value_or(QString());
    static const QRegularExpression leadingV(QStringLiteral("^v|\\+.*$"));
    text.remove(leadingV);
    QStringList parts = text.split(QRegularExpression(QStringLiteral("[-.]")));
    // "~" sorts after ASCII letters and digits. "1.2.3" gets the fourth part "~" and "1.2.3-beta"
    // already has "beta" there, so the release compares as the greater one.
    if (parts.size() == 3)
        parts.append(QStringLiteral("~"));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    for (QString &part : parts) {
        // A space sorts below the digits, so "10" padded to five characters comes after a padded
        // "9"; unpadded it would come first. Numeric order holds for parts of up to five digits,
        // as longer ones are left unpadded.
        if (digits.match(part).hasMatch())
            part = part.rightJustified(5, QLatin1Char(' '));
    }
    return parts.join(QLatin1Char('-')).toStdString();
}

// An empty object is not an operator object, and a single key without "$" makes the whole object a
// literal, which evalConditionValue then compares for equality.
bool isOperatorObject(const Json &value)
{
    if (!value.is_object() || value.empty())
        return false;
    for (const auto &[key, item] : value.items()) {
        if (key.empty() || key[0] != '$')
            return false;
    }
    return true;
}

// The three JSON number kinds share the name "number". A missing attribute arrives as null and so
// matches "null".
bool typeMatches(const Json &actual, const Json &expected)
{
    static const std::map<Json::value_t, std::string> names { { Json::value_t::string, "string" },
        { Json::value_t::number_integer, "number" },
        { Json::value_t::number_unsigned, "number" },
        { Json::value_t::number_float, "number" },
        { Json::value_t::boolean, "boolean" },
        { Json::value_t::object, "object" },
        { Json::value_t::array, "array" },
        { Json::value_t::null, "null" } };
    const auto found = names.find(actual.type());
    return expected.is_string() && found != names.end()
        && found->second == expected.get<std::string>();
}

// Declared ahead because $not, $size, $all and $elemMatch hand their nested argument back to it.
bool evalConditionValue(const Json &expected, const Json &actual);

// An array attribute passes when it shares at least one item with the list: ["a", "b"] is in ["b",
// "c"]. Items are compared as JSON values without coercion, so "5" is not in [5].
bool isIn(const Json &actual, const Json &expected)
{
    auto contains = [&](const Json &item) {
        for (const Json &candidate : expected) {
            if (candidate == item)
                return true;
        }
        return false;
    };
    if (actual.is_array()) {
        for (const Json &item : actual) {
            if (contains(item))
                return true;
        }
        return false;
    }
    return contains(actual);
}

bool elemMatch(const Json &actual, const Json &expected)
{
    if (!actual.is_array())
        return false;
    // An operator object such as {"$gt": 3} tests the item itself; another condition, such as
    // {"size": 3}, reads the item as a set of attributes of its own.
    const bool operators = isOperatorObject(expected);
    for (const Json &item : actual) {
        if (operators ? evalConditionValue(expected, item) : evalCondition(item, expected))
            return true;
    }
    return false;
}

bool evalOperator(const std::string &op, const Json &actual, const Json &expected)
{
    bool comparable = true;
    if (op == "$eq")
        return actual == expected;
    if (op == "$ne")
        return actual != expected;
    // compare sets comparable before the right side of && reads it, so the call has to stay on the
    // left in these four operators.
    if (op == "$lt")
        return compare(actual, expected, comparable) < 0 && comparable;
    if (op == "$lte")
        return compare(actual, expected, comparable) <= 0 && comparable;
    if (op == "$gt")
        return compare(actual, expected, comparable) > 0 && comparable;
    if (op == "$gte")
        return compare(actual, expected, comparable) >= 0 && comparable;
    if (op == "$exists")
        return isTruthy(expected) ? !actual.is_null() : actual.is_null();
    // $in and $nin both fail when the argument is not an array, so $nin is not the plain negation
    // of $in.
    if (op == "$in")
        return expected.is_array() && isIn(actual, expected);
    if (op == "$nin")
        return expected.is_array() && !isIn(actual, expected);
    // Negates failures of type too: {"$not": {"$gt": 5}} passes for "abc", which cannot be
    // compared with 5.
    if (op == "$not")
        return !evalConditionValue(expected, actual);
    // The count is itself matched as a value, so both {"$size": 3} and {"$size": {"$gt": 2}} work.
    if (op == "$size")
        return actual.is_array() && evalConditionValue(expected, Json(actual.size()));
    if (op == "$elemMatch")
        return elemMatch(actual, expected);
    // One item may satisfy several wanted values, and an empty wanted list passes for an array
    // attribute. Matching coerces as in evalConditionValue, so the wanted "5" is found in [5],
    // unlike with $in.
    if (op == "$all") {
        if (!actual.is_array() || !expected.is_array())
            return false;
        for (const Json &wanted : expected) {
            bool found = false;
            for (const Json &item : actual)
                found = found || evalConditionValue(wanted, item);
            if (!found)
                return false;
        }
        return true;
    }
    if (op == "$regex") {
        const auto text = textOf(actual);
        if (!expected.is_string() || !text)
            return false;
        // The pattern is not anchored: "ab" matches "cab". An invalid pattern fails the condition.
        const QRegularExpression pattern(QString::fromStdString(expected.get<std::string>()));
        return pattern.isValid() && pattern.match(*text).hasMatch();
    }
    if (op == "$type")
        return typeMatches(actual, expected);
    // A name that starts with "$v" but is none of the six below falls through to the final false.
    if (op.rfind("$v", 0) == 0) {
        const std::string a = paddedVersion(actual);
        const std::string b = paddedVersion(expected);
        if (op == "$veq")
            return a == b;
        if (op == "$vne")
            return a != b;
        if (op == "$vgt")
            return a > b;
        if (op == "$vgte")
            return a >= b;
        if (op == "$vlt")
            return a < b;
        if (op == "$vlte")
            return a <= b;
    }
    return false; // an operator this client does not know never passes
}

// The type of the expected value picks the coercion. Expected "5" accepts the number 5, expected 5
// accepts the text "5", expected 0 accepts a missing attribute, and expected true accepts whatever
// isTruthy accepts. Arrays and literal objects need exact equality.
bool evalConditionValue(const Json &expected, const Json &actual)
{
    if (expected.is_string()) {
        const auto text = textOf(actual);
        return text && *text == QString::fromStdString(expected.get<std::string>());
    }
    if (expected.is_number())
        return numberOf(actual) == expected.get<double>();
    if (expected.is_boolean())
        return isTruthy(actual) == expected.get<bool>();
    if (expected.is_null())
        return actual.is_null();
    if (!isOperatorObject(expected))
        return actual == expected;
    // The operators are joined by "and": {"$gte": 18, "$lt": 65} accepts 18 and rejects 65.
    for (const auto &[op, argument] : expected.items()) {
        if (!evalOperator(op, actual, argument))
            return false;
    }
    return true;
}

// An empty list passes, which makes {"$or": []} pass and {"$nor": []} fail, since $nor negates
// this result.
bool evalAny(const Json &attributes, const Json &conditions)
{
    if (!conditions.is_array())
        return false;
    if (conditions.empty())
        return true;
    for (const Json &condition : conditions) {
        if (evalCondition(attributes, condition))
            return true;
    }
    return false;
}

// An empty list passes; a value that is not a list fails.
bool evalAll(const Json &attributes, const Json &conditions)
{
    if (!conditions.is_array())
        return false;
    for (const Json &condition : conditions) {
        if (!evalCondition(attributes, condition))
            return false;
    }
    return true;
}

// The fallback differs by caller: filters pass 2, while rollouts and experiments pass 1. Changing
// either would rebucket the accounts under rules that name no version.
int hashVersionOf(const Json &rule, int fallback)
{
    const auto found = rule.find("hashVersion");
    return found != rule.end() && found->is_number_integer() ? found->get<int>() : fallback;
}

// A member of another type counts as missing and gives the fallback.
QString textMember(const Json &object, const char *key, const QString &fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : fallback;
}

// The attribute a rollout hashes, as text; absent when the account has no usable value.
std::optional<QString> hashValue(const Json &attributes, const QString &attribute)
{
    const Json &value = valueAtPath(attributes, attribute.toStdString());
    if (value.is_null() || value.is_object() || value.is_array())
        return std::nullopt;
    auto text = textOf(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// Half-open, so adjoining ranges such as [0, 0.5] and [0.5, 1] put 0.5 in the second one alone. A
// malformed range contains nothing.
bool inRange(double n, const Json &range)
{
    return range.is_array() && range.size() == 2 && range[0].is_number() && range[1].is_number()
        && n >= range[0].get<double>() && n < range[1].get<double>();
}

// The account must pass each filter in turn. An entry that is malformed, has no usable attribute
// or names an unknown hash version excludes the account, and so does one without ranges; a missing
// filter list excludes nobody.
bool isFilteredOut(const Json &filters, const Json &attributes)
{
    if (!filters.is_array())
        return false;
    for (const Json &filter : filters) {
        if (!filter.is_object())
            return true;
        const auto value
            = hashValue(attributes, textMember(filter, "attribute", QStringLiteral("id")));
        if (!value)
            return true;
        const auto n
            = hash(textMember(filter, "seed", QString()), *value, hashVersionOf(filter, 2));
        if (!n)
            return true;
        bool inside = false;
        for (const Json &range : filter.value("ranges", Json::array()))
            inside = inside || inRange(*n, range);
        if (!inside)
            return true;
    }
    return false;
}

bool isIncludedInRollout(const Json &rule, const std::string &featureKey, const Json &attributes)
{
    const auto range = rule.find("range");
    const auto coverage = rule.find("coverage");
    const bool hasRange = range != rule.end() && !range->is_null();
    const bool hasCoverage = coverage != rule.end() && coverage->is_number();
    // With neither limit the rule covers everyone, even an account that lacks the hash attribute.
    if (!hasRange && !hasCoverage)
        return true;
    // Without a range, coverage is known to be a number here, which is what allows reading it.
    if (!hasRange && coverage->get<double>() == 0)
        return false;
    const auto value
        = hashValue(attributes, textMember(rule, "hashAttribute", QStringLiteral("id")));
    if (!value)
        return false;
    // An empty seed falls back to the feature key, as in the service's reference client.
    QString seed = textMember(rule, "seed", QString());
    if (seed.isEmpty())
        seed = QString::fromStdString(featureKey);
    const auto n = hash(seed, *value, hashVersionOf(rule, 1));
    if (!n)
        return false;
    // A range takes precedence over coverage. With a coverage of 0.25 a hash of 0.249 is in and
    // 0.25 is out.
    return hasRange ? inRange(*n, *range) : *n < coverage->get<double>();
}

// The old form of mutually exclusive experiments: ["name", start, end] of a hash of its own.
bool inNamespace(const QString &value, const Json &space)
{
    if (!space.is_array() || space.size() != 3 || !space[0].is_string() || !space[1].is_number()
        || !space[2].is_number())
        return false;
    // The version is fixed at 1, whatever hashVersion the rule has, and the "__" prefix gives the
    // namespace a seed of its own.
    const auto n = hash(
        QStringLiteral("__") + QString::fromStdString(space[0].get<std::string>()), value, 1);
    return n && *n >= space[1].get<double>() && *n < space[2].get<double>();
}

std::vector<std::pair<double, double>> variationRanges(const Json &rule, int variationCount)
{
    const auto given = rule.find("ranges");
    // Explicit ranges take precedence; coverage and weights are read only when there is no array
    // of ranges.
    if (given == rule.end() || !given->is_array()) {
        const auto coverage = rule.find("coverage");
        return bucketRanges(variationCount,
            coverage != rule.end() && coverage->is_number() ? coverage->get<double>() : 1.0,
            rule.value("weights", Json()));
    }
    std::vector<std::pair<double, double>> ranges;
    for (const Json &range : *given) {
        const bool valid
            = range.is_array() && range.size() == 2 && range[0].is_number() && range[1].is_number();
        // A malformed range keeps its place, so the variations after it keep theirs.
        ranges.emplace_back(
            valid ? range[0].get<double>() : 1.0, valid ? range[1].get<double>() : 0.0);
    }
    return ranges;
}

// The variation of an experiment rule that the account is in; absent when it is not in the
// experiment.
std::optional<int> assignedVariation(
    const Json &rule, const std::string &experimentKey, const Json &attributes)
{
    // The caller must have checked that "variations" exists, because indexing a const object does
    // not create a missing key.
    const Json &variations = rule["variations"];
    if (!variations.is_array() || variations.size() < 2)
        return std::nullopt;
    const auto value
        = hashValue(attributes, textMember(rule, "hashAttribute", QStringLiteral("id")));
    if (!value)
        return std::nullopt;
    const auto space = rule.find("namespace");
    // A rule that has filters ignores its namespace.
    if (!rule.contains("filters") && space != rule.end() && !space->is_null()
        && !inNamespace(*value, *space))
        return std::nullopt;
    const auto condition = rule.find("condition");
    if (condition != rule.end() && !evalCondition(attributes, *condition))
        return std::nullopt;
    QString seed = textMember(rule, "seed", QString());
    if (seed.isEmpty())
        seed = QString::fromStdString(experimentKey);
    const auto n = hash(seed, *value, hashVersionOf(rule, 1));
    if (!n)
        return std::nullopt;
    const int count = static_cast<int>(variations.size());
    const auto ranges = variationRanges(rule, count);
    // The first range that holds the hash wins, so overlaps go to the earlier variation. A hash in
    // a gap, or a variation without a range, leads to no assignment.
    for (int at = 0; at < count && at < static_cast<int>(ranges.size()); ++at) {
        if (*n >= ranges[at].first && *n < ranges[at].second)
            return at;
    }
    return std::nullopt;
}

// A pass-through variation (a holdout) counts the account in without changing the value.
bool isPassthrough(const Json &rule, int variation)
{
    const auto meta = rule.find("meta");
    // "meta" runs parallel to "variations" by position and may be shorter; a variation beyond its
    // end is not a pass-through.
    if (meta == rule.end() || !meta->is_array() || variation >= static_cast<int>(meta->size()))
        return false;
    const Json &entry = (*meta)[variation];
    return entry.is_object() && isTruthy(entry.value("passthrough", Json()));
}

} // namespace

std::vector<std::pair<double, double>> bucketRanges(
    int variationCount, double coverage, const Json &weights)
{
    if (variationCount <= 0)
        return {};
    // NaN is handled first because clamp would hand it back unchanged.
    coverage = std::isnan(coverage) ? 0.0 : std::clamp(coverage, 0.0, 1.0);
    std::vector<double> shares(variationCount, 1.0 / variationCount);
    if (weights.is_array() && static_cast<int>(weights.size()) == variationCount
        && std::all_of(
            weights.begin(), weights.end(), [](const Json &w) { return w.is_number(); })) {
        double total = 0;
        for (const Json &weight : weights)
            total += weight.get<double>();
        // The tolerance admits rounded weights such as 0.33, 0.33 and 0.33, which add up to 0.99.
        if (total >= 0.99 && total <= 1.01) {
            for (int at = 0; at < variationCount; ++at)
                shares[at] = weights[at].get<double>();
        }
    }
    std::vector<std::pair<double, double>> ranges;
    double cumulative = 0;
    for (const double share : shares) {
        // The start moves on by the unscaled share. Two equal variations at coverage 0.5 get [0,
        // 0.25) and [0.5, 0.75), so raising the coverage lengthens the ranges without moving
        // anyone to the other variation.
        ranges.emplace_back(cumulative, cumulative + coverage * share);
        cumulative += share;
    }
    return ranges;
}

// Version 1 hashes value then seed into 1000 steps; version 2 hashes seed then value, hashes the
// decimal text of that result again and uses 10000 steps. A version 1 hash ending in 456 gives
// 0.456. The highest results are 0.999 and 0.9999, so a coverage of 1 takes in everyone with a
// usable attribute.
std::optional<double> hash(const QString &seed, const QString &value, int version)
{
    if (version == 1)
        return double(fnv1a32(value + seed) % 1000) / 1000;
    if (version == 2)
        return double(fnv1a32(QString::number(fnv1a32(seed + value))) % 10000) / 10000;
    return std::nullopt;
}

// The entries are joined by "and", so an empty object passes. Keys other than the four logical
// ones are attribute paths, and a missing attribute is tested as null.
bool evalCondition(const Json &attributes, const Json &condition)
{
    if (!condition.is_object())
        return false;
    for (const auto &[key, value] : condition.items()) {
        if (key == "$or") {
            if (!evalAny(attributes, value))
                return false;
        } else if (key == "$nor") {
            if (evalAny(attributes, value))
                return false;
        } else if (key == "$and") {
            if (!evalAll(attributes, value))
                return false;
        } else if (key == "$not") {
            if (evalCondition(attributes, value))
                return false;
        } else if (!evalConditionValue(value, valueAtPath(attributes, key))) {
            return false;
        }
    }
    return true;
}

FeatureResult evaluateFeature(const Json &features, const std::string &key, const Json &attributes)
{
    FeatureResult result;
    if (!features.is_object())
        return result;
    const auto feature = features.find(key);
    if (feature == features.end() || !feature->is_object())
        return result;
    const auto rules = feature->find("rules");
    if (rules != feature->end() && rules->is_array()) {
        for (const Json &rule : *rules) {
            // Prerequisites are not evaluated here: such a rule never applies.
            if (!rule.is_object() || rule.contains("parentConditions"))
                continue;
            // Filters are tested ahead of the split into force and experiment rules, so they apply
            // to both.
            if (isFilteredOut(rule.value("filters", Json()), attributes))
                continue;
            // A rule with "force", even a null one, is a force rule, whatever else it holds.
            if (rule.contains("force")) {
                const auto condition = rule.find("condition");
                if (condition != rule.end() && !evalCondition(attributes, *condition))
                    continue;
                if (!isIncludedInRollout(rule, key, attributes))
                    continue;
                result.value = rule["force"];
                return result;
            }
            if (!rule.contains("variations"))
                continue;
            std::string experimentKey = textMember(rule, "key", QString()).toStdString();
            // The key chosen here is reported in the exposure and also seeds the hash when the
            // rule has no seed.
            if (experimentKey.empty())
                experimentKey = key;
            const auto variation = assignedVariation(rule, experimentKey, attributes);
            if (!variation)
                continue;
            // Recorded before the pass-through test, so a holdout is reported even though the walk
            // goes on to later rules.
            result.exposures.push_back({ experimentKey, *variation });
            if (isPassthrough(rule, *variation))
                continue;
            result.value = rule["variations"][*variation];
            return result;
        }
    }
    // Exposures gathered from pass-through variations are returned along with the default.
    result.value = feature->value("defaultValue", Json());
    return result;
}

// Drops the exposures, so a caller that has to report experiments needs evaluateFeature.
Json evaluate(const Json &features, const std::string &key, const Json &attributes)
{
    return evaluateFeature(features, key, attributes).value;
}

bool isTruthy(const Json &value)
{
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number()) {
        const double number = value.get<double>();
        // NaN counts as off, like 0.
        return number != 0 && !std::isnan(number);
    }
    if (value.is_string())
        return !value.get<std::string>().empty();
    return true;
}

} // namespace mosalo::features
