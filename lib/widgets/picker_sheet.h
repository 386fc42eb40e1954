#pragma once

#include "l10n/localized_text.h"
#include "models/currency.h"
#include "styles/app_theme.h"
#include "widgets/bottom_sheet_route.h"
#include "widgets/navigator.h"

#include <QWidget>

#include <optional>

namespace mosalo {

class FilledShape;
class RoundedFrame;

// The common panel of the picker sheets: rounded top corners (20), the sheet colour of the
// theme, a 40 × 4 drag handle 12 above the content. It and its content use the application roles.
class PickerSheetPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxHeightFraction = 0.76;

    explicit PickerSheetPanel(QWidget *content, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    FilledShape *handle_ = nullptr;
};

// Opens `content` in a picker sheet on the root navigator over `caller`; completes with what
// the content closes its route with, or none when the sheet is closed without a choice.
template <class T>
QCoro::Task<std::optional<T>> showPickerSheet(
    QWidget *caller, QWidget *content, const QString &routeName)
{
    Navigator *root = Navigator::rootOf(caller);
    Route::Options options;
    options.name = routeName;
    options.barrierColor = AppTheme::of(caller).app().barrier;
    auto *route = new BottomSheetRoute(
        new PickerSheetPanel(content), options, PickerSheetPanel::kMaxHeightFraction);
    co_return co_await root->push(RouteHandle<T>(route));
}

// The currency sheet: the caller's title over the searchable currency list; completes with the
// picked currency, or none.
namespace CurrencyPickerBottomSheet {
[[nodiscard]] QCoro::Task<std::optional<Currency>> show(QWidget *caller,
    const Currency &defaultCurrency,
    const std::optional<Currency> &selected,
    LocalizedText title,
    const QList<Currency> &suggested);
} // namespace CurrencyPickerBottomSheet

} // namespace mosalo
