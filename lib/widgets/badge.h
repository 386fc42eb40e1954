#pragma once

#include <QPointF>
#include <QWidget>

class QVariantAnimation;

namespace mosalo {

enum class BadgeAnimationType { slide, scale, fade };
enum class BadgeShape { circle };

struct BadgePosition {
    int top = 5;
    int right = 5;
    [[nodiscard]] static BadgePosition topRight() { return { 5, 5 }; }
    bool operator==(const BadgePosition &) const = default;
};

// A count badge over the top right of a button: the text on an orange circle. It fades in or
// out in 200 ms when shown or hidden, keeping its place either way, and plays its entry
// animation (500 ms) when first built and whenever its text changes. It never takes clicks.
// It paints in the application roles.
class Badge final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;
    static constexpr int kEntryMs = 500;

    Badge(QWidget *child,
        const QString &text,
        BadgeAnimationType animation = BadgeAnimationType::slide,
        BadgePosition position = BadgePosition::topRight(),
        QWidget *parent = nullptr);

    void setText(const QString &text);
    void setShowBadge(bool show);
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] bool showsBadge() const { return shown_; }

    // Where the badge is drawn now, and how opaque, with the running animations applied.
    [[nodiscard]] QRectF badgeRect() const;
    [[nodiscard]] double badgeOpacity() const;
    // The badge's resting place, in this view's coordinates.
    [[nodiscard]] QRect restingRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Mark;
    [[nodiscard]] QSize badgeSize() const;
    void placeMark();

    QWidget *child_ = nullptr;
    Mark *mark_ = nullptr;
    QString text_;
    BadgeAnimationType animation_ = BadgeAnimationType::slide;
    BadgePosition position_;
    bool shown_ = true;
    QVariantAnimation *entry_ = nullptr;
    QVariantAnimation *fade_ = nullptr;
};

} // namespace mosalo
