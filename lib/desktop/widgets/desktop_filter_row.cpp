/*
 * Lays out and paints a list row by hand: an optional leading widget, a label that gives way when
 * space is short, and a count at the right edge. The size hint, the painting and the placing of
 * the leading widget share the same margins and gap, so a change to one must be carried to the
 * others. How far the row is selected comes from the base class as a fraction that scales both the
 * shade and the label's colour.
 */
#include "desktop/widgets/desktop_filter_row.h"

#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace mosalo {

namespace {
// Around the shaded box, then inside it.
constexpr QMargins kOuter { 10, 1, 10, 1 };
constexpr QMargins kInner { 10, 6, 10, 6 };
constexpr int kRadius = 7;
constexpr int kGap = 10;
// The full strength of the selected shade; it is multiplied by the selectedness, so halfway it is
// 0.03.
constexpr qreal kSelectedOpacity = 0.06;
constexpr qreal kHoverOpacity = 0.04;
constexpr qreal kPressedOpacity = 0.09;

// Blends each channel, alpha included, in a straight line: 0 gives the first colour, 1 the second,
// and a channel going from 0.2 to 0.6 is 0.4 at one half. The amount is not clamped.
QColor mix(const QColor &from, const QColor &to, double amount)
{
    const auto blend = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(static_cast<float>(blend(from.redF(), to.redF())),
        static_cast<float>(blend(from.greenF(), to.greenF())),
        static_cast<float>(blend(from.blueF(), to.blueF())),
        static_cast<float>(blend(from.alphaF(), to.alphaF())));
}
} // namespace

DesktopFilterRow::DesktopFilterRow(QWidget *leading,
    LocalizedText label,
    int count,
    bool selected,
    std::function<void()> onTap,
    QWidget *parent)
    : DesktopSelectableRow(std::move(label), selected, parent)
    , leading_(leading)
    , onTap_(std::move(onTap))
    , count_(count)
{
    if (leading_) {
        leading_->setParent(this);
        // Presses on the leading widget go to the row, so the whole row acts as one target.
        leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

DesktopFilterRow::~DesktopFilterRow() = default;

void DesktopFilterRow::setCount(int count)
{
    if (count == count_)
        return;
    count_ = count;
    update();
}

void DesktopFilterRow::setOnTap(std::function<void()> onTap)
{
    onTap_ = std::move(onTap);
}

QFont DesktopFilterRow::labelFont() const
{
    return AppTheme::of(this).rolesFor(this).text.bodyMedium.font();
}

QFont DesktopFilterRow::countFont() const
{
    // The UI font's digits are tabular, so counts of equal length line up.
    return AppTheme::of(this).rolesFor(this).text.bodySmall.font();
}

QSize DesktopFilterRow::sizeHint() const
{
    const QFontMetrics labelMetrics(labelFont());
    const QFontMetrics countMetrics(countFont());
    const int leadingWidth = leading_ ? leading_->sizeHint().width() + kGap : 0;
    const int leadingHeight = leading_ ? leading_->sizeHint().height() : 0;
    const int line = std::max({ labelMetrics.height(), countMetrics.height(), leadingHeight });
    // With a leading widget 16 wide, a label of 80 and a count of 20, the width is 10 + 10 + 26 +
    // 80 + 10 + 20 + 10 + 10 = 176. A tallest part of 20 makes the height 34.
    return { kOuter.left() + kInner.left() + leadingWidth + labelMetrics.horizontalAdvance(label())
            + kGap + countMetrics.horizontalAdvance(QString::number(count_)) + kInner.right()
            + kOuter.right(),
        kOuter.top() + kInner.top() + line + kInner.bottom() + kOuter.bottom() };
}

void DesktopFilterRow::paintEvent(QPaintEvent *)
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintShade(painter,
        QRectF(rect().marginsRemoved(kOuter)),
        kRadius,
        withOpacity(t.scheme.onSurface, kSelectedOpacity * selectedness()),
        withOpacity(t.scheme.onSurface, kPressedOpacity),
        withOpacity(t.scheme.onSurface, kHoverOpacity));

    QRect content = rect().marginsRemoved(kOuter).marginsRemoved(kInner);
    // QRect::right() is the last pixel inside, hence the 1: a leading widget at 20 and 16 wide
    // ends at 35, and the label starts at 46.
    if (leading_)
        content.setLeft(leading_->geometry().right() + 1 + kGap);

    const QString count = QString::number(count_);
    painter.setFont(countFont());
    // The count is measured in its own font, before the painter changes to the label's; the
    // label's box depends on this width.
    const int countWidth = painter.fontMetrics().horizontalAdvance(count);
    painter.setPen(t.scheme.outline);
    painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, count);

    // The count always keeps its full width, and the label gets the rest: a count of 20 takes 30
    // off the right with the gap, and a longer label ends in an ellipsis.
    const QRect labelBox = content.adjusted(0, 0, -(countWidth + kGap), 0);
    painter.setFont(labelFont());
    painter.setPen(mix(t.scheme.onSurfaceVariant, t.scheme.onSurface, selectedness()));
    painter.drawText(labelBox,
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(label(), Qt::ElideRight, labelBox.width()));
}

void DesktopFilterRow::resizeEvent(QResizeEvent *)
{
    if (!leading_)
        return;
    const QRect content = rect().marginsRemoved(kOuter).marginsRemoved(kInner);
    const QSize size = leading_->sizeHint();
    // Centred on the height inside the margins: a row 34 high leaves 20 from y 7, so a widget 16
    // high sits at y 9.
    leading_->setGeometry(content.left(),
        content.top() + (content.height() - size.height()) / 2,
        size.width(),
        size.height());
}

void DesktopFilterRow::tap()
{
    // The action may rebuild the list around the row and delete it: run it from a copy and
    // touch nothing afterwards.
    if (const auto onTap = onTap_)
        onTap();
}

} // namespace mosalo
