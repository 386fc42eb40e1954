#pragma once

#include "models/currency.h"
#include "services/preference.h"

namespace mosalo {
class MosaSharedPreferences;

// The currency chosen on this device, as a code. The account's default currency is mirrored
// into it, so that code without an account at hand prices kits the same way.
inline const Preference<QString> kSelectedCurrency { QStringLiteral("selected_currency"),
    QStringLiteral("USD") };

// The currency in which amounts of a kit without its own currency are shown: the device's
// selected currency in `preferences` (US Dollar when unset or unusable).
[[nodiscard]] Currency defaultCurrency(const MosaSharedPreferences &preferences);

} // namespace mosalo
