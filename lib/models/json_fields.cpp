/*
 * Reads single values out of a JSON map, checking the type first and turning a mismatch into an
 * exception that names the record and the key. The readers fetch a value through valueOf, which
 * folds a missing key into null, test its type, and only then extract it or report through fail.
 * The date readers add a step: they take a whole number from optionalWholeNumber and hand it to a
 * converter inside withContext, so that a converter's failure carries the same prefix. Nothing is
 * kept between calls apart from one shared null constant.
 */
#include "models/json_fields.h"

#include "models/date_converters.h"

#include <cmath>
#include <limits>

namespace mosalo::json_fields {

QString shown(const Json &value)
{
    return QString::fromStdString(jsonExcerpt(value));
}

void fail(const char *record, const char *key, const QString &reason)
{
    // All three texts go into one arg call, so a "%1" inside the reason, which can quote stored
    // data, is not taken for a placeholder.
    throw std::invalid_argument(QStringLiteral("%1.%2: %3")
                                    .arg(QString::fromUtf8(record), QString::fromUtf8(key), reason)
                                    .toStdString());
}

void requireMap(const Json &value, const char *record)
{
    if (!value.is_object()) {
        throw std::invalid_argument(QStringLiteral("%1: expected a map, got %2")
                                        .arg(QString::fromUtf8(record), shown(value))
                                        .toStdString());
    }
}

const Json &valueOf(const Json &map, const char *key)
{
    // Static because the function returns a reference: a local null would be gone by the time the
    // caller reads it. A value that is found lives in the map, so the map must outlive the
    // returned reference.
    static const Json missing = nullptr;
    if (!map.is_object())
        return missing;
    const auto found = map.find(key);
    return found == map.end() ? missing : *found;
}

bool has(const Json &map, const char *key)
{
    return map.is_object() && map.contains(key);
}

QString textOf(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

double realOf(const Json &value)
{
    // Unsigned comes first because is_number_integer also holds for unsigned values, and reading
    // 2^63 or more as int64 would make it negative.
    if (value.is_number_unsigned())
        return static_cast<double>(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return static_cast<double>(value.get<std::int64_t>());
    return value.get<double>();
}

std::optional<QString> optionalText(const Json &map, const char *record, const char *key)
{
    const Json &value = valueOf(map, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        fail(record, key, QStringLiteral("expected a text or null, got %1").arg(shown(value)));
    return textOf(value);
}

QString requiredText(const Json &map, const char *record, const char *key)
{
    // Tells an absent key from a stored null: the first is reported as missing, the second goes on
    // to the type test and is reported as not a text.
    if (!has(map, key))
        fail(record, key, QStringLiteral("is missing; expected a text"));
    const Json &value = valueOf(map, key);
    if (!value.is_string())
        fail(record, key, QStringLiteral("expected a text, got %1").arg(shown(value)));
    return textOf(value);
}

bool booleanOr(const Json &map, const char *record, const char *key, bool fallback)
{
    const Json &value = valueOf(map, key);
    if (value.is_null())
        return fallback;
    if (!value.is_boolean())
        fail(record, key, QStringLiteral("expected true, false or null, got %1").arg(shown(value)));
    return value.get<bool>();
}

std::optional<double> optionalReal(const Json &map, const char *record, const char *key)
{
    const Json &value = valueOf(map, key);
    if (value.is_null())
        return std::nullopt;
    if (value.is_number())
        return realOf(value);
    fail(record, key, QStringLiteral("expected a number or null, got %1").arg(shown(value)));
}

std::optional<qint64> optionalWholeNumber(const Json &map, const char *record, const char *key)
{
    const Json &value = valueOf(map, key);
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // 9223372036854775808 is one above the largest qint64 and is refused here; the cast below
        // would wrap it to a negative number.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(record, key, QStringLiteral("number too large: %1").arg(shown(value)));
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // 2^63 as a double; the cut value must lie in [-2^63, 2^63).
        constexpr double kLimit = 9'223'372'036'854'775'808.0;
        // Cutting gives -2 for -2.7 and 0 for 0.9. The range is tested before the cast, since
        // casting a double that does not fit is undefined; isfinite is needed for NaN, for which
        // both comparisons are false.
        const double cut = std::trunc(value.get<double>());
        if (!std::isfinite(cut) || cut >= kLimit || cut < -kLimit)
            fail(record, key, QStringLiteral("number out of range: %1").arg(shown(value)));
        return static_cast<qint64>(cut);
    }
    fail(record, key, QStringLiteral("expected a number or null, got %1").arg(shown(value)));
}

std::optional<Instant> optionalMillisecondsDate(
    const Json &map, const char *record, const char *key)
{
    // Stays outside withContext, because optionalWholeNumber already names the record and the key
    // and the prefix would appear twice.
    const auto milliseconds = optionalWholeNumber(map, record, key);
    return withContext(record, key, [&] { return DateTimeConverterInt::fromJson(milliseconds); });
}

Instant millisecondsDateOrEpoch(const Json &map, const char *record, const char *key)
{
    const auto milliseconds = optionalWholeNumber(map, record, key);
    return withContext(
        record, key, [&] { return DateTimeConverterIntWithDefault::fromJson(milliseconds); });
}

} // namespace mosalo::json_fields
