/*
 * Builds the panel that picker sheets share and, on top of it, the currency sheet. The panel
 * stacks a drag handle and the caller's content inside a rounded frame and recolours the handle
 * when the theme changes. The currency sheet puts a title over a list, and a pick in the list
 * closes the route, which resumes the waiting show() with that currency.
 */
#include "widgets/picker_sheet.h"

#include "styles/app_theme.h"
#include "widgets/currency_picker_list.h"
#include "widgets/filled_shape.h"
#include "widgets/localized_label.h"
#include "widgets/rounded_frame.h"

#include <QEvent>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr int kHandleWidth = 40;
constexpr int kHandleHeight = 4;
constexpr int kHandleTop = 12;
constexpr int kSheetCornerRadius = 20;
constexpr int kTitleSize = 18;
} // namespace

PickerSheetPanel::PickerSheetPanel(QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pickerSheet"));
    useAppRoles(this);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("pickerSheetBody"));
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, kHandleTop, 0, 12);
    // The same 12 px serves as top margin and as spacing, so the handle has equal room above and
    // below.
    layout->setSpacing(kHandleTop);
    // A radius of half the height, 2 px, makes the ends of the handle fully round.
    handle_ = new FilledShape(QSize(kHandleWidth, kHandleHeight), kHandleHeight / 2.0, inner);
    layout->addWidget(handle_, 0, Qt::AlignHCenter);
    // The stretch gives the content all the height the handle leaves.
    layout->addWidget(content, 1);
    auto *frame = new RoundedFrame(
        inner,
        [](const ThemeData &t) {
            return RoundedFrame::Look { t.bottomSheet, {}, kSheetCornerRadius, true };
        },
        this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // The handle has no theme colour until this first call; later ones come from changeEvent().
    restyle();
}

void PickerSheetPanel::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

void PickerSheetPanel::restyle()
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    handle_->setColor(QColor::fromRgba(t.isDark() ? Greys::grey600 : Greys::grey300));
}

namespace CurrencyPickerBottomSheet {

// The reference parameters are read before the co_await at the end. Code added after it must not
// count on them, as the caller's objects may be gone by then.
QCoro::Task<std::optional<Currency>> show(QWidget *caller,
    const Currency &defaultCurrency,
    const std::optional<Currency> &selected,
    LocalizedText title,
    const QList<Currency> &suggested)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("currencySheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *heading = new LocalizedLabel(std::move(title), content);
    heading->setObjectName(QStringLiteral("currencySheetTitle"));
    // The theme is looked up through the caller because the content has no parent yet.
    heading->setFont(AppTheme::of(caller)
                         .app()
                         .text.titleMedium.withSize(kTitleSize)
                         .withWeight(QFont::DemiBold)
                         .font());
    heading->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(heading);
    auto *list = new CurrencyPickerList({ selected, defaultCurrency, suggested, false }, content);
    list->setMinimumHeight(420);
    layout->addWidget(list, 1);
    // The route does not exist yet, so its handle is looked up at the moment of the pick. With the
    // content as context, the connection ends when the content is destroyed.
    QObject::connect(
        list, &CurrencyPickerList::picked, content, [content](const Currency &currency) {
            RouteHandle<Currency>::of(content).close(currency);
        });
    co_return co_await showPickerSheet<Currency>(
        caller, content, QStringLiteral("Currency Picker"));
}

} // namespace CurrencyPickerBottomSheet

} // namespace mosalo
