#pragma once

#include <QString>

#include <optional>

class QRegularExpression;
class QVariant;

namespace mosalo {

// How typed numbers are read. A failed read is a value (none), never an exception, and only
// finite numbers count: "NaN", "Infinity" and numbers too large for a double are not numbers.

// Every "," becomes "." and the text is read as a decimal number (optional sign, fraction and
// exponent, white space around it allowed). None for none, empty or unreadable text.
[[nodiscard]] std::optional<double> doubleParser(const std::optional<QString> &text);

// A thousands-grouped whole number with one separator used throughout ("12,345", "1.234.567",
// "12 345") is read by its digits; anything else as doubleParser reads it ("12,5" is 12.5).
[[nodiscard]] std::optional<double> drillCountParser(const std::optional<QString> &text);

// A text read as an integer (none when it is not one), an integer passed on, none for an
// invalid or null value; any other kind of value throws std::invalid_argument.
[[nodiscard]] std::optional<qint64> stringOrIntToInt(const QVariant &value);

// The first capture group of the first match; none without a match, without a group, or for
// an invalid pattern.
[[nodiscard]] std::optional<QString> capturedRegExpGroup(
    const QString &text, const QRegularExpression &pattern);

} // namespace mosalo
