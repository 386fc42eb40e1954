#pragma once

#include "models/currency.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class QWidget;

namespace mosalo {

// A popover under `caller` with the compact currency list (320 wide, the list at most 400
// high, its search field focused); completes with the picked currency, or none when dismissed.
[[nodiscard]] QCoro::Task<std::optional<Currency>> showCurrencyPopover(QWidget *caller,
    const Currency &defaultCurrency,
    const std::optional<Currency> &selected,
    const QList<Currency> &suggested,
    bool alignLeft = true);

} // namespace mosalo
