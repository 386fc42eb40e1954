#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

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

// Hashes of the parts of a record. A missing value hashes differently from any present one
// only by chance, which is all a hash needs; equal values always hash alike.
template <class E> [[nodiscard]] size_t enumHash(E value, size_t seed) noexcept
{
    static_assert(std::is_enum_v<E>);
    using ::qHash;
    return qHash(static_cast<int>(value), seed);
}

template <class T> [[nodiscard]] size_t optionalHash(const std::optional<T> &value, size_t seed)
{
    using ::qHash;
    if (!value)
        return qHash(-1, seed);
    if constexpr (std::is_enum_v<T>)
        return enumHash(*value, seed);
    else
        return qHash(*value, seed);
}

} // namespace mosalo
