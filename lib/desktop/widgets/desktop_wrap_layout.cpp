/*
 * Implements a wrapping layout in which one routine, arrange, both measures and places.
 * heightForWidth runs it without applying anything, and setGeometry runs it again on the real
 * rectangle, so the height promised and the lines drawn follow the same rules. Items that report
 * themselves empty, such as those of hidden widgets, are skipped in every size and line
 * calculation but keep their index. The layout owns its items and deletes them at the end.
 */
#include "desktop/widgets/desktop_wrap_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace mosalo {

DesktopWrapLayout::DesktopWrapLayout(int spacing, int lineSpacing, QWidget *parent)
    : QLayout(parent)
    , spacing_(spacing)
    , lineSpacing_(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

DesktopWrapLayout::~DesktopWrapLayout()
{
    // takeAt gives null once the list is empty, which ends the loop. Only the layout items are
    // deleted here, not the widgets they stand for.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void DesktopWrapLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

int DesktopWrapLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem *DesktopWrapLayout::itemAt(int index) const
{
    // Null for an index out of range is part of the QLayout contract: callers walk the items until
    // they get null.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *DesktopWrapLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem *item = items_.takeAt(index);
    invalidate();
    return item;
}

void DesktopWrapLayout::insertWidget(int index, QWidget *widget)
{
    // Makes the widget a child of the widget this layout manages; the item made below only refers
    // to it.
    addChildWidget(widget);
    items_.insert(std::clamp<qsizetype>(index, 0, items_.size()), new QWidgetItem(widget));
    invalidate();
}

Qt::Orientations DesktopWrapLayout::expandingDirections() const
{
    return {};
}

bool DesktopWrapLayout::hasHeightForWidth() const
{
    return true;
}

// The rectangle's height of 0 does not matter, as arrange reads only its position and width.
int DesktopWrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize DesktopWrapLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The spacing goes before each shown item but the first: widths of 40, 50 and 60 with a
        // spacing of 8 give 166.
        width += hint.width() + (shown++ > 0 ? spacing_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return { width + margins.left() + margins.right(), height + margins.top() + margins.bottom() };
}

// The width is that of the widest minimum, and the height is what the lines take at that width, so
// narrow items may still share a line.
QSize DesktopWrapLayout::minimumSize() const
{
    // One item per line, each cut to the width if need be.
    int width = 0;
    for (QLayoutItem *item : items_) {
        if (!item->isEmpty())
            width = std::max(width, item->minimumSize().width());
    }
    const QMargins margins = contentsMargins();
    return { width + margins.left() + margins.right(),
        heightForWidth(width + margins.left() + margins.right()) };
}

void DesktopWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// With 100 available, a spacing of 8 and items 40, 50 and 30 wide, the first two fill 98; the
// third would need 136 and starts a second line.
int DesktopWrapLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int available = std::max(0, area.width());
    struct Placed {
        QLayoutItem *item;
        QSize size;
    };
    QList<Placed> line;
    int lineWidth = 0;
    int y = area.top();
    int lines = 0;

    const auto finishLine = [&] {
        if (line.isEmpty())
            return;
        int lineHeight = 0;
        for (const Placed &placed : line)
            lineHeight = std::max(lineHeight, placed.size.height());
        if (apply) {
            int x = area.left();
            const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
            if (horizontal & Qt::AlignRight)
                x += available - lineWidth;
            else if (horizontal & Qt::AlignHCenter)
                x += (available - lineWidth) / 2;
            for (const Placed &placed : line) {
                placed.item->setGeometry(
                    QRect(QPoint(x, y + (lineHeight - placed.size.height()) / 2), placed.size));
                x += placed.size.width() + spacing_;
            }
        }
        // The line spacing is added after the last line too, so it is taken off again at the end:
        // two lines of 20 with 6 between them bring y to 52 and the content to 46.
        y += lineHeight + lineSpacing_;
        ++lines;
        line.clear();
        lineWidth = 0;
    };

    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        const int needed = line.isEmpty() ? size.width() : lineWidth + spacing_ + size.width();
        if (!line.isEmpty() && needed > available) {
            finishLine();
        }
        // With 100 available, a lone item of 150 is cut to 100, but if its minimum is 120 it stays
        // at 120 and runs past the edge.
        if (line.isEmpty()) {
            // Alone on its line and still too wide: it gives way down to its minimum.
            size.setWidth(std::max(item->minimumSize().width(), std::min(size.width(), available)));
            lineWidth = size.width();
        } else {
            lineWidth += spacing_ + size.width();
        }
        line.append({ item, size });
    }
    // The loop closes a line only when a further item does not fit, so the last one is still open
    // here.
    finishLine();
    const int contentHeight = lines > 0 ? y - lineSpacing_ - area.top() : 0;
    const QMargins margins = contentsMargins();
    return contentHeight + margins.top() + margins.bottom();
}

} // namespace mosalo
