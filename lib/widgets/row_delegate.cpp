/*
 * Lays out and paints a list row of up to three texts. paint() fills the background, asks
 * layoutFor() for the rectangles and hands each one with its text to drawElided(). layoutFor()
 * measures with the same theme fonts that paint() draws with, so a font changed in one must change
 * in the other. Nothing is kept between calls: both read the theme and the model afresh.
 */
#include "widgets/row_delegate.h"

#include "blocs/list_roles.h"
#include "styles/app_theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace mosalo {

namespace {

const ThemeData &rolesOf(const QStyleOptionViewItem &option)
{
    return AppTheme::of(option.widget).rolesFor(option.widget);
}

// Cuts the text with an ellipsis, measured in the font it is drawn in. An empty box or text draws
// nothing, which is how a row without a subtitle or trailing text gets through paint() without a
// check there.
void drawElided(QPainter &painter,
    const QRect &box,
    const QString &text,
    const TextStyle &style,
    const QColor &color,
    Qt::Alignment alignment)
{
    if (box.isEmpty() || text.isEmpty())
        return;
    const QFont font = style.font();
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(
        box, static_cast<int>(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace

RowDelegate::RowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

RowDelegate::Layout RowDelegate::layoutFor(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeData &roles = rolesOf(option);
    const QRect inner = option.rect.adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    Layout layout;

    const QString trailing = index.data(ListRole::trailing).toString();
    int textRight = inner.right();
    if (!trailing.isEmpty()) {
        // The trailing text keeps its whole width up to half the row; the title gives way.
        const int wanted = QFontMetrics(roles.text.labelLarge.font()).horizontalAdvance(trailing);
        const int width = std::min(wanted, inner.width() / 2);
        // QRect::right() is left + width - 1, hence the + 1 and - 1. In a row 400 wide at x 0,
        // inner runs from 16 to 383; a trailing text 50 wide starts at 334 and the title ends at
        // 321, leaving the 12 pixels of kTrailingGap.
        layout.trailing = QRect(inner.right() - width + 1, inner.top(), width, inner.height());
        textRight = layout.trailing.left() - kTrailingGap - 1;
    }
    const QRect texts(QPoint(inner.left(), inner.top()), QPoint(textRight, inner.bottom()));
    if (index.data(ListRole::subtitle).toString().isEmpty()) {
        layout.title = texts;
    } else {
        const int titleHeight = QFontMetrics(roles.text.bodyLarge.font()).height();
        const int subtitleHeight = QFontMetrics(roles.text.bodyMedium.font()).height();
        // The two lines are centred as one block: in a row 64 high with line heights of 20 and 16,
        // top is 14 and the subtitle starts at 34.
        const int top = texts.top() + (texts.height() - titleHeight - subtitleHeight) / 2;
        layout.title = QRect(texts.left(), top, texts.width(), titleHeight);
        layout.subtitle = QRect(texts.left(), top + titleHeight, texts.width(), subtitleHeight);
    }
    return layout;
}

void RowDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeData &roles = rolesOf(option);
    painter->save();
    // Selection is tested first, so a selected row under the mouse keeps the selected colour.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, roles.scheme.surfaceContainerHighest);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, roles.scheme.surfaceContainer);

    const Layout layout = layoutFor(option, index);
    drawElided(*painter,
        layout.title,
        index.data(ListRole::title).toString(),
        roles.text.bodyLarge,
        roles.scheme.onSurface,
        Qt::AlignLeft);
    drawElided(*painter,
        layout.subtitle,
        index.data(ListRole::subtitle).toString(),
        roles.text.bodyMedium,
        roles.scheme.onSurfaceVariant,
        Qt::AlignLeft);
    drawElided(*painter,
        layout.trailing,
        index.data(ListRole::trailing).toString(),
        roles.text.labelLarge,
        roles.scheme.onSurfaceVariant,
        Qt::AlignRight);
    painter->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The same for every row: the view need not ask each row before showing the first ones.
    return QSize(std::max(option.rect.width(), 0), kRowHeight);
}

} // namespace mosalo
