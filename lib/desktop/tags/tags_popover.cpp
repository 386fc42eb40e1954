/*
 * Shows a card in which tags are searched, picked, created, reordered and edited, with a second
 * card beside it for one tag. A TagsManagerState holds the data: taps, drags and typing become
 * calls on it or its picker, and its changed signal runs TagsPopover::render. That method builds a
 * fresh Look for the painted Rows, sets the list's height limits and the key hints, and has the
 * chips rebuilt if the selection moved. Keyboard and pointer share one highlighted index. Whatever
 * changes the card's height has to be followed by a refit of the route around it.
 */
#include "desktop/tags/tags_popover.h"

#include "desktop/widgets/desktop_popover.h"
#include "desktop/widgets/desktop_popover_card.h"
#include "desktop/widgets/desktop_wrap_layout.h"
#include "l10n/texts/desktop_tags_texts.h"
#include "l10n/texts/tags_texts.h"
#include "pages/tags/tag_delete_question.h"
#include "pages/tags/tag_input_limits.h"
#include "pages/tags/tag_picker_controller.h"
#include "pages/tags/views/tag_chip.h"
#include "pages/tags/views/tag_tones.h"
#include "repos/background_write.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "widgets/icon.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

#include <QAbstractButton>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>

namespace mosalo {

namespace {

constexpr char16_t kDragIcon = 0xE945; // "drag_indicator"
constexpr char16_t kMoreIcon = 0xE5D3; // "more_horiz"
constexpr char16_t kArrowUpIcon = 0xE316; // "keyboard_arrow_up"
constexpr char16_t kArrowDownIcon = 0xE313; // "keyboard_arrow_down"
constexpr char16_t kReturnIcon = 0xE31B; // "keyboard_return"

// Row geometry, in pixels. Painting and hit testing both derive their rectangles from these
// constants, so a change here moves what is drawn and what reacts together.
constexpr int kRowRadius = 6;
constexpr int kRowInset = 4;
constexpr int kHandleSlot = 14;
constexpr int kCheckSize = 15;
constexpr int kButtonSlot = 22;
constexpr int kButtonRadius = 5;
constexpr int kSwatchSide = 14;
constexpr int kListMargin = 6;
constexpr int kFieldMinWidth = 60;
constexpr int kEditCardLift = 8;
constexpr int kColorLineHeight = 28;
constexpr int kColorSwatchSide = 18;
constexpr int kCapSide = 18;
constexpr QRgb kDangerLight = 0xFFB3261E;
constexpr QRgb kDangerDark = 0xFFFF8A80;

// The painted widgets call this in each paintEvent and keep no colours, so a repaint is enough for
// them to take on another theme. Labels, fields and dividers hold palettes instead and depend on
// the restyle methods.
const ThemeData &rolesOf(const QWidget *widget)
{
    return AppTheme::of(widget).rolesFor(widget);
}

// The fill of a highlighted row: the highest surface container, the surface when the scheme
// has none.
QColor highlightFill(const ThemeData &theme)
{
    return theme.scheme.surfaceContainerHighest.isValid() ? theme.scheme.surfaceContainerHighest
                                                          : theme.scheme.surface;
}

// The colour of destructive actions in the tag editors.
QColor dangerColor(const ThemeData &theme)
{
    return QColor::fromRgba(theme.isDark() ? kDangerDark : kDangerLight);
}

// Labels draw with WindowText and edit fields with Text, so setting both lets one helper serve
// either. It starts from the widget's own palette to keep the other roles. The colour is fixed at
// the call and has to be set again after a theme change.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// A tag colour's swatch: its chip background with a thin border.
void paintSwatch(QPainter &painter, const QRectF &box, const QColor &fill, const QColor &border)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // A one-pixel pen is centred on its path, so the path is moved in by half a pixel to keep the
    // border sharp and inside the box: for an 18 pixel swatch it runs from 0.5 to 17.5.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.restore();
}

// Menu entries take a QIcon, so the swatch is drawn into a pixmap first. A new QPixmap holds
// undefined pixels; it is cleared to transparent so that the area outside the rounded corners
// shows the menu behind it.
QIcon swatchIcon(const ThemeData &theme, TagColor color)
{
    QPixmap pixmap(kColorSwatchSide, kColorSwatchSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const TagTones tones = TagTones::of(theme, color);
    paintSwatch(painter, QRectF(pixmap.rect()), tones.background, tones.foreground);
    return QIcon(pixmap);
}

// A coroutine rather than a plain false: the conditional expression that chooses between this and
// confirmDelete needs the same task type on both sides.
QCoro::Task<bool> answerNo()
{
    co_return false;
}

// The scrolling list of rows. It asks for the height of its rows up to its limit (its maximum
// height): QScrollArea keeps the size its first rows asked for, which would squeeze the list.
class RowsScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The maximum is what TagsPopover::render sets from the current number of rows, so the hint
    // follows the list without a cached value of its own.
    [[nodiscard]] QSize sizeHint() const override
    {
        return { QScrollArea::sizeHint().width(), maximumHeight() };
    }
};

// Places a route's content again after it changed its size: the route does so only when it is
// shown and when the window is resized.
void refitRoute(QWidget *inside)
{
    // A popover that is still being constructed renders before it has been put into a route. There
    // is nothing to place then, and the call does nothing.
    Route *route = Route::of(inside);
    if (!route || !route->content())
        return;
    // The layouts between here and the route still hold the sizes from before the change (in
    // their items' caches); they would learn of it only when their posted requests arrive.
    for (QWidget *widget = inside; widget && widget != route; widget = widget->parentWidget())
        widget->updateGeometry();
    // This has to come after the loop: the route works out the new place from size hints, and
    // those are fresh only once the geometry of each widget on the way up has been invalidated.
    route->content()->setGeometry(route->contentGeometry(route->size()));
}

} // namespace

// The rows of the popover, painted rather than built of widgets so that an account with
// hundreds of tags opens at once: the matching tags, then the create row. It keeps no state of
// its own beyond a drag under way; every gesture goes back to the popover.
class TagsPopover::Rows final : public QWidget {
public:
    // Everything painting and hit testing need, replaced as a whole by render. The picked list
    // runs parallel to tags. Row indexes cover the tags first and then the create row: with three
    // tags, rows 0 to 2 are tags and row 3 is the create row, which exists only while createLabel
    // has a value. A highlight of -1 means no row.
    struct Look {
        QList<Tag> tags;
        QList<bool> picked;
        std::optional<QString> createLabel;
        TagColor createColor = TagColor::gray;
        int highlight = -1;
        // Set only while the edit card is up. It keeps that tag's row highlighted, with its edit
        // button showing, when the pointer or the arrow keys have moved on to another row.
        std::optional<QString> openTagId;
        bool canReorder = false;
        bool canEdit = false;
        QString createWord;
        QString editTip;
        QString colorTip;
    };
    // The way back to the popover. Row arguments are indexes into the current Look, so they mean
    // nothing after the next setLook. The second argument of move is the slot the row ends up in
    // after it has been taken out: moving row 0 of A, B, C to 2 gives B, C, A. The point given to
    // colorButton is in global coordinates.
    struct Actions {
        std::function<void(int)> hover;
        std::function<void(int)> tap;
        std::function<void(int)> edit;
        std::function<void(QPoint)> colorButton;
        std::function<void(int, int)> move;
    };

