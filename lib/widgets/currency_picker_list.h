#pragma once

#include "models/currency.h"
#include "widgets/currency_choices.h"

#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace mosalo {

// The searchable currency list of the currency sheet and the desktop currency popover: a
// search field over the "Common" and "All currencies" groups, the selected currency's radio
// mark set and the default currency marked. A click on a row, or Enter in the search field
// (the first match), reports the currency through picked(). The compact form (popover) is
// denser, paints in the desktop roles and focuses its search field at once; the regular form
// (sheet) paints in the application roles.
class CurrencyPickerList final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSearchLength = 40;

    struct Settings {
        std::optional<Currency> selected;
        Currency defaultCurrency;
        QList<Currency> suggested;
        bool compact = false;
    };

    explicit CurrencyPickerList(Settings settings, QWidget *parent = nullptr);

    [[nodiscard]] const CurrencyChoices &choices() const { return choices_; }
    // The codes of the rows as shown, headings as "#" followed by their text.
    [[nodiscard]] QStringList shownRows() const;
    // The on-screen rectangle of a currency's row in the list's viewport, for clicks.
    [[nodiscard]] QRect rowRect(const QString &code) const;
    [[nodiscard]] QWidget *listViewport() const;

Q_SIGNALS:
    void picked(const Currency &currency);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class RowDelegate;
    void rebuild();
    void retranslate();
    void restyle();
    void pickFirst();
    [[nodiscard]] QColor muted() const;
    [[nodiscard]] Currency currencyOfRow(const QString &code) const;

    Settings settings_;
    QString defaultMark_;
    CurrencyChoices choices_;
    QLineEdit *search_ = nullptr;
    QAction *searchIcon_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QListWidget *list_ = nullptr;
    QLabel *noneFound_ = nullptr;
    bool focusedOnce_ = false;
};

} // namespace mosalo
