/*
 * Lays a round mark with a text over a child widget and animates it. The mark covers the whole
 * badge and, at each paint, asks the Badge for its opacity and rectangle, which are worked out
 * from two animations: entry_ for the appearance and fade_ for showing and hiding. A change of
 * their values only asks for a repaint. When they are not running, shown_ and the resting
 * rectangle decide what is drawn.
 */
#include "widgets/badge.h"

#include "styles/app_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>

namespace mosalo {

namespace {
constexpr int kPadding = 5;
constexpr int kTextSize = 11;

TextStyle badgeTextStyle(const ThemeData &t)
{
    return TextStyle { kTextSize, QFont::DemiBold, t.badgeText, 0.0, 0.0 };
}
} // namespace

// Draws the badge above the child; clicks pass through to the child.
class Badge::Mark final : public QWidget {
public:
    explicit Mark(Badge *badge)
        : QWidget(badge)
        , badge_(badge)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double opacity = badge_->badgeOpacity();
        if (opacity <= 0.0)
            return;
        const ThemeData &t = AppTheme::of(this).rolesFor(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        const QRectF box = badge_->badgeRect();
        // Elevation 2: a thin shadow just under the circle.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawEllipse(box.translated(0, 1));
        painter.setBrush(t.badgeBackground);
        painter.drawEllipse(box);
        const TextStyle style = badgeTextStyle(t);
        QFont font = style.font();
        // The text shrinks with the circle while it scales: 11 pixels become 6 at half size, and
        // no size goes below 6.
        font.setPixelSize(
            qMax(6, qRound(style.pixelSize * box.height() / badge_->badgeSize().height())));
        painter.setFont(font);
        painter.setPen(style.color);
        painter.drawText(box, Qt::AlignCenter, badge_->text_);
    }

private:
    Badge *badge_ = nullptr;
};

Badge::Badge(QWidget *child,
    const QString &text,
    BadgeAnimationType animation,
    BadgePosition position,
    QWidget *parent)
    : QWidget(parent)
    , child_(child)
    , text_(text)
    , animation_(animation)
    , position_(position)
    , entry_(new QVariantAnimation(this))
    , fade_(new QVariantAnimation(this))
{
    useAppRoles(this);
    child_->setParent(this);
    // Created after the child has been given its new parent, so it is stacked above it.
    mark_ = new Mark(this);
    entry_->setDuration(kEntryMs);
    entry_->setStartValue(0.0);
    entry_->setEndValue(1.0);
    fade_->setDuration(kFadeMs);
    // setShowBadge() sets both ends anew before it starts fade_; until then shown_ alone decides
    // the visibility.
    fade_->setStartValue(1.0);
    fade_->setEndValue(1.0);
    connect(entry_, &QVariantAnimation::valueChanged, mark_, qOverload<>(&QWidget::update));
    connect(fade_, &QVariantAnimation::valueChanged, mark_, qOverload<>(&QWidget::update));
    entry_->start();
}

void Badge::setText(const QString &text)
{
    if (text_ == text)
        return;
    text_ = text;
    // start() does nothing on a running animation, so it is stopped first to replay the entry from
    // 0.
    entry_->stop();
    entry_->start();
    placeMark();
    mark_->update();
}

void Badge::setShowBadge(bool show)
{
    if (shown_ == show)
        return;
    shown_ = show;
    // A change in mid-fade goes on from the present opacity: hiding at 0.4 fades from 0.4 to 0
    // instead of jumping to 1 first. It has to be read before stop(), since it depends on the
    // running state.
    const double from = fade_->state() == QAbstractAnimation::Running
        ? fade_->currentValue().toDouble()
        : (show ? 0.0 : 1.0);
    fade_->stop();
    fade_->setStartValue(from);
    fade_->setEndValue(show ? 1.0 : 0.0);
    fade_->start();
}

QSize Badge::badgeSize() const
{
    const QFontMetrics metrics(badgeTextStyle(AppTheme::of(this).rolesFor(this)).font());
    // The larger of text width and line height is used both ways, so the mark stays a circle: a
    // text 20 wide and 14 high gives 30 by 30.
    const int side = qMax(metrics.horizontalAdvance(text_), metrics.height()) + 2 * kPadding;
    return { side, side };
}

QRect Badge::restingRect() const
{
    const QSize size = badgeSize();
    // position_.right counts inwards from the right edge: in a badge 100 wide, 4 with a mark of 24
    // gives x = 72.
    return { QPoint(width() - position_.right - size.width(), position_.top), size };
}

QRectF Badge::badgeRect() const
{
    const QRectF rest(restingRect());
    const double t
        = entry_->state() == QAbstractAnimation::Running ? entry_->currentValue().toDouble() : 1.0;
    switch (animation_) {
    case BadgeAnimationType::slide: {
        // The offset shrinks as the eased value nears 1: a mark of 20 starts 10 to the left and 18
        // below. The elastic curve overshoots 1, so the mark swings past its place before it
        // settles.
        const double eased = QEasingCurve(QEasingCurve::OutElastic).valueForProgress(t);
        const QPointF from(-0.5 * rest.width(), 0.9 * rest.height());
        return rest.translated(from * (1.0 - eased));
    }
    case BadgeAnimationType::scale: {
        // Grows from a tenth to full size around a fixed centre; halfway, a mark of 20 measures
        // 11.
        const double scale = 0.1 + 0.9 * t;
        QRectF scaled(0, 0, rest.width() * scale, rest.height() * scale);
        scaled.moveCenter(rest.center());
        return scaled;
    }
    case BadgeAnimationType::fade:
        break;
    }
    return rest;
}

double Badge::badgeOpacity() const
{
    const double visibility = fade_->state() == QAbstractAnimation::Running
        ? fade_->currentValue().toDouble()
        : (shown_ ? 1.0 : 0.0);
    if (animation_ != BadgeAnimationType::fade || entry_->state() != QAbstractAnimation::Running)
        return visibility;
    // Multiplied, so that hiding during the entry still takes effect: visibility 0.8 at half
    // progress gives 0.8 × 0.25 = 0.2.
    return visibility
        * QEasingCurve(QEasingCurve::InQuad).valueForProgress(entry_->currentValue().toDouble());
}

void Badge::placeMark()
{
    // The child fills the whole badge and the mark lies over the same area, raised again in case
    // the child has come to the front.
    child_->setGeometry(rect());
    mark_->setGeometry(rect());
    mark_->raise();
}

QSize Badge::sizeHint() const
{
    // The size hints are the child's alone, so the mark claims no room in a layout.
    return child_->sizeHint();
}

QSize Badge::minimumSizeHint() const
{
    return child_->minimumSizeHint();
}

void Badge::resizeEvent(QResizeEvent *)
{
    placeMark();
}

} // namespace mosalo
