#pragma once

namespace mosalo {

// The one rounding of decimal amounts: value × 10^digits rounded to the nearest integer, halves
// away from zero, then divided back. Keeps bag counts and money totals free of binary noise
// (0.1 + 0.2 becomes exactly 0.3 at two digits).
[[nodiscard]] double truncatedDouble(double value, int fractionalDigits = 1);

} // namespace mosalo
