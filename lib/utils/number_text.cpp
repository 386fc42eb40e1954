#include "utils/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace mosalo {

namespace {
// Numbers from 1e-6 up to below 1e21 are written out in plain decimals; outside of that range
// the text switches to an exponent, so very large and very small numbers stay short.
constexpr int kLowestPlainPoint = -5;
constexpr int kHighestPlainPoint = 21;
} // namespace

QString doubleToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");

    // Shortest round-trip digits in the form d.ddde±XX; the layout is chosen from them below.
    char buffer[64];
    const auto [end, error] = std::to_chars(
        buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific);
    if (error != std::errc())
        return QString::number(value, 'g', 17);
    const std::string scientific(buffer, end);
    const auto exponentAt = scientific.find('e');
    std::string digits = scientific.substr(0, exponentAt);
    if (digits.size() > 1)
        digits.erase(1, 1); // the decimal point after the first digit
    const int exponent = std::atoi(scientific.c_str() + exponentAt + 1);
    const int digitCount = static_cast<int>(digits.size());
    // Where the decimal point falls, counted in digits from the left of `digits`.
    const int point = exponent + 1;

    std::string text = std::signbit(value) ? "-" : "";
    if (digitCount <= point && point <= kHighestPlainPoint) {
        text += digits + std::string(point - digitCount, '0') + ".0";
    } else if (0 < point && point <= kHighestPlainPoint) {
        text += digits.substr(0, point) + '.' + digits.substr(point);
    } else if (kLowestPlainPoint <= point && point <= 0) {
        text += "0." + std::string(-point, '0') + digits;
    } else {
        text += digits.substr(0, 1);
        if (digitCount > 1)
            text += '.' + digits.substr(1);
        text += 'e';
        text += exponent < 0 ? '-' : '+';
        text += std::to_string(std::abs(exponent));
    }
    return QString::fromStdString(text);
}

} // namespace mosalo
