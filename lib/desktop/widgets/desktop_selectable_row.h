#pragma once

#include "l10n/localized_text.h"

#include <QWidget>

class QVariantAnimation;

namespace mosalo {

// What the rows of the desktop sidebar share (its tabs and the entries of its filter lists): a
// label kept in the current language, a selection that fades in and out over 200 ms, and a tap
// by a left click or by Space or Return while focused. The pointer over the row or the keyboard
// focus shades it lightly, a press more. What a row paints and what its tap does are its own.
class DesktopSelectableRow : public QWidget {
    Q_OBJECT
public:
    ~DesktopSelectableRow() override;

    void setLabel(LocalizedText label);
    [[nodiscard]] QString label() const { return shownLabel_; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return selected_; }

protected:
    DesktopSelectableRow(LocalizedText label, bool selected, QWidget *parent);

    // What a tap does. It may delete the row: nothing touches the row after calling it.
    virtual void tap() = 0;

    // 0 unselected, 1 selected; between while the change fades.
    [[nodiscard]] qreal selectedness() const { return selectedness_; }
    // Fills the rounded `box` with `selectedFill` while the row is selected or fading, then with
    // `pressedFill` while pressed, else with `hoverFill` under the pointer or with the focus.
    void paintShade(QPainter &painter,
        const QRectF &box,
        qreal radius,
        const QColor &selectedFill,
        const QColor &pressedFill,
        const QColor &hoverFill) const;
    // Drops a press in progress, so that its release taps nothing.
    void endPress();

    void changeEvent(QEvent *event) override; // language and theme changes
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void retranslate();

    LocalizedText labelText_;
    QString shownLabel_;
    QVariantAnimation *fade_ = nullptr;
    bool selected_ = false;
    bool pressed_ = false;
    bool hovered_ = false;
    qreal selectedness_ = 0.0;
};

} // namespace mosalo