    Rows(Actions actions, QWidget *parent)
        : QWidget(parent)
        , actions_(std::move(actions))
    {
        setObjectName(QStringLiteral("tagsRows"));
        // Without tracking, Qt sends move events only while a button is held, and the highlight
        // would not follow the pointer.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }

    void setLook(Look look)
    {
        // Compared before the old look is overwritten. Hovering also ends up here through render,
        // so the fixed height is set again only when the tags or the create row came or went;
        // other changes need just a repaint.
        const bool resized = look.tags.size() != look_.tags.size()
            || look.createLabel.has_value() != look_.createLabel.has_value();
        look_ = std::move(look);
        if (resized) {
            setFixedHeight(count() * kRowHeight);
            updateGeometry();
        }
        update();
    }
    [[nodiscard]] const Look &look() const { return look_; }
    [[nodiscard]] int count() const
    {
        return static_cast<int>(look_.tags.size()) + (look_.createLabel ? 1 : 0);
    }
    [[nodiscard]] QRect rowRect(int index) const
    {
        return { 0, index * kRowHeight, width(), kRowHeight };
    }
    [[nodiscard]] QSize sizeHint() const override { return { width(), count() * kRowHeight }; }
    [[nodiscard]] QRect createColorButton() const
    {
        // An empty rectangle tells the caller that there is no create row at present.
        return look_.createLabel ? colorButtonRect(static_cast<int>(look_.tags.size())) : QRect();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int tagRows = static_cast<int>(look_.tags.size());
        // Only rows that cross the exposed rectangle are painted, which keeps scrolling cheap with
        // a long list. Without rows, last is -1 and the loop does not run.
        const int first = qMax(0, event->rect().top() / kRowHeight);
        const int last = qMin(count() - 1, event->rect().bottom() / kRowHeight);
        // A drag shifts rows away from their usual slots, so the range worked out from the exposed
        // rectangle does not apply and the whole list is painted.
        if (dragFrom_) {
            paintWhileDragging(painter, theme);
            return;
        }
        for (int index = first; index <= last; ++index) {
            if (index < tagRows)
                paintTagRow(painter, theme, index, rowRect(index));
            else
                paintCreateRow(painter, theme, rowRect(index));
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        // During a drag only the pointer's height matters. No hover is reported, so the highlight
        // stays put while the lifted row passes over other rows.
        if (dragFrom_) {
            dragY_ = pos.y();
            update();
            return;
        }
        int row = -1;
        const Part part = partAt(pos, &row);
        setCursor(part == Part::handle ? Qt::OpenHandCursor : Qt::PointingHandCursor);
        if (row >= 0 && actions_.hover)
            actions_.hover(row);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        int row = -1;
        const QPoint pos = event->position().toPoint();
        const Part part = partAt(pos, &row);
        if (part == Part::handle) {
            dragFrom_ = row;
            // The distance from the row's top to the pointer. It is subtracted again when the row
            // is drawn and dropped, so the row does not jump on being grabbed: taken 5 pixels
            // below its top, it stays 5 pixels above the pointer.
            grabOffset_ = pos.y() - row * kRowHeight;
            dragY_ = pos.y();
            setCursor(Qt::ClosedHandCursor);
            update();
        }
        // Remembered for the release, which acts only if it hits the same part of the same row.
        pressed_ = part;
        pressedRow_ = row;
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (dragFrom_) {
            // The origin and target are read and the drag is ended before move is called, so
            // whatever the reordering sets off finds the rows at rest. A row dropped on its own
            // slot reports nothing, and the return keeps the end of a drag from also counting as a
            // tap.
            const int from = *dragFrom_;
            const int to = dropIndex();
            dragFrom_.reset();
            setCursor(Qt::OpenHandCursor);
            update();
            if (to != from && actions_.move)
                actions_.move(from, to);
            return;
        }
        int row = -1;
        const Part part = partAt(event->position().toPoint(), &row);
        // As with an ordinary button, pressing in one place and releasing in another cancels the
        // click: a press on the edit button released over the row's body neither edits nor picks.
        if (part != pressed_ || row != pressedRow_ || row < 0)
            return;
        if (part == Part::edit && actions_.edit)
            actions_.edit(row);
        else if (part == Part::colorButton && actions_.colorButton)
            actions_.colorButton(mapToGlobal(colorButtonRect(row).bottomLeft()));
        else if (part == Part::body && actions_.tap)
            actions_.tap(row);
    }

    // The buttons are painted and are not widgets, so a widget tooltip could not tell them apart;
    // the text is chosen from the part under the pointer. Elsewhere the tip is hidden explicitly,
    // because the event is then reported as handled.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            int row = -1;
            const Part part = partAt(help->pos(), &row);
            const QString tip = part == Part::edit ? look_.editTip
                : part == Part::colorButton        ? look_.colorTip
                                                   : QString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QWidget::event(event);
    }

private:
    enum class Part { none, handle, body, edit, colorButton };

    // Up to two rows can be highlighted at once: the one under the pointer or keyboard, and the
    // one whose tag is open in the edit card.
    [[nodiscard]] bool isHighlighted(int index) const
    {
        if (index == look_.highlight)
            return true;
        return index < look_.tags.size() && look_.openTagId
            && look_.tags.at(index).id == *look_.openTagId;
    }
    // The drag handle appears only on the row pointed at, while the edit button also stays on the
    // row of the open tag. The create row has neither, since its index is not below the number of
    // tags.
    [[nodiscard]] bool showsHandle(int index) const
    {
        return index == look_.highlight && index < look_.tags.size() && look_.canReorder;
    }
    [[nodiscard]] bool showsEdit(int index) const
    {
        return isHighlighted(index) && index < look_.tags.size() && look_.canEdit;
    }
    [[nodiscard]] QRect handleRect(int index) const
    {
        const QRect row = rowRect(index);
        return { row.x() + kRowInset, row.y(), kHandleSlot, row.height() };
    }
    // QRect::right() is the last pixel inside the rectangle, hence the added 1. For a row 300
    // wide, 299 - 4 - 22 + 1 gives 274, so the button covers 274 to 295 and leaves the inset of 4
    // free.
    [[nodiscard]] QRect editRect(int index) const
    {
        const QRect row = rowRect(index);
        return { row.right() - kRowInset - kButtonSlot + 1,
            row.y() + (kRowHeight - kButtonSlot) / 2,
            kButtonSlot,
            kButtonSlot };
    }
    // The chip takes the width of its text and padding, but no more than the space from left to
    // right, and never a negative width. With left 22 and right 100, a chip that wants 120 gets
    // 78; with right at 10 it gets 0.
    [[nodiscard]] QRectF chipBox(
        const QRect &row, const QString &label, double left, double right) const
    {
        const TagChipMetrics metrics = tagChipMetrics(TagChipSize::desktop);
        const double wanted
            = tagChipTextWidth(label, TagChipSize::desktop, this) + 2.0 * metrics.padding;
        const double height = tagChipHeight(TagChipSize::desktop);
        return { left,
            row.y() + (row.height() - height) / 2.0,
            qMax(0.0, qMin(wanted, right - left)),
            height };
    }
    // The button follows the chip and so moves as the typed label grows. The chip's right limit
    // leaves room for the button, its gap and the inset, so a long label is cut short before it
    // can push the button out of the row. The left edge must stay the same sum as in
    // paintCreateRow, or clicks would miss what is drawn.
    [[nodiscard]] QRect colorButtonRect(int index) const
    {
        const QRect row = rowRect(index);
        const double left = row.x() + kRowInset + 2 + wordWidth() + 6;
        const QRectF chip = chipBox(row,
            look_.createLabel.value_or(QString()),
            left,
            row.right() - kRowInset - kButtonSlot - 6);
        return { qRound(chip.right()) + 6,
            row.y() + (kRowHeight - kButtonSlot) / 2,
            kButtonSlot,
            kButtonSlot };
    }
    [[nodiscard]] QFont smallFont(double size) const
    {
        return tagTextFont(size, QFont::Normal, this);
    }
    [[nodiscard]] int wordWidth() const
    {
        return QFontMetrics(smallFont(11.5)).horizontalAdvance(look_.createWord) + 1;
    }

    // Gives the part under the position and writes its row, or -1 together with Part::none. A
    // handle or edit button counts only while it is shown; at other times its area belongs to the
    // body, so a tap there picks the tag.
    Part partAt(const QPoint &pos, int *row) const
    {
        *row = -1;
        // Negative heights are refused before the division, because integer division rounds toward
        // zero and a position just above the list would otherwise count as row 0.
        if (pos.y() < 0 || pos.x() < 0 || pos.x() >= width())
            return Part::none;
        const int index = pos.y() / kRowHeight;
        if (index >= count())
            return Part::none;
        *row = index;
        if (index >= look_.tags.size())
            return colorButtonRect(index).contains(pos) ? Part::colorButton : Part::body;
        if (showsHandle(index) && handleRect(index).contains(pos))
            return Part::handle;
        if (showsEdit(index) && editRect(index).contains(pos))
            return Part::edit;
        return Part::body;
    }

    void paintTagRow(QPainter &painter, const ThemeData &theme, int index, const QRect &row)
    {
        const Tag &tag = look_.tags.at(index);
        if (isHighlighted(index)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(highlightFill(theme));
            painter.drawRoundedRect(row, kRowRadius, kRowRadius);
        }
        if (showsHandle(index)) {
            const QRect handle = handleRect(index);
            Icon::paint(painter,
                QRectF(
                    handle.x(), handle.center().y() - kHandleSlot / 2.0, kHandleSlot, kHandleSlot),
                kDragIcon,
                theme.scheme.outline);
        }
        // Laid out from the right edge inward, then from the left. Room for the handle, check and
        // edit button is kept in every tag row, drawn or not, so chips do not shift when the
        // highlight passes or a tag is picked. In a row starting at 0 the chip begins at 4 + 14 +
        // 4 = 22.
        const QRect edit = editRect(index);
        const double checkLeft = edit.left() - 4 - kCheckSize;
        const double chipLeft = row.x() + kRowInset + kHandleSlot + 4;
        const QRectF chip = chipBox(row, tag.label, chipLeft, checkLeft - 6);
        TagChip::paint(painter, chip, tag.label, tag.color, TagChipSize::desktop, theme);
        // Reading with value() gives false for an index beyond the list, where at() would assert.
        if (look_.picked.value(index)) {
            Icon::paint(painter,
                QRectF(
                    checkLeft, row.y() + (kRowHeight - kCheckSize) / 2.0, kCheckSize, kCheckSize),
                Icons::check,
                theme.scheme.primary);
        }
        if (showsEdit(index)) {
            const bool active = look_.openTagId && *look_.openTagId == tag.id;
            const bool hovered = edit.contains(mapFromGlobal(QCursor::pos()));
            if (active || hovered) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(theme.scheme.outlineVariant);
                painter.drawRoundedRect(edit, kButtonRadius, kButtonRadius);
            }
            Icon::paint(painter,
                QRectF(edit).adjusted(3.5, 3.5, -3.5, -3.5),
                kMoreIcon,
                active ? theme.scheme.onSurface : theme.scheme.onSurfaceVariant);
        }
    }

