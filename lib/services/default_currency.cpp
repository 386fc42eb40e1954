/*
 * Turns the currency code stored in the device's preferences into a Currency.
 */
#include "services/default_currency.h"

#include "services/mosa_shared_preferences.h"

namespace mosalo {

Currency defaultCurrency(const MosaSharedPreferences &preferences)
{
    return Currency::fromCode(preferences.get(kSelectedCurrency));
}

} // namespace mosalo
