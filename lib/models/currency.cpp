#include "models/currency.h"

namespace mosalo {

bool Currency::isCode(const QString &value)
{
    if (value.size() != 3)
        return false;
    for (QChar c : value) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    }
    return true;
}

} // namespace mosalo
