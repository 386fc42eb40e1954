#pragma once

#include "l10n/localized_text.h"

#include <QAbstractButton>

namespace mosalo {

// One choice of a set in the kit editor (a drill type): a rounded cell with a one-line title cut
// with an ellipsis; the chosen one tinted with the primary colour. The owner decides which is
// chosen: a click only emits clicked().
class DesktopEditorChoiceButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    explicit DesktopEditorChoiceButton(LocalizedText title, QWidget *parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return selected_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    [[nodiscard]] QFont titleFont() const;

    LocalizedText title_;
    bool selected_ = false;
};

} // namespace mosalo