    void paintCreateRow(QPainter &painter, const ThemeData &theme, const QRect &row)
    {
        const int index = static_cast<int>(look_.tags.size());
        if (index == look_.highlight) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(highlightFill(theme));
            painter.drawRoundedRect(row, kRowRadius, kRowRadius);
        }
        painter.setFont(smallFont(11.5));
        painter.setPen(theme.scheme.onSurfaceVariant);
        const int wordLeft = row.x() + kRowInset + 2;
        painter.drawText(QRect(wordLeft, row.y(), wordWidth(), row.height()),
            Qt::AlignVCenter | Qt::AlignLeft,
            look_.createWord);
        const QString label = look_.createLabel.value_or(QString());
        const QRectF chip = chipBox(
            row, label, wordLeft + wordWidth() + 6, row.right() - kRowInset - kButtonSlot - 6);
        TagChip::paint(painter, chip, label, look_.createColor, TagChipSize::desktop, theme);
        const QRect button = colorButtonRect(index);
        const TagTones tones = TagTones::of(theme, look_.createColor);
        const QRectF swatch(button.x() + (kButtonSlot - kSwatchSide) / 2.0,
            button.y() + (kButtonSlot - kSwatchSide) / 2.0,
            kSwatchSide,
            kSwatchSide);
        paintSwatch(painter, swatch, tones.background, tones.foreground);
    }

    // The slot nearest to the top of the lifted row: a top at 2.4 row heights lands in slot 2, one
    // at 2.6 in slot 3. The result is held within the tags, so nothing can be dropped onto or
    // below the create row, and the inner qMax keeps the bounds valid for an empty list.
    [[nodiscard]] int dropIndex() const
    {
        const int last = static_cast<int>(look_.tags.size()) - 1;
        const double top = dragY_ - grabOffset_;
        return qBound(0, static_cast<int>(std::lround(top / kRowHeight)), qMax(0, last));
    }

    // The other rows make room where the lifted row would land; the lifted row floats raised
    // under the pointer.
    void paintWhileDragging(QPainter &painter, const ThemeData &theme)
    {
        const int from = *dragFrom_;
        const int to = dropIndex();
        // The order as it would be after the drop. With four tags and row 0 held over slot 2, the
        // rest are 1, 2, 3 and the insertion makes it 1, 2, 0, 3; slot 2 is then skipped while
        // painting and shows as the gap.
        QList<int> order;
        for (int index = 0; index < look_.tags.size(); ++index) {
            if (index != from)
                order << index;
        }
        order.insert(to, from);
        // The row painters read the highlight from look_, so it is changed for the duration of
        // this paint and put back twice: after the resting rows, which must not show the pointer's
        // highlight, and after the lifted row, which must.
        const Look saved = look_;
        look_.highlight = -1;
        for (int slot = 0; slot < order.size(); ++slot) {
            if (order.at(slot) != from)
                paintTagRow(painter, theme, order.at(slot), rowRect(slot));
        }
        if (look_.createLabel)
            paintCreateRow(painter, theme, rowRect(static_cast<int>(order.size())));
        look_ = saved;
        const QRect lifted(0, dragY_ - grabOffset_, width(), kRowHeight);
        paintSoftShadow(painter, QRectF(lifted), kRowRadius, theme.shadow, 3, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlightFill(theme));
        painter.drawRoundedRect(lifted, kRowRadius, kRowRadius);
        painter.save();
        // paintTagRow places the handle and edit button by row index, so the lifted row is painted
        // at its own index with the painter shifted. For row 3 lifted to a top of two row heights,
        // the shift is one row height upward.
        painter.translate(0, lifted.y() - from * kRowHeight);
        look_.highlight = from;
        paintTagRow(painter, theme, from, rowRect(from));
        look_ = saved;
        painter.restore();
    }

    Actions actions_;
    Look look_;
    std::optional<int> dragFrom_;
    int grabOffset_ = 0;
    int dragY_ = 0;
    Part pressed_ = Part::none;
    int pressedRow_ = -1;
};

// The bar of key hints at the bottom of the card: key caps and the word of what they do.
class TagsPopover::KeyHints final : public QWidget {
public:
    struct Hint {
        QList<char16_t> icons;
        QString capText;
        QString word;
    };

