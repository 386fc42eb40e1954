/*
 * Turns a press inside the handle strip into a drag and leaves other mouse input to QListView.
 * During the drag the lifted row index follows the pointer and each change is signalled, so the
 * owner's model must apply the move at once for that index to keep naming the same item. The
 * release, a handle width of 0 or the removal of the lifted row ends the drag, and only the
 * release reports a drop. Painting adds a floating copy of the lifted row above the normal rows,
 * drawn by the same delegate.
 */
#include "pages/tags/sheet/tags_sheet_list_view.h"

#include "pages/tags/sheet/tags_sheet_tones.h"
#include "styles/app_theme.h"
#include "widgets/rounded_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace mosalo {

namespace {
constexpr int kLiftedRadius = 12;
} // namespace

TagsSheetListView::TagsSheetListView(QWidget *parent)
    : QListView(parent)
{
    // Delegates must give each row kRowHeight: the view measures one row for all, and the size
    // hint and the drag arithmetic use that constant.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar value is then in pixels, which lets mouseMoveEvent() add it to a pointer
    // position.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TagsSheetListView::setHandleWidth(int width)
{
    handleWidth_ = width;
    if (width == 0)
        endDrag(false);
}

QSize TagsSheetListView::sizeHint() const
{
    const int rows = model() ? model()->rowCount() : 0;
    return { 320, rows * kRowHeight };
}

QSize TagsSheetListView::minimumSizeHint() const
{
    return { 0, 0 };
}

void TagsSheetListView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (handleWidth_ > 0 && event->button() == Qt::LeftButton && index.isValid()
        && pos.x() < handleWidth_) {
        originRow_ = index.row();
        liftedRow_ = index.row();
        // Remembers where inside the row it was grabbed, so the floating copy does not jump to the
        // pointer.
        grabOffset_ = pos.y() - visualRect(index).top();
        pointerY_ = pos.y();
        viewport()->update();
        // The base class does not see this press, so grabbing a handle is not also taken as a
        // click on the row.
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void TagsSheetListView::mouseMoveEvent(QMouseEvent *event)
{
    if (liftedRow_ < 0) {
        QListView::mouseMoveEvent(event);
        return;
    }
    pointerY_ = event->position().toPoint().y();
    const int rows = model() ? model()->rowCount() : 0;
    // The row's centre decides where it would land.
    const int centre = pointerY_ - grabOffset_ + kRowHeight / 2 + verticalScrollBar()->value();
    // With the pointer at 130, a grab offset of 10 and no scrolling, the centre is at 146 and 146
    // / 52 gives row 2. Positions above or below the rows land on the first or last one; the inner
    // qMax keeps the bounds in order for an empty model.
    const int target = qBound(0, centre / kRowHeight, qMax(0, rows - 1));
    if (target != liftedRow_) {
        const int from = liftedRow_;
        // Updated before the signal, so that repaints caused by the owner's model change already
        // leave the new place empty. A quick pointer may pass several rows in one step.
        liftedRow_ = target;
        Q_EMIT previewMove(from, target);
    }
    viewport()->update();
    event->accept();
}

void TagsSheetListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (liftedRow_ < 0) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    endDrag(true);
}

void TagsSheetListView::endDrag(bool report)
{
    if (liftedRow_ < 0)
        return;
    // The rows are copied and the drag state cleared before the signal goes out, because a
    // receiver may check liftedRow() to decide whether it can refill its model.
    const int from = originRow_;
    const int to = liftedRow_;
    originRow_ = -1;
    liftedRow_ = -1;
    viewport()->update();
    if (report)
        Q_EMIT dropped(from, to);
}

void TagsSheetListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    updateGeometry();
}

void TagsSheetListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // A row that goes while it is lifted (deleted elsewhere) ends the drag without a drop.
    if (liftedRow_ >= start && liftedRow_ <= end)
        endDrag(false);
    QListView::rowsAboutToBeRemoved(parent, start, end);
    updateGeometry();
}

void TagsSheetListView::paintEvent(QPaintEvent *event)
{
    // The ordinary rows go first, so that the shadow and the copy lie on top of them.
    QListView::paintEvent(event);
    if (liftedRow_ < 0 || !model() || liftedRow_ >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(liftedRow_, 0);
    QRect box = visualRect(index);
    // Keeps the row's left edge and width but takes its height on screen from the pointer, not
    // from the slot it would land in.
    box.moveTop(pointerY_ - grabOffset_);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    paintSoftShadow(painter, QRectF(box), kLiftedRadius, theme.shadow, 4, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TagsSheetTones::of(theme).background);
    painter.drawRoundedRect(QRectF(box), kLiftedRadius, kLiftedRadius);
    QStyleOptionViewItem option;
    // Also fills in the widget, from which the delegates look up their theme.
    initViewItemOption(&option);
    option.rect = box;
    // Delegates skip the lifted row in the normal pass; this flag lets the one call for the
    // floating copy through and must be cleared right after it.
    paintingLifted_ = true;
    itemDelegate()->paint(&painter, option, index);
    paintingLifted_ = false;
}

} // namespace mosalo
