#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace mosalo {

class AppTheme;

// A one-off hint: a dark bubble 264 wide with a title, a body and a "Got it" button that runs
// the dismiss action, and a pointer above its top edge at a given distance from its right edge.
// The view reserves room above the bubble for the pointer.
class HintBubble final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 264;
    static constexpr int kPointerSide = 14;
    static constexpr int kPointerRise = 6;

    HintBubble(const QString &title, const QString &body, const QString &gotIt,
               int pointerOffsetFromRight, const AppTheme &theme, std::function<void()> onDismiss,
               QWidget *parent = nullptr);

    // The bubble's own rectangle, below the pointer's room.
    [[nodiscard]] QRect bubbleRect() const;
    // The centre of the pointer's square.
    [[nodiscard]] QPointF pointerCentre() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    const AppTheme &theme_;
    int pointerOffset_ = 0;
    QLabel *title_ = nullptr;
    QLabel *body_ = nullptr;
    QPushButton *gotIt_ = nullptr;
};

} // namespace mosalo