    explicit KeyHints(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("tagsKeyHints"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setHints(QList<Hint> hints)
    {
        // render hands over new hints on each call, including those caused by hovering. Equal ones
        // are dropped here to spare a layout and a repaint.
        if (hints.size() == hints_.size()) {
            bool same = true;
            for (int i = 0; i < hints.size() && same; ++i) {
                same = hints.at(i).icons == hints_.at(i).icons
                    && hints.at(i).capText == hints_.at(i).capText
                    && hints.at(i).word == hints_.at(i).word;
            }
            if (same)
                return;
        }
        hints_ = std::move(hints);
        updateGeometry();
        update();
    }
    [[nodiscard]] QStringList words() const
    {
        QStringList words;
        for (const Hint &hint : hints_)
            words << hint.word;
        return words;
    }

    // Makes the layout ask for the height at the width it really gives, so a narrow card can grow
    // the bar by a line. The size hint can only answer for the full card width.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return placedHeight(width); }
    [[nodiscard]] QSize sizeHint() const override
    {
        return { kCardWidth, heightForWidth(kCardWidth) };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), theme.scaffoldBackground);
        // The same placement that heightForWidth measured, so the hints are painted on the lines
        // that were reserved for them.
        const QList<QPoint> spots = place(width());
        for (int i = 0; i < hints_.size(); ++i)
            paintHint(painter, theme, hints_.at(i), spots.at(i));
    }

private:
    static constexpr int kPadding = 8;
    static constexpr int kGap = 12;
    static constexpr int kCapGap = 4;
    static constexpr int kLineGap = 4;

    [[nodiscard]] QFont capFont() const { return tagTextFont(10.5, QFont::Medium, this); }
    [[nodiscard]] QFont wordFont() const { return tagTextFont(11, QFont::Normal, this); }
    // Icon caps are square. A text cap grows with its word but does not get narrower than a square
    // one: a text of 16 pixels makes a cap of 24, one of 6 pixels stays at 18.
    [[nodiscard]] int capWidth(const Hint &hint) const
    {
        if (!hint.capText.isEmpty())
            return qMax(kCapSide, QFontMetrics(capFont()).horizontalAdvance(hint.capText) + 8);
        return kCapSide;
    }
    // A hint with text has one cap, a hint with icons has one for each. The arrow pair takes 2 *
    // (18 + 4) = 44 pixels before its word. The sum has to match how paintHint advances, otherwise
    // wrapping and drawing disagree.
    [[nodiscard]] int hintWidth(const Hint &hint) const
    {
        const int caps = hint.capText.isEmpty() ? static_cast<int>(hint.icons.size()) : 1;
        int width = 0;
        for (int i = 0; i < caps; ++i)
            width += capWidth(hint) + kCapGap;
        return width + QFontMetrics(wordFont()).horizontalAdvance(hint.word) + 1;
    }
    // Where each hint starts, wrapping onto further lines when the width runs out.
    [[nodiscard]] QList<QPoint> place(int width) const
    {
        QList<QPoint> spots;
        int x = kPadding;
        int y = kPadding;
        for (const Hint &hint : hints_) {
            const int w = hintWidth(hint);
            // The first hint of a line stays there even if it is too wide, which avoids an empty
            // line above it. In a bar 200 wide, a hint of 60 at x 150 would end at 210, past the
            // limit of 192, so it moves to x 8 and down by 22.
            if (x > kPadding && x + w > width - kPadding) {
                x = kPadding;
                y += kCapSide + kLineGap;
            }
            spots << QPoint(x, y);
            x += w + kGap;
        }
        return spots;
    }
    [[nodiscard]] int placedHeight(int width) const
    {
        const QList<QPoint> spots = place(width);
        // The last hint is on the lowest line, so its position gives the height: one line makes 8
        // + 18 + 8 = 34, two lines make 56. Without hints just the padding remains.
        return spots.isEmpty() ? 2 * kPadding : spots.last().y() + kCapSide + kPadding;
    }

    void paintHint(QPainter &painter, const ThemeData &theme, const Hint &hint, QPoint at) const
    {
        const QColor muted = theme.scheme.onSurfaceVariant;
        const QColor capFill = theme.scheme.surfaceContainer.isValid()
            ? theme.scheme.surfaceContainer
            : theme.scheme.surface;
        const int caps = hint.capText.isEmpty() ? static_cast<int>(hint.icons.size()) : 1;
        int x = at.x();
        for (int i = 0; i < caps; ++i) {
            const QRectF cap(x, at.y(), capWidth(hint), kCapSide);
            painter.setPen(QPen(theme.scheme.outlineVariant, 1));
            painter.setBrush(capFill);
            painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            if (hint.capText.isEmpty()) {
                Icon::paint(painter, cap.adjusted(3.5, 3.5, -3.5, -3.5), hint.icons.at(i), muted);
            } else {
                painter.setFont(capFont());
                painter.setPen(muted);
                painter.drawText(cap, Qt::AlignCenter, hint.capText);
            }
            x += capWidth(hint) + kCapGap;
        }
        painter.setFont(wordFont());
        painter.setPen(muted);
        painter.drawText(
            QRect(x, at.y(), width() - x, kCapSide), Qt::AlignVCenter | Qt::AlignLeft, hint.word);
    }

    QList<Hint> hints_;
};

namespace {

// A line of the edit card that reacts like a menu item: a rounded fill under the pointer (or
// while checked), the content drawn by its children or by a subclass.
class HoverLine : public QAbstractButton {
public:
    explicit HoverLine(QWidget *parent)
        : QAbstractButton(parent)
    {
        // Qt then repaints the line when the pointer enters or leaves, which the test of
        // underMouse() in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kColorLineHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        return { kEditCardWidthHint, kColorLineHeight };
    }

protected:
    static constexpr int kEditCardWidthHint = 200;

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeData &theme = rolesOf(this);
        if (underMouse() || isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.scheme.surfaceContainerLowest);
            painter.drawRoundedRect(rect(), kButtonRadius, kButtonRadius);
        }
        paintContent(painter, theme);
    }
    virtual void paintContent(QPainter &, const ThemeData &) { }
};

// One colour of the edit card: swatch, name, a check on the tag's colour.
class ColorLine final : public HoverLine {
public:
    ColorLine(TagColor color, QWidget *parent)
        : HoverLine(parent)
        , color_(color)
    {
        setObjectName(QStringLiteral("tagColor_") + toStoredName(color).toLower());
        setCheckable(true);
    }
    [[nodiscard]] TagColor color() const { return color_; }

protected:
    void paintContent(QPainter &painter, const ThemeData &theme) override
    {
        const TagTones tones = TagTones::of(theme, color_);
        QColor border = theme.isDark() ? QColor(255, 255, 255) : QColor(0, 0, 0);
        border.setAlpha(theme.isDark() ? 31 : 0x1A);
        const QRectF swatch(
            6, (height() - kColorSwatchSide) / 2.0, kColorSwatchSide, kColorSwatchSide);
        paintSwatch(painter, swatch, tones.background, border);
        const int textLeft = 6 + kColorSwatchSide + 9;
        const int checkRoom = isChecked() ? 14 + 8 : 0;
        painter.setFont(tagTextFont(12, QFont::Normal, this));
        painter.setPen(theme.scheme.onSurface);
        const QRect textBox(textLeft, 0, width() - textLeft - checkRoom - 6, height());
        painter.drawText(textBox,
            Qt::AlignVCenter | Qt::AlignLeft,
            painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
        if (isChecked()) {
            Icon::paint(painter,
                QRectF(width() - 6 - 14, (height() - 14) / 2.0, 14, 14),
                Icons::check,
                theme.scheme.onSurface);
        }
    }

private:
    TagColor color_;
};

// The card beside the popover in which one tag is renamed, annotated, recoloured or deleted. It
// shows the tag as the picker holds it now and nothing once the tag has gone.
class TagEditCard final : public QWidget {
public:
    // The state must already have this tag open: render copies the name and note into the fields
    // only when the state's open tag is this one. The widgets are built before the texts and the
    // first render, which both write to them.
    TagEditCard(TagsManagerState &state, QString tagId, QWidget *parent = nullptr)
        : QWidget(parent)
        , state_(&state)
        , tagId_(std::move(tagId))
    {
        setObjectName(QStringLiteral("tagEditCard"));
        buildLayout();
        retranslate();
        connect(state_, &TagsManagerState::changed, this, &TagEditCard::render);
        render();
    }

