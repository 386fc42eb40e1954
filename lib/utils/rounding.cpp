#include "utils/rounding.h"

#include <cmath>

namespace mosalo {

double truncatedDouble(double value, int fractionalDigits)
{
    double scale = 1.0;
    if (fractionalDigits >= 0) {
        for (int i = 0; i < fractionalDigits; ++i)
            scale *= 10.0; // exact for the integer powers, unlike std::pow on some libraries
    } else {
        scale = std::pow(10.0, fractionalDigits);
    }
    return std::round(value * scale) / scale; // std::round takes halves away from zero
}

} // namespace mosalo
