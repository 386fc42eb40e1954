#pragma once

#include "desktop/widgets/desktop_selectable_row.h"

#include <functional>

namespace mosalo {

// One selectable row of a sidebar filter list: an optional small mark, a label on one line
// (cut with an ellipsis) and a count in the outline colour, shown also when it is 0. A selected
// row has a faint on-surface background and its label in the on-surface colour, an unselected
// one no background and its label in the on-surface-variant colour; the change fades over
// 200 ms. A click, or Space or Return while focused, runs the row's action; the pointer over it
// or the keyboard focus shades it lightly.
//
// The row keeps what it is told: the list around it decides what is selected and sets it.
class DesktopFilterRow final : public DesktopSelectableRow {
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

    void setCount(int count);
    void setOnTap(std::function<void()> onTap);

    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] QWidget *leading() const { return leading_; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tap() override;
    [[nodiscard]] QFont labelFont() const;
    [[nodiscard]] QFont countFont() const;

    QWidget *leading_ = nullptr;
    std::function<void()> onTap_;
    int count_ = 0;
};

} // namespace mosalo