    // Escape while the focus is inside the card, and Enter in the name field.
    void closeCard()
    {
        // Nothing is saved here. Dismissing the route resumes TagsPopover::showEditCard, which
        // closes the tag in the state and so stores the typed texts.
        if (Route *route = Route::of(this))
            route->dismiss();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            retranslate();
            // The usage line is not among the texts retranslate sets, because it depends on the
            // count; rendering again puts it into the new language.
            render();
        } else if (isThemeChange(event)) {
            restyle();
        }
        QWidget::changeEvent(event);
    }
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Without an update callback the fields are hidden, and a hidden field should not be given
        // the focus.
        if (name_->isVisible())
            name_->setFocus(Qt::PopupFocusReason);
    }

private:
    void buildLayout()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 10, 8, 8);
        column->setSpacing(4);
        editable_ = new QWidget(this);
        auto *fields = new QVBoxLayout(editable_);
        fields->setContentsMargins(4, 0, 4, 4);
        fields->setSpacing(4);
        nameCaption_ = new QLabel(editable_);
        nameCaption_->setObjectName(QStringLiteral("tagNameCaption"));
        fields->addWidget(nameCaption_);
        name_ = new QLineEdit(editable_);
        name_->setObjectName(QStringLiteral("tagNameField"));
        tagLabelInputLimit().installOn(name_);
        fields->addWidget(name_);
        nameTaken_ = new QLabel(editable_);
        nameTaken_->setObjectName(QStringLiteral("tagNameTaken"));
        nameTaken_->setWordWrap(true);
        nameTaken_->hide();
        fields->addWidget(nameTaken_);
        noteCaption_ = new QLabel(editable_);
        noteCaption_->setObjectName(QStringLiteral("tagNoteCaption"));
        fields->addSpacing(4);
        fields->addWidget(noteCaption_);
        note_ = new QPlainTextEdit(editable_);
        note_->setObjectName(QStringLiteral("tagNoteField"));
        // Tab moves on to the next control instead of typing a tab character into the note.
        note_->setTabChangesFocus(true);
        tagNoteInputLimit().installOn(note_);
        fields->addWidget(note_);
        column->addWidget(editable_);

        deleteLine_ = new HoverLine(this);
        deleteLine_->setObjectName(QStringLiteral("tagDeleteButton"));
        auto *deleteRow = new QHBoxLayout(deleteLine_);
        deleteRow->setContentsMargins(6, 0, 6, 0);
        deleteRow->setSpacing(6);
        deleteIcon_ = new Icon(Icons::trash, QColor(), 15, deleteLine_);
        // The icon and labels let the mouse through, so the line beneath them gets the clicks and
        // counts as being under the pointer across its whole width.
        deleteIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        deleteRow->addWidget(deleteIcon_);
        deleteWord_ = new QLabel(deleteLine_);
        deleteWord_->setAttribute(Qt::WA_TransparentForMouseEvents);
        deleteRow->addWidget(deleteWord_);
        deleteRow->addStretch(1);
        usage_ = new QLabel(deleteLine_);
        usage_->setObjectName(QStringLiteral("tagUsage"));
        usage_->setAttribute(Qt::WA_TransparentForMouseEvents);
        deleteRow->addWidget(usage_);
        connect(deleteLine_, &QAbstractButton::clicked, this, [this] {
            finishInBackground(deleteTag(), QStringLiteral("Deleting a tag failed: "));
        });
        column->addWidget(deleteLine_);

        colors_ = new QWidget(this);
        auto *colorColumn = new QVBoxLayout(colors_);
        colorColumn->setContentsMargins(0, 0, 0, 0);
        colorColumn->setSpacing(0);
        divider_ = new QWidget(colors_);
        divider_->setFixedHeight(1);
        divider_->setAutoFillBackground(true);
        colorColumn->addSpacing(4);
        colorColumn->addWidget(divider_);
        colorColumn->addSpacing(6);
        colorCaption_ = new QLabel(colors_);
        colorCaption_->setObjectName(QStringLiteral("tagColorCaption"));
        colorCaption_->setContentsMargins(4, 0, 4, 4);
        colorColumn->addWidget(colorCaption_);
        for (TagColor color : kTagColors) {
            auto *line = new ColorLine(color, colors_);
            connect(line, &QAbstractButton::clicked, this, [this, color] {
                // The tag is looked up at the moment of the click, so the colour is applied to its
                // current version; a tag that has gone in the meantime is left alone.
                if (const auto tag = shownTag())
                    state_->recolour(*tag, color);
            });
            colorLines_ << line;
            colorColumn->addWidget(line);
        }
        column->addWidget(colors_);
        column->addStretch(1);

        // Each edit goes to the state, which holds the texts until the tag is closed. A text that
        // render puts into the field also comes through here, but then it is the state's own text
        // coming back.
        connect(name_, &QLineEdit::textChanged, this, [this](const QString &text) {
            state_->setNameText(text);
            showNameTaken();
        });
        connect(name_, &QLineEdit::returnPressed, this, &TagEditCard::closeCard);
        connect(note_, &QPlainTextEdit::textChanged, this, [this] {
            state_->setNoteText(note_->toPlainText());
        });
        restyle();
    }

    void retranslate()
    {
        const DesktopTagsTexts &l10n = DesktopTagsTexts::of(this);
        nameCaption_->setText(l10n.tagNameLabel());
        nameTaken_->setText(l10n.tagNameTaken());
        noteCaption_->setText(l10n.tagNoteLabel());
        deleteWord_->setText(l10n.delete_());
        colorCaption_->setText(l10n.tagColorLabel());
        for (ColorLine *line : colorLines_)
            line->setText(tagColorName(TagsTexts::of(this), line->color()));
    }

    void restyle()
    {
        const ThemeData &theme = rolesOf(this);
        const QFont caption = tagTextFont(11, QFont::Normal, this);
        for (QLabel *label : { nameCaption_, noteCaption_, colorCaption_, usage_ }) {
            label->setFont(caption);
            setTextColor(label, theme.scheme.onSurfaceVariant);
        }
        name_->setFont(tagTextFont(12, QFont::Normal, this));
        note_->setFont(tagTextFont(12, QFont::Normal, this));
        // Measured after the font is set, since the height is two lines of that font plus the
        // document margin and frame on both sides. With a line spacing of 15, a margin of 4 and a
        // frame of 1, that is 30 + 8 + 2 = 40.
        const int line = QFontMetrics(note_->font()).lineSpacing();
        note_->setFixedHeight(2 * line + 2 * static_cast<int>(note_->document()->documentMargin())
            + 2 * note_->frameWidth());
        nameTaken_->setFont(caption);
        setTextColor(nameTaken_, theme.scheme.error);
        deleteWord_->setFont(tagTextFont(12, QFont::Medium, this));
        setTextColor(deleteWord_, dangerColor(theme));
        deleteIcon_->setColor(dangerColor(theme));
        QPalette palette = divider_->palette();
        palette.setColor(QPalette::Window, theme.divider);
        divider_->setPalette(palette);
    }

    // The card keeps the id and not the tag, so each use sees the tag as it stands and gets
    // nothing once it has been deleted.
    [[nodiscard]] std::optional<Tag> shownTag() const { return state_->picker().tagById(tagId_); }

    void render()
    {
        const std::optional<Tag> tag = shownTag();
        const TagsManagerInputs &inputs = state_->inputs();
        // Each section needs both the tag and the callback that carries out its action; without
        // the callback it is not offered. When the tag has gone all three sections hide and the
        // card is fitted to what is left.
        editable_->setVisible(tag && inputs.onUpdate);
        colors_->setVisible(tag && inputs.onUpdate);
        deleteLine_->setVisible(tag && inputs.onDelete);
        if (!tag) {
            refitRoute(this);
            return;
        }
        // The fields are the typing's own: they take the state's texts only when these moved
        // on without them (a tag opened again).
        if (state_->openTagId() == tagId_) {
            // Written only on a difference. Setting the same text again would throw the caret to
            // the end and clear the undo history if a change arrives in the middle of typing.
            if (name_->text() != state_->nameText())
                name_->setText(state_->nameText());
            if (note_->toPlainText() != state_->noteText())
                note_->setPlainText(state_->noteText());
        }
        showNameTaken();
        const std::optional<int> count = state_->kitsWith(*tag);
        const DesktopTagsTexts &l10n = DesktopTagsTexts::of(this);
        // An absent count is different from zero: without one the usage text is hidden, while zero
        // shows the wording for an unused tag.
        usage_->setVisible(count.has_value());
        if (count)
            usage_->setText(*count == 0 ? l10n.tagNotUsed() : l10n.tagOnKitsCount(*count));
        for (ColorLine *line : colorLines_)
            line->setChecked(line->color() == tag->color);
    }

    void showNameTaken()
    {
        const bool taken = state_->picker().isLabelTaken(tagId_, name_->text());
        // The warning adds height to the card, so the route is fitted again when it appears or
        // disappears. The early return spares that work for each letter that does not change the
        // answer.
        if (taken == nameTaken_->isVisible())
            return;
        nameTaken_->setVisible(taken);
        refitRoute(this);
    }

    QCoro::Task<> deleteTag()
    {
        const std::optional<Tag> tag = shownTag();
        if (!tag)
            co_return;
        // The card may be deleted while the deletion is awaited, so it is touched afterwards only
        // through the guarded pointer. When the state reports that nothing was deleted, the card
        // stays open.
        QPointer<TagEditCard> self(this);
        const bool deleted = co_await state_->deleteTag(*tag);
        if (deleted && self)
            self->closeCard();
    }

    QPointer<TagsManagerState> state_;
    QString tagId_;
    QWidget *editable_ = nullptr;
    QLabel *nameCaption_ = nullptr;
    QLineEdit *name_ = nullptr;
    QLabel *nameTaken_ = nullptr;
    QLabel *noteCaption_ = nullptr;
    QPlainTextEdit *note_ = nullptr;
    HoverLine *deleteLine_ = nullptr;
    Icon *deleteIcon_ = nullptr;
    QLabel *deleteWord_ = nullptr;
    QLabel *usage_ = nullptr;
    QWidget *colors_ = nullptr;
    QWidget *divider_ = nullptr;
    QLabel *colorCaption_ = nullptr;
    QList<ColorLine *> colorLines_;
};

} // namespace

