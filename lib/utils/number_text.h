#pragma once

#include <QString>

namespace mosalo {

// A real number as the records' text forms print it: the shortest text that reads back as the
// same number, always with a decimal point or an exponent ("1.0", "2.5", "1e+21", "1e-7"),
// and "NaN", "Infinity", "-Infinity" for the values that are not finite.
[[nodiscard]] QString doubleToText(double value);

} // namespace mosalo
