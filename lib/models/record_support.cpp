/*
 * Builds the text forms that records print: reals, nullable texts and the "Name(field: value)"
 * frame. Special reals are settled first, then the magnitude picks fixed or exponent notation.
 */
#include "models/record_support.h"

#include <charconv>
#include <cmath>
#include <string>

namespace mosalo {

namespace {

// "1e-07" → "1e-7", "1.5e+22" stays.
std::string withoutExponentZeros(std::string text)
{
    const auto exponent = text.find('e');
    if (exponent == std::string::npos)
        return text;
    // The loop stops at the last digit, so an exponent never becomes empty: "1e-07" loses one zero
    // and ends as "1e-7".
    std::size_t digits = exponent + 2; // past "e" and its sign
    while (digits + 1 < text.size() && text[digits] == '0')
        text.erase(digits, 1);
    return text;
}

} // namespace

QString realTextForm(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Zero must be handled before the magnitude test, since it lies below 1e-6 and would be
    // printed with an exponent.
    if (value == 0.0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool exponential = magnitude >= 1e21 || magnitude < 1e-6;
    // Without a precision, std::to_chars writes the shortest digits that read back exactly. It
    // adds no terminating null, so the text ends at result.ptr.
    const auto result = std::to_chars(std::begin(buffer),
        std::end(buffer),
        value,
        exponential ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (exponential)
        return QString::fromStdString(withoutExponentZeros(std::move(text)));
    // Fixed notation writes 40.0 as "40"; the suffix restores the fraction.
    if (text.find('.') == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

QString realTextForm(const std::optional<double> &value)
{
    return value ? realTextForm(*value) : QStringLiteral("null");
}

QString nullableTextForm(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

QString recordTextForm(
    const char *className, std::initializer_list<std::pair<const char *, QString>> fields)
{
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(fields.size()));
    for (const auto &[name, value] : fields)
        parts.append(QString::fromLatin1(name) + QStringLiteral(": ") + value);
    return QString::fromLatin1(className) + QLatin1Char('(') + parts.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

} // namespace mosalo