TagsPopover::TagsPopover(TagsManagerInputs inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tagsPopoverContent"));
    // The delete question holds a guarded pointer rather than this; asked after the popover has
    // gone, it answers no.
    const QPointer<TagsPopover> self(this);
    state_ = std::make_unique<TagsManagerState>(
        std::move(inputs), [self](const Tag &tag, int kitCount) {
            return self ? self->confirmDelete(tag, kitCount) : answerNo();
        });
    // The order matters: the state exists before anything can call into it, and the widgets exist
    // before retranslate and render write to them.
    buildLayout();
    retranslate();
    connect(state_.get(), &TagsManagerState::changed, this, &TagsPopover::render);
    render();
}

TagsPopover::~TagsPopover()
{
    // The state saves the open tag through the inputs' callbacks, which may lead to objects
    // this view's children hold (the kit's controller): it goes while they are all still there.
    state_.reset();
}

// Renders directly instead of relying on a signal from the state, because new inputs can also
// change what is allowed, such as creating or opening tags.
void TagsPopover::setInputs(TagsManagerInputs inputs)
{
    state_->setInputs(std::move(inputs));
    render();
}

void TagsPopover::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    field_ = new QWidget(this);
    field_->setObjectName(QStringLiteral("tagsField"));
    field_->setCursor(Qt::IBeamCursor);
    field_->installEventFilter(this);
    fieldFlow_ = new DesktopWrapLayout(4, 4, field_);
    fieldFlow_->setContentsMargins(10, 10, 10, 8);
    query_ = new QLineEdit(field_);
    query_->setObjectName(QStringLiteral("tagsQuery"));
    query_->setFrame(false);
    // The field is part of the chips' area, which draws no box of its own either.
    query_->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0px; }"));
    query_->setMinimumWidth(kFieldMinWidth);
    query_->installEventFilter(this);
    tagLabelInputLimit().installOn(query_);
    // Added first, yet it stays last in the flow: renderChips inserts the chips from index 0 on,
    // which pushes the text field behind them.
    fieldFlow_->addWidget(query_);
    connect(query_, &QLineEdit::textChanged, this, &TagsPopover::onTyped);
    column->addWidget(field_);

    auto *hintDivider = new QWidget(this);
    hintDivider->setObjectName(QStringLiteral("tagsDivider"));
    hintDivider->setFixedHeight(1);
    hintDivider->setAutoFillBackground(true);
    column->addWidget(hintDivider);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("tagsPopoverHint"));
    hint_->setContentsMargins(12, 6, 12, 4);
    column->addWidget(hint_);

    list_ = new RowsScrollArea(this);
    list_->setObjectName(QStringLiteral("tagsList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidgetResizable(true);
    list_->viewport()->setAutoFillBackground(false);
    Rows::Actions actions;
    actions.hover = [this](int row) { highlightRow(row); };
    actions.tap = [this](int row) {
        const QList<Tag> &tags = rows_->look().tags;
        if (row < tags.size())
            pick(tags.at(row));
        else
            create();
    };
    actions.edit = [this](int row) { edit(row); };
    actions.colorButton = [this](QPoint at) { openColorMenu(at); };
    actions.move = [this](int from, int to) { state_->reorder(from, to); };
    rows_ = new Rows(std::move(actions), list_);
    list_->setWidget(rows_);
    // Has to follow setWidget, because QScrollArea switches the automatic background fill on for
    // the widget it takes over.
    list_->widget()->setAutoFillBackground(false);
    auto *listBox = new QWidget(this);
    auto *listMargins = new QVBoxLayout(listBox);
    listMargins->setContentsMargins(kListMargin, 2, kListMargin, kListMargin);
    listMargins->addWidget(list_);
    listBox_ = listBox;
    column->addWidget(listBox);

    auto *hintsDivider = new QWidget(this);
    hintsDivider->setObjectName(QStringLiteral("tagsDivider"));
    hintsDivider->setFixedHeight(1);
    hintsDivider->setAutoFillBackground(true);
    column->addWidget(hintsDivider);
    keyHints_ = new KeyHints(this);
    column->addWidget(keyHints_);
    restyle();
}

void TagsPopover::retranslate()
{
    const DesktopTagsTexts &l10n = DesktopTagsTexts::of(this);
    hint_->setText(l10n.tagsPopoverHint());
    query_->setPlaceholderText(l10n.tagsFindOrCreate());
}

void TagsPopover::restyle()
{
    const ThemeData &theme = rolesOf(this);
    hint_->setFont(tagTextFont(11, QFont::Normal, this));
    setTextColor(hint_, theme.scheme.onSurfaceVariant);
    query_->setFont(tagTextFont(12.5, QFont::Normal, this));
    for (auto *divider : findChildren<QWidget *>(QStringLiteral("tagsDivider"))) {
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, theme.divider);
        divider->setPalette(palette);
    }
}

