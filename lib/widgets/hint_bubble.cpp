#include "widgets/hint_bubble.h"

#include "styles/app_theme.h"
#include "widgets/rounded_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace mosalo {

namespace {
constexpr int kBubbleRadius = 12;
constexpr int kElevationBlur = 12;
constexpr int kElevationOffset = 3;
// The square's box starts kPointerRise above the bubble; turned by 45 degrees its tip reaches
// half a diagonal above the box's centre.
const int kPointerRoom = qCeil(HintBubble::kPointerSide * std::sqrt(2.0) / 2.0
    - HintBubble::kPointerSide / 2.0 + HintBubble::kPointerRise);
} // namespace

HintBubble::HintBubble(LocalizedText title,
    LocalizedText body,
    LocalizedText gotIt,
    int pointerOffsetFromRight,
    std::function<void()> onDismiss,
    QWidget *parent)
    : QWidget(parent)
    , titleText_(std::move(title))
    , bodyText_(std::move(body))
    , gotItText_(std::move(gotIt))
    , pointerOffset_(pointerOffsetFromRight)
{
    setObjectName(QStringLiteral("hintBubble"));
    useAppRoles(this);
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    setFixedWidth(kWidth + 2 * kElevationBlur);
    auto *column = new QVBoxLayout(this);
    // Padding 16 left, 14 top, 8 right, 2 bottom inside the bubble, plus the shadow's room.
    column->setContentsMargins(
        kElevationBlur + 16, kPointerRoom + 14, kElevationBlur + 8, kElevationBlur + 2);
    column->setSpacing(4);
    title_ = new QLabel(this);
    title_->setFont(TextStyle { 15, QFont::Bold, t.hintBubbleTitle, 0.0, 0.0 }.font());
    title_->setObjectName(QStringLiteral("hintTitle"));
    title_->setWordWrap(true);
    column->addWidget(title_);
    body_ = new QLabel(this);
    body_->setObjectName(QStringLiteral("hintBody"));
    body_->setWordWrap(true);
    body_->setTextFormat(Qt::RichText);
    body_->setFont(TextStyle { 14, QFont::Normal, t.hintBubbleBody, 1.4, 0.0 }.font());
    body_->setContentsMargins(0, 0, 8, 0);
    column->addWidget(body_);
    gotIt_ = new QPushButton(this);
    gotIt_->setFont(TextStyle { 14, QFont::Bold, t.hintBubbleAction, 0.0, 0.0 }.font());
    gotIt_->setObjectName(QStringLiteral("hintGotIt"));
    gotIt_->setFlat(true);
    gotIt_->setMinimumHeight(44);
    gotIt_->setCursor(Qt::PointingHandCursor);
    column->addWidget(gotIt_, 0, Qt::AlignRight);
    connect(gotIt_, &QPushButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss)
            onDismiss();
    });
    retranslate();
}

void HintBubble::retranslate()
{
    title_->setText(titleText_.text(this));
    body_->setText(QStringLiteral("<p style=\"line-height:140%\">%1</p>")
                       .arg(bodyText_.text(this).toHtmlEscaped()));
    gotIt_->setText(gotItText_.text(this));
}

void HintBubble::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QRect HintBubble::bubbleRect() const
{
    return { kElevationBlur, kPointerRoom, kWidth, height() - kPointerRoom - kElevationBlur };
}

QPointF HintBubble::pointerCentre() const
{
    const QRect bubble = bubbleRect();
    return { bubble.right() + 1.0 - pointerOffset_ - kPointerSide / 2.0,
        bubble.top() - kPointerRise + kPointerSide / 2.0 };
}

void HintBubble::paintEvent(QPaintEvent *)
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    const QRectF bubble(bubbleRect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSoftShadow(painter, bubble, kBubbleRadius, t.shadow, kElevationOffset, kElevationBlur);
    painter.setPen(Qt::NoPen);
    painter.setBrush(t.hintBubbleBackground);
    painter.drawRoundedRect(bubble, kBubbleRadius, kBubbleRadius);
    painter.save();
    painter.translate(pointerCentre());
    painter.rotate(45);
    painter.drawRect(QRectF(-kPointerSide / 2.0, -kPointerSide / 2.0, kPointerSide, kPointerSide));
    painter.restore();
}

} // namespace mosalo
