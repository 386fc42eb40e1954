#pragma once

#include <QAbstractButton>

namespace mosalo {

class AppTheme;

// One row of the language and theme sheets: a 22 px round mark (filled with the accent and a
// white check when chosen, else a grey ring), an optional icon, the label with an optional grey
// line under it, and an optional small grey tag; a chosen row has the accent at 15% behind it.
class PickerOptionRow final : public QAbstractButton {
    Q_OBJECT
public:
    struct Option {
        QString label;
        QString subtitle;   // empty: none
        QString tag;        // empty: none
        char16_t icon = 0;  // 0: none
        bool selected = false;
    };

    PickerOptionRow(Option option, const AppTheme &theme, QWidget *parent = nullptr);

    [[nodiscard]] const Option &option() const { return option_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Option option_;
    const AppTheme &theme_;
};

} // namespace mosalo