void TagsPopover::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // retranslate has just put the placeholder back even if tags are chosen. Clearing the flag
        // gets renderChips past its early return, so that it decides about the placeholder again.
        chipsShownOnce_ = false; // the placeholder
        render();
    } else if (isThemeChange(event)) {
        restyle();
    }
    QWidget::changeEvent(event);
}

void TagsPopover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    query_->setFocus(Qt::PopupFocusReason);
}

bool TagsPopover::event(QEvent *event)
{
    // The base class goes first, so the event has had its normal handling before the card is
    // measured and placed.
    const bool handled = QWidget::event(event);
    // A child's size changed after the card was placed (the chips take their final size once
    // polished and may wrap the field onto another line): the card is placed again, so that
    // nothing below the field is pushed under the key hints.
    if (event->type() == QEvent::LayoutRequest) {
        refitRoute(this);
        // The refit may have given the list another height, so the highlighted row is brought back
        // into view afterwards.
        showHighlightedRow();
    }
    return handled;
}

// The arrow keys, Enter and Escape are taken from the text field, so the list can be worked while
// typing goes on; returning true keeps them from the field itself. A press on the free area around
// the chips puts the focus into the text field.
bool TagsPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == query_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            moveHighlight(+1);
            return true;
        case Qt::Key_Up:
            moveHighlight(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activate();
            return true;
        case Qt::Key_Escape:
            if (Route *route = Route::of(this))
                route->dismiss();
            return true;
        default:
            break;
        }
    }
    if (watched == field_ && event->type() == QEvent::MouseButtonPress) {
        query_->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

int TagsPopover::rowCount() const
{
    return rows_->count();
}

bool TagsPopover::hasCreateRow() const
{
    return rows_->look().createLabel.has_value();
}

int TagsPopover::highlightedRow() const
{
    // The stored index may lie beyond a list that has become shorter. With a stored 5 and three
    // rows the answer is 2, and with no rows it is -1, which callers treat as no row.
    return qMin(highlight_, rowCount() - 1);
}

QRect TagsPopover::rowRect(int index) const
{
    return rows_->rowRect(index);
}

QWidget *TagsPopover::rowsView() const
{
    return rows_;
}

QRect TagsPopover::colorButtonRect() const
{
    return rows_->createColorButton();
}

QStringList TagsPopover::keyHintWords() const
{
    return keyHints_->words();
}

QWidget *TagsPopover::editCard() const
{
    return editRoute_ ? editRoute_->content() : nullptr;
}

// Derives everything shown from the state and the stored highlight. Calling it again without a
// change alters nothing, so callers may render even if the state's signal has already done so.
void TagsPopover::render()
{
    const TagPickerController &picker = state_->picker();
    const DesktopTagsTexts &l10n = DesktopTagsTexts::of(this);
    Rows::Look look;
    look.tags = picker.matchingTags();
    look.picked.reserve(look.tags.size());
    for (const Tag &tag : look.tags)
        look.picked << (picker.stateOf(tag) == TagPickState::onAll);
    if (state_->canCreate()) {
        look.createLabel = picker.labelToCreate();
        if (look.createLabel)
            look.createColor = picker.colorToCreate();
    }
    const int rows = static_cast<int>(look.tags.size()) + (look.createLabel ? 1 : 0);
    // The limited value goes only into the look. The stored index is kept, so the highlight
    // returns to its old row if the list grows back.
    look.highlight = qMin(highlight_, rows - 1);
    if (editRoute_)
        look.openTagId = state_->openTagId();
    look.canReorder = state_->canReorderTags() && picker.canReorder();
    look.canEdit = state_->canOpenTags();
    look.createWord = l10n.tagsCreate();
    look.editTip = l10n.tagEditTitle();
    look.colorTip = l10n.tagNewColor();
    // Both values are read before the look is moved into the rows; after that the local object
    // must not be used.
    const int highlighted = look.highlight;
    const bool onCreateRow = look.createLabel && highlighted == look.tags.size();
    rows_->setLook(std::move(look));

    // Asks whether the list is shown within the popover. isVisible() would be false as long as the
    // popover itself is not on screen, and each early render would then seem to change the size.
    const bool hadList = listBox_->isVisibleTo(this);
    listBox_->setVisible(rows > 0);
    // The list grows with its rows up to its limit; where the window is too short for the whole
    // card, it gives up height first (down to a row) and scrolls.
    const int listHeight = qMin(rows * kRowHeight, kListMaxHeight);
    // Compared before the new limits are set. A change of highlight alone leaves it false, and the
    // route is then not placed again.
    const bool resized = list_->maximumHeight() != listHeight || hadList != (rows > 0);
    list_->setMinimumHeight(qMin(listHeight, kRowHeight));
    list_->setMaximumHeight(listHeight);

    QList<KeyHints::Hint> hints;
    // Hints appear only for keys that have an effect now: moving needs at least two rows, and
    // Enter needs a highlighted one. Its word depends on whether that row would pick or create.
    if (rows > 1)
        hints << KeyHints::Hint { { kArrowUpIcon, kArrowDownIcon }, {}, l10n.tagsKeyMove() };
    if (highlighted >= 0) {
        hints << KeyHints::Hint {
            { kReturnIcon }, {}, onCreateRow ? l10n.tagsKeyCreate() : l10n.tagsKeyPick()
        };
    }
    hints << KeyHints::Hint { {}, QStringLiteral("esc"), l10n.tagsKeyClose() };
    keyHints_->setHints(std::move(hints));

    const bool chipsChanged = renderChips();
    if (resized || chipsChanged)
        fitRoute();
}

bool TagsPopover::renderChips()
{
    const QList<Tag> chosen = state_->picker().selectedTags();
    // The flag covers the first run with nothing chosen: both lists are empty then and would
    // compare equal, yet the placeholder still has to be decided.
    if (chipsShownOnce_ && chosen == shownChips_)
        return false;
    chipsShownOnce_ = true;
    shownChips_ = chosen;
    qDeleteAll(chips_);
    chips_.clear();
    int index = 0;
    for (const Tag &tag : chosen) {
        auto *chip = new TagChip(tag, TagChipSize::desktop, [this](const Tag &removed) {
            state_->toggle(removed);
            query_->setFocus(Qt::OtherFocusReason);
        });
        chip->setObjectName(QStringLiteral("tagsFieldChip"));
        fieldFlow_->insertWidget(index++, chip);
        chips_ << chip;
    }
    // The hint stands in for the chips only while no tag is chosen.
    query_->setPlaceholderText(
        chosen.isEmpty() ? DesktopTagsTexts::of(this).tagsFindOrCreate() : QString());
    return true;
}

// The route places its content when it is shown and on resizes only: a card that grows or
// shrinks with its rows is placed again here.
void TagsPopover::fitRoute()
{
    // refitRoute invalidates the popover and the widgets above it, but not those below. The three
    // children whose height can change are therefore invalidated here first.
    listBox_->updateGeometry();
    field_->updateGeometry();
    keyHints_->updateGeometry();
    refitRoute(this);
}

void TagsPopover::onTyped(const QString &text)
{
    // The field grows with its text, from its least width.
    const int wanted = query_->fontMetrics().horizontalAdvance(text) + 12;
    // A text 100 pixels wide asks for 112, while one of 30 stays at the minimum of 60.
    query_->setMinimumWidth(qMax(kFieldMinWidth, wanted));
    // Reset before the query is set, because setting it renders at once and that render should
    // already highlight the first match.
    highlight_ = 0;
    // Read before setQuery overwrites it. An unchanged query gives no change to render from, so
    // the reset highlight is then shown by the explicit call.
    const bool sameQuery = state_->picker().query() == text;
    state_->picker().setQuery(text); // renders through the state's change
    if (sameQuery)
        render();
}

void TagsPopover::highlightRow(int index)
{
    // Mouse moves arrive here for each step within a row; without this return every one of them
    // would render the whole popover.
    if (index == highlight_)
        return;
    highlight_ = index;
    render();
}

void TagsPopover::moveHighlight(int step)
{
    const int rows = rowCount();
    if (rows == 0)
        return;
    // Steps from the row actually highlighted, not from the stored index: with a stored 7 and four
    // rows, Up goes from 3 to 2. The ends are firm, so Down on the last row stays there. Scrolling
    // is left to this keyboard path, as a row under the pointer is in view already.
    const int index = qBound(0, highlightedRow() + step, rows - 1);
    highlightRow(index);
    showHighlightedRow();
}

// Scrolls the list just enough to show the highlighted row whole.
void TagsPopover::showHighlightedRow()
{
    const int index = highlightedRow();
    if (index < 0 || !list_->isVisible())
        return;
    QScrollBar *bar = list_->verticalScrollBar();
    const int top = index * kRowHeight;
    const int visible = list_->viewport()->height();
    // A row above the view is aligned with its top edge, one below with its bottom edge, and one
    // fully in view leaves the bar where it is. If five rows fit and the list is at its start,
    // going to row 6 needs 7 - 5 = 2 row heights of scrolling.
    int target = top < bar->value() ? top : qMax(bar->value(), top + kRowHeight - visible);
    target = qBound(0, target, bar->maximum());
    bar->setValue(target);
}

void TagsPopover::activate()
{
    const int index = highlightedRow();
    if (index < 0)
        return;
    const QList<Tag> &tags = rows_->look().tags;
    // The same split as for a tap: an index past the last tag is the create row.
    if (index < tags.size())
        pick(tags.at(index));
    else
        create();
}

void TagsPopover::pick(const Tag &tag)
{
    state_->toggle(tag);
    // Clearing the text runs onTyped, which resets the highlight. Without a filter the highlight
    // stays on the picked row, so neighbouring tags can be picked one after another.
    if (state_->picker().isFiltering())
        query_->clear(); // the whole list and row 0 come back
    query_->setFocus(Qt::OtherFocusReason);
}

void TagsPopover::create()
{
    // Checked against the state as it is now, not against the painted row. createTyped reads the
    // optional label without a test of its own; QCoro tasks start at once, so it still finds the
    // label checked here.
    if (!state_->canCreate() || !state_->picker().labelToCreate())
        return;
    finishInBackground(createTyped(), QStringLiteral("Creating a tag failed: "));
}

QCoro::Task<> TagsPopover::createTyped()
{
    // Label and colour are copied before the wait, because further typing may change what the
    // picker offers while the tag is being created.
    const QString label = *state_->picker().labelToCreate();
    const TagColor color = state_->picker().colorToCreate();
    QPointer<TagsPopover> self(this);
    const bool created = co_await state_->create(label, color);
    if (!self || !created)
        co_return; // a create that gave nothing keeps the typed text
    query_->clear();
    highlightRow(0);
}

void TagsPopover::openColorMenu(const QPoint &globalPos)
{
    const ThemeData &theme = rolesOf(this);
    const TagsTexts &l10n = TagsTexts::of(this);
    const TagColor offered = state_->picker().colorToCreate();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tagColorMenu"));
    // popup() returns at once, so the menu lives on the heap and removes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (TagColor color : kTagColors) {
        QAction *action = menu->addAction(swatchIcon(theme, color), tagColorName(l10n, color));
        action->setObjectName(QStringLiteral("tagColorMenu_") + toStoredName(color).toLower());
        action->setCheckable(true);
        action->setChecked(color == offered);
        if (color == offered)
            menu->setActiveAction(action);
        connect(action, &QAction::triggered, this, [this, color] {
            // The choice goes to the picker only; the tag does not exist yet and gets the colour
            // when it is created.
            state_->picker().setColorToCreate(color);
        });
    }
    menu->popup(globalPos);
}

