#pragma once

#include "l10n/localized_text.h"

#include <QAbstractButton>

namespace mosalo {

// One row of the language and theme sheets: a 22 px round mark (filled with the accent and a
// white check when chosen, else a grey ring), an optional icon, the label with an optional grey
// line under it, and an optional small grey tag; a chosen row has the accent at 15% behind it.
// It paints in the application roles and reads its texts again on a change of language.
class PickerOptionRow final : public QAbstractButton {
    Q_OBJECT
public:
    struct Option {
        LocalizedText label;
        LocalizedText subtitle; // empty: none
        LocalizedText tag; // empty: none
        char16_t icon = 0; // 0: none
        bool selected = false;
    };

    explicit PickerOptionRow(Option option, QWidget *parent = nullptr);

    [[nodiscard]] bool isSelected() const { return option_.selected; }
    // The texts as shown now.
    [[nodiscard]] QString label() const { return text(); }
    [[nodiscard]] const QString &subtitle() const { return subtitle_; }
    [[nodiscard]] const QString &tag() const { return tag_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Option option_;
    QString subtitle_;
    QString tag_;
};

} // namespace mosalo
