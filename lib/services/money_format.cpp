/*
 * Puts a currency's symbol in front of its formatted amount.
 */
#include "services/money_format.h"

namespace mosalo {

QString formatMoney(const Currency &currency, double amount)
{
    return currency.symbolBeforeAmount() + currency.formatNumber(amount);
}

} // namespace mosalo