void TagsPopover::edit(int row)
{
    const QList<Tag> &tags = rows_->look().tags;
    // The create row has no tag to edit, so its index is refused along with those out of range.
    if (row < 0 || row >= tags.size() || !state_->canOpenTags())
        return;
    finishInBackground(showEditCard(tags.at(row), row), QStringLiteral("The tag card failed: "));
}

// The tag is taken by value, since the coroutine outlives the list of the look it came from. It
// ends only after the edit card has closed.
QCoro::Task<> TagsPopover::showEditCard(Tag tag, int row)
{
    Route *own = Route::of(this);
    Navigator *navigator = own ? own->navigator() : nullptr;
    // The edit card needs the navigator that shows the popover, and a second one is not opened
    // while the first is up.
    if (!navigator || editRoute_)
        co_return;
    DesktopPopoverLayout layout;
    layout.anchor = rectInOverlay(own->content(), navigator);
    layout.side = DesktopPopoverSide::beside;
    // Measured from the rows widget, which moves with the scrolling, so the result is where the
    // row is on screen now. Row 3 adds three row heights, and the card then starts 8 pixels above
    // that row.
    const QRect rowInOverlay = rectInOverlay(rows_, navigator).translated(0, row * kRowHeight);
    layout.top = rowInOverlay.top() - kEditCardLift;
    // Must come before the card is made: its constructor fills the fields from the texts of the
    // state's open tag.
    state_->openTag(tag);
    auto *card = new DesktopPopoverCard(kEditCardWidth, new TagEditCard(*state_, tag.id));
    card->setObjectName(QStringLiteral("tagEditPopover"));
    auto *route = new DesktopPopoverRoute(card, layout);
    // Set before render, which marks the row of the open tag only while there is a route.
    editRoute_ = route;
    render();
    QPointer<TagsPopover> self(this);
    co_await navigator->push(RouteHandle<bool>(route));
    // The popover may have been closed together with the card. Its destructor has then let the
    // state go, and nothing here may be touched.
    if (!self)
        co_return;
    // Cleared before closeTag, so a render caused by saving no longer marks the row as open.
    editRoute_ = nullptr; // deleted later; it no longer counts as open
    state_->closeTag(); // saves the typed name and note
    render();
    query_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<bool> TagsPopover::confirmDelete(Tag tag, int kitCount)
{
    return confirmTagDelete(this, std::move(tag), kitCount);
}

QCoro::Task<> showTagsPopover(QWidget *anchor, TagsPopover *popover)
{
    // The popover is taken over in either case: without a navigator above the anchor it cannot be
    // shown and is deleted here, otherwise the card becomes its parent. The task finishes when the
    // shown popover has closed.
    if (!Navigator::rootOf(anchor)) {
        delete popover;
        co_return;
    }
    auto *card = new DesktopPopoverCard(TagsPopover::kCardWidth, popover);
    card->setObjectName(QStringLiteral("tagsPopover"));
    co_await showDesktopPopover<bool>(anchor, card, true);
}

} // namespace mosalo
