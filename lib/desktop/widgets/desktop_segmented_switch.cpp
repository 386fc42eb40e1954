/*
 * Draws a row of joined buttons in one rounded frame and turns clicks into requests for a new
 * choice. The painting is split: the switch draws the frame, the selected and hovered backgrounds
 * and the dividers, then the segments draw icon and label on top without a background. A click
 * leaves the checked states as they were; they move when the owner calls setCurrentIndex, which
 * does not emit chosen. Until that call no segment is checked.
 */
#include "desktop/widgets/desktop_segmented_switch.h"

#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace mosalo {

namespace {

constexpr int kSidePadding = 10;
constexpr int kSwitchIconGap = 6;
constexpr qreal kSwitchRadius = 7.0;

// The background under the pointer: a faint veil of the ink.
QColor hoverVeil(QColor ink)
{
    ink.setAlphaF(0.06);
    return ink;
}

} // namespace

DesktopSegment::DesktopSegment(char16_t icon, LocalizedText label, QWidget *parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , label_(std::move(label))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    retranslate();
}

// With an icon the width is 10 + 16 + 6 + 10 = 42 plus the label, without one 20 plus the label.
// The height of 30 leaves room for the switch's one-pixel margin above and below within its 32.
QSize DesktopSegment::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // A segment without an icon (icon 0) is its label alone.
    const int iconSpace = icon_ != 0 ? kIconSize + kSwitchIconGap : 0;
    return { kSidePadding + iconSpace + metrics.horizontalAdvance(text()) + kSidePadding,
        DesktopSegmentedSwitch::kHeight - 2 };
}

void DesktopSegment::paintEvent(QPaintEvent *)
{
    const SegmentTheme &look = rolesOf(this).segment;
    // The switch paints the backgrounds, clipped to its rounded frame.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isChecked() ? look.selectedForeground : look.foreground;
    if (icon_ == 0) {
        painter.setFont(labelFont());
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    Icon::paint(painter,
        QRectF(kSidePadding, (height() - kIconSize) / 2.0, kIconSize, kIconSize),
        icon_,
        ink);
    painter.setFont(labelFont());
    painter.setPen(ink);
    painter.drawText(rect().adjusted(kSidePadding + kIconSize + kSwitchIconGap, 0, 0, 0),
        Qt::AlignVCenter | Qt::AlignLeft,
        text());
}

void DesktopSegment::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void DesktopSegment::enterEvent(QEnterEvent *event)
{
    // The hover veil is painted by the switch, so the parent has to repaint, not just the segment.
    if (parentWidget())
        parentWidget()->update();
    QAbstractButton::enterEvent(event);
}

void DesktopSegment::leaveEvent(QEvent *event)
{
    if (parentWidget())
        parentWidget()->update();
    QAbstractButton::leaveEvent(event);
}

void DesktopSegment::retranslate()
{
    setText(label_.text(this));
    updateGeometry();
}

QFont DesktopSegment::labelFont() const
{
    return rolesOf(this).segment.label.font();
}

DesktopSegmentedSwitch::DesktopSegmentedSwitch(QList<Option> options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopSegmentedSwitch"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (qsizetype i = 0; i < options.size(); ++i) {
        Option &option = options[i];
        auto *segment = new DesktopSegment(option.icon, std::move(option.label), this);
        segment->setObjectName(option.objectName);
        // The owner moves the choice: a click only asks for it.
        connect(segment, &QAbstractButton::clicked, this, [this, segment, i] {
            // A checkable button has already toggled itself when clicked arrives, so this puts the
            // state back: a click on the current segment leaves it checked, one on another leaves
            // it unchecked until the owner agrees.
            segment->setChecked(i == current_);
            update();
            if (i != current_)
                Q_EMIT chosen(static_cast<int>(i));
        });
        row->addWidget(segment);
        segments_.append(segment);
    }
}

void DesktopSegmentedSwitch::setCurrentIndex(int index)
{
    // An index outside the row, such as -1, leaves all segments unchecked.
    current_ = index;
    for (qsizetype i = 0; i < segments_.size(); ++i)
        segments_[i]->setChecked(i == index);
    update();
}

void DesktopSegmentedSwitch::paintEvent(QPaintEvent *)
{
    const SegmentTheme &look = rolesOf(this).segment;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel pen on the centre of the outermost pixels, so the
    // border is sharp and not cut off.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(look.border, 1));
    painter.setBrush(look.background);
    painter.drawRoundedRect(frame, kSwitchRadius, kSwitchRadius);
    // The clip lies inside the border with radius 6, so the square fills of the end segments
    // neither cover the border nor stick out of the rounded corners.
    QPainterPath inside;
    inside.addRoundedRect(
        frame.adjusted(0.5, 0.5, -0.5, -0.5), kSwitchRadius - 1, kSwitchRadius - 1);
    painter.save();
    painter.setClipPath(inside);
    for (const DesktopSegment *segment : segments_) {
        if (segment->isChecked())
            painter.fillRect(segment->geometry(), look.selectedBackground);
        else if (segment->underMouse())
            painter.fillRect(segment->geometry(), hoverVeil(look.foreground));
    }
    painter.restore();
    for (qsizetype i = 1; i < segments_.size(); ++i) {
        // Centres the line on the last pixel column before the segment: one that starts at 60 gets
        // its divider at 59.5.
        const qreal x = segments_.at(i)->geometry().left() - 0.5;
        painter.drawLine(QPointF(x, 1), QPointF(x, height() - 1));
    }
}

} // namespace mosalo
