#pragma once

#include "l10n/localized_text.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace mosalo {

// One selectable row of a sidebar filter list: an optional small mark, a label on one line
// (cut with an ellipsis) and a count in the outline colour, shown also when it is 0. A selected
// row has a faint on-surface background and its label in the on-surface colour, an unselected
// one no background and its label in the on-surface-variant colour; the change fades over
// 200 ms. A click, or Space or Return while focused, runs the row's action; the pointer over it
// or the keyboard focus shades it lightly.
//
// The row keeps what it is told: the list around it decides what is selected and sets it.
class DesktopFilterRow final : public QWidget {
    Q_OBJECT
public:
    // `leading` (may be null) becomes the row's child, shown before the label.
    DesktopFilterRow(QWidget *leading,
        LocalizedText label,
        int count,
        bool selected,
        std::function<void()> onTap,
        QWidget *parent = nullptr);
    ~DesktopFilterRow() override;

    void setLabel(LocalizedText label);
    void setCount(int count);
    void setSelected(bool selected);
    void setOnTap(std::function<void()> onTap);

    [[nodiscard]] QString label() const;
    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] QWidget *leading() const { return leading_; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override; // language and theme changes

private:
    void retranslate();
    void tap();
    [[nodiscard]] QFont labelFont() const;
    [[nodiscard]] QFont countFont() const;

    QWidget *leading_ = nullptr;
    LocalizedText labelText_;
    QString shownLabel_;
    QVariantAnimation *fade_ = nullptr;
    std::function<void()> onTap_;
    int count_ = 0;
    bool selected_ = false;
    bool pressed_ = false;
    bool hovered_ = false;
    // 0 unselected, 1 selected; between while the change fades.
    double selectedness_ = 0.0;
};

} // namespace mosalo
