#pragma once

#include "models/instant.h"
#include "models/project_enums.h"
#include "utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

// Checked reading of the records' JSON forms, shared by the readers in this folder (not meant
// for wider use: it brings in the JSON header). Every failure is a std::invalid_argument whose
// message says where and what: "Project.cost: expected a number or null, got \"12\"". The
// readers never call an unchecked accessor of the JSON library, so its own type errors cannot
// leak out unexplained.

namespace mosalo::json_fields {

// A value as it appears in a message: compact JSON text, cut after 200 characters.
[[nodiscard]] QString shown(const Json &value);

// Throws std::invalid_argument "<record>.<key>: <reason>".
[[noreturn]] void fail(const char *record, const char *key, const QString &reason);

// Throws std::invalid_argument "<record>: expected a map, got <value>" unless `value` is a map.
void requireMap(const Json &value, const char *record);

// The value under `key`, or null when the map lacks it.
[[nodiscard]] const Json &valueOf(const Json &map, const char *key);
[[nodiscard]] bool has(const Json &map, const char *key);

[[nodiscard]] QString textOf(const Json &value); // `value` must be a text
[[nodiscard]] double realOf(const Json &value); // `value` must be a number

// Missing or null gives none; another non-text fails.
[[nodiscard]] std::optional<QString> optionalText(
    const Json &map, const char *record, const char *key);
// Missing, null or a non-text fails.
[[nodiscard]] QString requiredText(const Json &map, const char *record, const char *key);
// Missing or null gives `fallback`; a non-boolean fails.
[[nodiscard]] bool booleanOr(const Json &map, const char *record, const char *key, bool fallback);
// Missing or null gives none; integers become reals; anything else fails.
[[nodiscard]] std::optional<double> optionalReal(
    const Json &map, const char *record, const char *key);
// Missing or null gives none; any number is cut toward zero to a whole number; a real that does
// not fit 64 bits (or is not finite) fails, as does anything that is not a number.
[[nodiscard]] std::optional<qint64> optionalWholeNumber(
    const Json &map, const char *record, const char *key);

// A nested record's date in milliseconds since the epoch (any number, cut toward zero): missing
// or null gives none, or the epoch for the second form. A local instant, as Instant holds it.
[[nodiscard]] std::optional<Instant> optionalMillisecondsDate(
    const Json &map, const char *record, const char *key);
[[nodiscard]] Instant millisecondsDateOrEpoch(const Json &map, const char *record, const char *key);

// Runs `read` and prefixes any failure with "<record>.<key>: ".
template <class Read>
auto withContext(const char *record, const char *key, Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const std::exception &error) {
        fail(record, key, QString::fromUtf8(error.what()));
    }
}

// An enum value stored by name. Missing or null fails with "A value must be provided", any
// other value that is no stored name with the list of supported names.
template <class E>
[[nodiscard]] E requiredEnum(const Json &map, const char *record, const char *key)
{
    const Json &value = valueOf(map, key);
    if (value.is_null()) {
        fail(record,
            key,
            QStringLiteral("A value must be provided. Supported values: %1")
                .arg(supportedStoredNames<E>().join(QStringLiteral(", "))));
    }
    if (!value.is_string())
        fail(record, key, unsupportedStoredNameMessage<E>(shown(value)));
    return withContext(record, key, [&] { return fromStoredName<E>(textOf(value)); });
}

// As requiredEnum, but missing or null gives none.
template <class E>
[[nodiscard]] std::optional<E> optionalEnum(const Json &map, const char *record, const char *key)
{
    if (valueOf(map, key).is_null())
        return std::nullopt;
    return requiredEnum<E>(map, record, key);
}

// A list of records under `key`: missing or null gives an empty list; otherwise it must be a
// list whose every element is a map that T::fromJson reads. One bad element fails the whole list
// with a message naming its index.
template <class T>
[[nodiscard]] QList<T> recordList(const Json &map, const char *record, const char *key)
{
    const Json &value = valueOf(map, key);
    QList<T> result;
    if (value.is_null())
        return result;
    if (!value.is_array())
        fail(record, key, QStringLiteral("expected a list or null, got %1").arg(shown(value)));
    result.reserve(static_cast<qsizetype>(value.size()));
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        result.append(withContext(record, where.c_str(), [&] { return T::fromJson(value[i]); }));
    }
    return result;
}

} // namespace mosalo::json_fields
