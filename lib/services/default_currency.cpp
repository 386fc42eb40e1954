#include "services/default_currency.h"

#include "services/mosa_shared_preferences.h"
#include "utils/locator.h"

namespace mosalo {

Currency defaultCurrency()
{
    return Currency::fromCode(locator().get<MosaSharedPreferences>().selectedCurrency());
}

} // namespace mosalo
