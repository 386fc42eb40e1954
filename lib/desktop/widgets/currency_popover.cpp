#include "desktop/widgets/currency_popover.h"

#include "desktop/widgets/desktop_popover.h"
#include "desktop/widgets/desktop_popover_card.h"
#include "widgets/currency_picker_list.h"

namespace mosalo {

namespace {
constexpr int kCardWidth = 320;
constexpr int kListHeight = 400;
} // namespace

QCoro::Task<std::optional<Currency>>
showCurrencyPopover(QWidget *caller, const AppTheme &theme, const CurrencyPickerTexts &texts,
                    const Currency &defaultCurrency, const std::optional<Currency> &selected,
                    const QList<Currency> &suggested, bool alignLeft)
{
    auto *list = new CurrencyPickerList({selected, defaultCurrency, suggested, true}, texts, theme);
    list->setFixedHeight(kListHeight);
    auto *card = new DesktopPopoverCard(kCardWidth, list, theme);
    card->setObjectName(QStringLiteral("currencyPopover"));
    QObject::connect(list, &CurrencyPickerList::picked, card, [card](const Currency &currency) {
        if (Route *route = Route::of(card))
            route->close(currency);
    });
    co_return co_await showDesktopPopover<Currency>(caller, card, theme, alignLeft);
}

} // namespace mosalo
