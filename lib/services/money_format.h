#pragma once

#include "models/currency.h"

namespace mosalo {

// An amount as the screens write money: the currency's symbol (a space after a symbol that
// ends in a letter or a full stop) and the amount with the currency's decimals, no grouping,
// halves rounded away from zero ("€12.50", "kr 12.00").
[[nodiscard]] QString formatMoney(const Currency &currency, double amount);

} // namespace mosalo
