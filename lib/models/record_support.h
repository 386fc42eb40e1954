#pragma once

#include "models/date_converters.h"
#include "models/instant.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

// Text forms and hashes shared by the kit record and its nested records.

namespace mosalo {

// A real as the records print it: the shortest text that reads back as the same number, always
// with a fraction or an exponent ("40.0", "0.1", "1e+21", "1e-7", "-0.0", "NaN", "Infinity").
[[nodiscard]] QString realTextForm(double value);
[[nodiscard]] QString realTextForm(const std::optional<double> &value);
// A nullable text: the text itself, or "null".
[[nodiscard]] QString nullableTextForm(const std::optional<QString> &value);
// A nullable value written by `form`, or "null".
template <class T, class Form>
[[nodiscard]] QString nullOr(const std::optional<T> &value, Form &&form)
{
    return value ? form(*value) : QStringLiteral("null");
}
// "ClassName(name: value, name: value)".
[[nodiscard]] QString recordTextForm(
    const char *className, std::initializer_list<std::pair<const char *, QString>> fields);
// "[a, b]", each element written by `form`.
template <class T, class Form>
[[nodiscard]] QString listTextForm(const QList<T> &values, Form &&form)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const T &value : values)
        parts.append(form(value));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Hashes of the parts of a record, chained through `seed`; equal parts always hash alike.
// Date-times hash as sameDateTime compares them, enums by index, durations by length, and
// everything else through its qHash (records by theirs in this namespace).
template <class T>
[[nodiscard]] size_t partHash(const T &value, size_t seed)
{
    using ::qHash;
    if constexpr (std::is_enum_v<T>)
        return qHash(static_cast<int>(value), seed);
    else if constexpr (std::is_same_v<T, QDateTime> || std::is_same_v<T, Instant>)
        return dateTimeHash(value, seed);
    else if constexpr (std::is_same_v<T, std::chrono::milliseconds>)
        return qHash(value.count(), seed);
    else
        return qHash(value, seed);
}

// A missing value hashes like no present one except by chance, which is all a hash needs.
template <class T>
[[nodiscard]] size_t partHash(const std::optional<T> &value, size_t seed)
{
    using ::qHash;
    return value ? partHash(*value, seed) : qHash(-1, seed);
}

// The parts chained in order: hashParts(seed, QLatin1String("Kind"), value.a, value.b).
template <class... Parts>
[[nodiscard]] size_t hashParts(size_t seed, const Parts &...parts)
{
    ((seed = partHash(parts, seed)), ...);
    return seed;
}

} // namespace mosalo
