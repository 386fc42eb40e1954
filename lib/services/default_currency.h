#pragma once

#include "models/currency.h"

namespace mosalo {

// The currency in which amounts of a kit without its own currency are shown: the device's
// selected currency, read from the preferences in the locator (US Dollar when unset or unusable).
[[nodiscard]] Currency defaultCurrency();

} // namespace mosalo
