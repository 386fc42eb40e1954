#pragma once

#include "l10n/localized_text.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace mosalo {

// A one-off hint: a dark bubble 264 wide with a title, a body and a "Got it" button that runs
// the dismiss action, and a pointer above its top edge at a given distance from its right edge.
// The view reserves room above the bubble for the pointer. It paints in the application roles
// and reads the caller's texts again on a change of language.
class HintBubble final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 264;
    static constexpr int kPointerSide = 14;
    static constexpr int kPointerRise = 6;

    HintBubble(LocalizedText title,
        LocalizedText body,
        LocalizedText gotIt,
        int pointerOffsetFromRight,
        std::function<void()> onDismiss,
        QWidget *parent = nullptr);

    // The bubble's own rectangle, below the pointer's room.
    [[nodiscard]] QRect bubbleRect() const;
    // The centre of the pointer's square.
    [[nodiscard]] QPointF pointerCentre() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    LocalizedText titleText_;
    LocalizedText bodyText_;
    LocalizedText gotItText_;
    int pointerOffset_ = 0;
    QLabel *title_ = nullptr;
    QLabel *body_ = nullptr;
    QPushButton *gotIt_ = nullptr;
};

} // namespace mosalo
