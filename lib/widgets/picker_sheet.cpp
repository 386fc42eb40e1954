#include "widgets/picker_sheet.h"

#include "styles/theme_style_sheet.h"
#include "widgets/currency_picker_list.h"
#include "widgets/filled_shape.h"
#include "widgets/rounded_frame.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr int kHandleWidth = 40;
constexpr int kHandleHeight = 4;
constexpr int kHandleTop = 12;
constexpr int kCornerRadius = 20;
constexpr int kTitleSize = 18;
} // namespace

PickerSheetPanel::PickerSheetPanel(QWidget *content, const AppTheme &theme, QWidget *parent)
    : QWidget(parent), theme_(theme)
{
    setObjectName(QStringLiteral("pickerSheet"));
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("pickerSheetBody"));
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, kHandleTop, 0, 12);
    layout->setSpacing(kHandleTop);
    handle_ = new FilledShape(QSize(kHandleWidth, kHandleHeight), kHandleHeight / 2.0, inner);
    layout->addWidget(handle_, 0, Qt::AlignHCenter);
    layout->addWidget(content, 1);
    frame_ = new RoundedFrame(inner, {}, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    connect(&theme_, &AppTheme::changed, this, &PickerSheetPanel::restyle);
    restyle();
}

void PickerSheetPanel::restyle()
{
    const ThemeData &t = theme_.app();
    frame_->setLook({t.bottomSheet, {}, kCornerRadius, true});
    applyTheme(frame_->child(), t);
    handle_->setColor(QColor::fromRgba(t.isDark() ? Greys::grey600 : Greys::grey300));
}

namespace CurrencyPickerBottomSheet {

QCoro::Task<std::optional<Currency>> show(QWidget *caller, const AppTheme &theme,
                                          const CurrencyPickerTexts &texts,
                                          const Currency &defaultCurrency,
                                          const std::optional<Currency> &selected,
                                          const QString &title, const QList<Currency> &suggested)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("currencySheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *heading = new QLabel(title, content);
    heading->setObjectName(QStringLiteral("currencySheetTitle"));
    const TextStyle titleStyle = theme.app().text.titleMedium.withSize(kTitleSize).withWeight(QFont::DemiBold);
    heading->setFont(titleStyle.font());
    heading->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(heading);
    auto *list = new CurrencyPickerList({selected, defaultCurrency, suggested, false}, texts, theme,
                                        content);
    list->setMinimumHeight(420);
    layout->addWidget(list, 1);
    QObject::connect(list, &CurrencyPickerList::picked, content, [content](const Currency &currency) {
        if (Route *route = Route::of(content))
            route->close(currency);
    });
    co_return co_await showPickerSheet<Currency>(caller, content, theme,
                                                 QStringLiteral("Currency Picker"));
}

} // namespace CurrencyPickerBottomSheet

} // namespace mosalo
