/*
 * Draws a row of five stars and turns mouse input into whole-number ratings. A press arms the
 * widget, a move past the drag distance makes it a drag that emits ratingChosen at each new value,
 * and a release without a drag emits the star under the pointer. Input leaves the shown rating
 * alone: that changes through setRating, which clamps the value and emits nothing.
 */
#include "desktop/projects/editor/desktop_star_rating.h"

#include "styles/app_theme.h"
#include "widgets/icon.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {
constexpr char16_t kStarIcon = 0xE838; // "star"
constexpr char16_t kHalfStarIcon = 0xE839; // "star_half"
constexpr char16_t kEmptyStarIcon = 0xE83A; // "star_border"
constexpr int kPitch = DesktopStarRating::kStarSize + DesktopStarRating::kStarSpacing;
// How far the pointer moves before a press becomes a drag.
constexpr int kDragDistance = 4;
} // namespace

DesktopStarRating::DesktopStarRating(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("projectEditorRating"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void DesktopStarRating::setRating(double rating)
{
    // NaN would pass through the clamp and differ from itself in the test below, so it becomes 0
    // first, as do the infinities.
    if (!std::isfinite(rating))
        rating = 0;
    rating = std::clamp(rating, 0.0, double(kStarCount));
    if (rating == rating_)
        return;
    rating_ = rating;
    update();
}

QSize DesktopStarRating::sizeHint() const
{
    return { kStarCount * kStarSize + (kStarCount - 1) * kStarSpacing, kStarSize };
}

int DesktopStarRating::starLeft(int star)
{
    return (star - 1) * kPitch;
}

int DesktopStarRating::nearestRating(double x)
{
    // The pitch is 26 pixels, so x = 12 gives 0, x = 13 gives 1 and x = 70 gives 3.
    return std::clamp(static_cast<int>(std::lround(x / kPitch)), 0, kStarCount);
}

void DesktopStarRating::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = AppTheme::of(this).rolesFor(this).scheme;
    QPainter painter(this);
    for (int star = 1; star <= kStarCount; ++star) {
        const QRectF box(starLeft(star), 0, kStarSize, kStarSize);
        // A rating of 3.2 fills stars 1 to 3, halves star 4 and leaves star 5 empty.
        if (rating_ >= star)
            Icon::paint(painter, box, kStarIcon, s.primary);
        else if (rating_ > star - 1)
            Icon::paint(painter, box, kHalfStarIcon, s.primary);
        else
            Icon::paint(painter, box, kEmptyStarIcon, s.outline);
    }
}

void DesktopStarRating::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    // No choice is -1, so the first value of a drag is told even when it is 0.
    lastChosen_ = -1;
    pressedAt_ = event->position();
    event->accept();
}

void DesktopStarRating::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    if (!dragging_ && std::abs(event->position().x() - pressedAt_.x()) < kDragDistance)
        return;
    dragging_ = true;
    const int chosen = nearestRating(event->position().x());
    // A drag tells each new value once, not every pixel of the way.
    if (chosen != lastChosen_) {
        lastChosen_ = chosen;
        Q_EMIT ratingChosen(chosen);
    }
}

void DesktopStarRating::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        return;
    }
    const double x = event->position().x();
    // Tested before the cast below, which cuts toward zero and would turn -0.5 into star 1.
    if (x < 0 || x >= width())
        return;
    const int star = std::clamp(static_cast<int>(x) / kPitch + 1, 1, kStarCount);
    Q_EMIT ratingChosen(star);
}

} // namespace mosalo
