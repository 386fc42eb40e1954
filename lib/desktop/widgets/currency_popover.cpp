/*
 * Builds the currency list inside a popover card, shows it and waits for the route to finish with
 * a currency or with none.
 */
#include "desktop/widgets/currency_popover.h"

#include "desktop/widgets/desktop_popover.h"
#include "desktop/widgets/desktop_popover_card.h"
#include "widgets/currency_picker_list.h"

namespace mosalo {

namespace {
constexpr int kCardWidth = 320;
// A fixed height, so the popover does not shrink when the list has few rows.
constexpr int kListHeight = 400;
} // namespace

QCoro::Task<std::optional<Currency>> showCurrencyPopover(QWidget *caller,
    const Currency &defaultCurrency,
    const std::optional<Currency> &selected,
    const QList<Currency> &suggested,
    bool alignLeft)
{
    auto *list = new CurrencyPickerList({ selected, defaultCurrency, suggested, true });
    list->setFixedHeight(kListHeight);
    auto *card = new DesktopPopoverCard(kCardWidth, list);
    card->setObjectName(QStringLiteral("currencyPopover"));
    // The card is the connection's context, so the connection ends with it. Closing its route with
    // the currency is what completes the wait below.
    QObject::connect(list, &CurrencyPickerList::picked, card, [card](const Currency &currency) {
        RouteHandle<Currency>::of(card).close(currency);
    });
    co_return co_await showDesktopPopover<Currency>(caller, card, alignLeft);
}

} // namespace mosalo
