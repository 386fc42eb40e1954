/*
 * Draws the picker's sections and colour rows itself in one scroll area, beneath a header widget
 * that scrolls with them. layOutItems flattens the sections into items sorted by their top in
 * content coordinates, where the header takes the first headerHeight_ pixels; painting, hit
 * testing and the scroll range all read that list. The scroll bar's value is the content position
 * at the viewport's top, so it also tells how much of the header shows. Once the header is out of
 * sight, the current section's title is pinned at the top, and a header left half shown is
 * animated open or shut after a short pause.
 */
#include "pages/projects/colors_picker/colors_picker_list.h"

#include "styles/app_theme.h"
#include "widgets/icon.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

constexpr int kSidePadding = 16;
constexpr int kTextGap = 16;
constexpr int kIconSize = 24;
// How long the header takes to open or close wholly, and from which shown part it opens.
constexpr int kSettleMs = 300;
constexpr double kRevealThreshold = 0.5;
// The pause after the last scroll step before a half-shown header settles.
constexpr int kSettleDelayMs = 150;

} // namespace

QString colorsPickerRowText(const ColorCodeItem &color)
{
    // Code 310 with the name Black gives "310(Black)"; without a code the colour id stands in, and
    // a missing or empty name adds no brackets.
    QString text = color.colorCode.value_or(color.colorId);
    if (color.colorName && !color.colorName->isEmpty())
        text += QLatin1Char('(') + *color.colorName + QLatin1Char(')');
    return text;
}

ColorsPickerList::ColorsPickerList(QWidget *header, int headerHeight, QWidget *parent)
    : QAbstractScrollArea(parent)
    , header_(header)
    , headerHeight_(headerHeight)
{
    setObjectName(QStringLiteral("colorsPickerList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As a child of the viewport the header is clipped to it, is placed in its coordinates and is
    // deleted with it.
    header_->setParent(viewport());
    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(kSettleDelayMs);
    connect(&settleTimer_, &QTimer::timeout, this, &ColorsPickerList::settleHeader);
    // The layout must come first: it sets the scroll range, and without that range the value that
    // hides the header would be clamped to the old maximum.
    layOutItems();
    setRevealed(false);
}

ColorsPickerList::~ColorsPickerList() = default;

void ColorsPickerList::setHeaderHeight(int height)
{
    if (height == headerHeight_)
        return;
    // Read before the height changes, since revealed() divides by the current height. A header
    // showing even in part ends up wholly open, one out of sight stays so.
    const bool wasRevealed = revealed() > 0.0;
    headerHeight_ = height;
    layOutItems();
    setRevealed(wasRevealed);
}

void ColorsPickerList::setContent(QList<ColorsPickerSectionData> sections,
    const QStringList &collapsed,
    const QStringList &ticked)
{
    sections_ = std::move(sections);
    collapsed_ = QSet<QString>(collapsed.cbegin(), collapsed.cend());
    ticked_ = QSet<QString>(ticked.cbegin(), ticked.cend());
    // Items hold indexes into sections_, so they must be rebuilt before anything paints or
    // hit-tests against the new sections.
    layOutItems();
}

void ColorsPickerList::setAddText(const QString &text)
{
    addText_ = text;
    // The text's width is measured while painting, so a repaint is enough and the layout stays as
    // it is.
    viewport()->update();
}

double ColorsPickerList::revealed() const
{
    if (headerHeight_ <= 0)
        return 0.0;
    const int value = verticalScrollBar()->value();
    // With a header of 80 pixels, a value of 20 gives 0.75. Values past the header would turn
    // negative and are clamped to 0.
    return std::clamp(double(headerHeight_ - value) / headerHeight_, 0.0, 1.0);
}

void ColorsPickerList::setRevealed(bool revealed)
{
    // A running animation or a pending timer would otherwise move the header away from the
    // position set here.
    if (settling_)
        settling_->stop();
    settleTimer_.stop();
    verticalScrollBar()->setValue(revealed ? 0 : headerHeight_);
    // Needed even after setValue: when the value does not change, scrollContentsBy is not called,
    // yet the header's height may be new.
    placeHeader();
}

int ColorsPickerList::sectionTop(const QString &name) const
{
    for (const Item &item : items_) {
        // A negative colorIndex marks a section's title item. The result is a content position,
        // not a viewport one, and -1 stands for an unknown name.
        if (item.colorIndex < 0 && sections_.at(item.section).name == name)
            return item.top;
    }
    return -1;
}

int ColorsPickerList::rowTop(const QString &colorId) const
{
    // Rows of collapsed sections have no item, so their colours give -1. A colour listed in
    // several sections gives its first open row.
    for (const Item &item : items_) {
        if (item.colorIndex >= 0
            && sections_.at(item.section).colors.at(item.colorIndex).colorId == colorId)
            return item.top;
    }
    return -1;
}

QString ColorsPickerList::colorAt(const QPoint &viewportPoint) const
{
    // The pinned title covers the rows beneath it, so a point on it must not pick the hidden row.
    if (!sectionAt(viewportPoint).isEmpty())
        return {};
    const qsizetype index = itemAt(viewportPoint.y() + verticalScrollBar()->value());
    if (index < 0 || items_.at(index).colorIndex < 0)
        return {};
    const Item &item = items_.at(index);
    return sections_.at(item.section).colors.at(item.colorIndex).colorId;
}

QString ColorsPickerList::sectionAt(const QPoint &viewportPoint) const
{
    const qsizetype pinned = pinnedSection();
    // The pinned title is tested before the items because it is painted over them, at a place that
    // differs from its own item's top.
    if (pinned >= 0) {
        const int offset = pinnedOffset(pinned);
        if (viewportPoint.y() >= offset && viewportPoint.y() < offset + kSectionHeaderHeight)
            return sections_.at(pinned).name;
    }
    const qsizetype index = itemAt(viewportPoint.y() + verticalScrollBar()->value());
    if (index < 0 || items_.at(index).colorIndex >= 0)
        return {};
    return sections_.at(items_.at(index).section).name;
}

QStringList ColorsPickerList::shownSections() const
{
    QStringList names;
    for (const ColorsPickerSectionData &section : sections_)
        names << section.name;
    return names;
}

QStringList ColorsPickerList::shownColors() const
{
    QStringList ids;
    // Walks the items rather than the sections, which leaves out the colours of collapsed
    // sections; shownSections names those sections all the same.
    for (const Item &item : items_) {
        if (item.colorIndex >= 0)
            ids << sections_.at(item.section).colors.at(item.colorIndex).colorId;
    }
    return ids;
}

void ColorsPickerList::layOutItems()
{
    items_.clear();
    int top = headerHeight_;
    for (qsizetype s = 0; s < sections_.size(); ++s) {
        // The title item is added before the collapse check, so a collapsed section can still be
        // seen and opened again.
        items_.push_back({ top, s, -1 });
        top += kSectionHeaderHeight;
        if (collapsed_.contains(sections_.at(s).name))
            continue;
        for (qsizetype c = 0; c < sections_.at(s).colors.size(); ++c) {
            items_.push_back({ top, s, c });
            top += kRowHeight;
        }
    }
    // Comes after the items are complete, since the range depends on the last one. Narrowing it
    // may clamp the value and so scroll the list at once.
    updateScrollRange();
    placeHeader();
    viewport()->update();
}

int ColorsPickerList::contentHeight() const
{
    if (items_.empty())
        return headerHeight_;
    const Item &last = items_.back();
    // The last item may be a title, when its section is collapsed or empty, so its own height has
    // to be chosen.
    return last.top + (last.colorIndex < 0 ? kSectionHeaderHeight : kRowHeight);
}

void ColorsPickerList::updateScrollRange()
{
    // The header can always be pushed out of sight, however short the list.
    const int height = viewport()->height();
    // With a header of 80, content of 300 and a viewport of 600, the first term is -300 and the
    // maximum becomes 80, just enough to hide the header.
    verticalScrollBar()->setRange(0, std::max(contentHeight() - height, headerHeight_));
    verticalScrollBar()->setPageStep(height);
    verticalScrollBar()->setSingleStep(kRowHeight);
}

void ColorsPickerList::placeHeader()
{
    header_->setGeometry(0, -verticalScrollBar()->value(), viewport()->width(), headerHeight_);
}

qsizetype ColorsPickerList::itemAt(int y) const
{
    if (y < headerHeight_ || items_.empty())
        return -1;
    // Finds the first item that starts below y; the one before it holds y. For tops 80, 130 and
    // 170, y = 150 stops at the third, so the answer is index 1. This relies on items_ being in
    // ascending order of top.
    auto after
        = std::upper_bound(items_.cbegin(), items_.cend(), y, [](int value, const Item &item) {
              return value < item.top;
          });
    const qsizetype index = (after - items_.cbegin()) - 1;
    // Positions past the last item would otherwise count as part of it.
    if (index < 0 || y >= contentHeight())
        return -1;
    return index;
}

qsizetype ColorsPickerList::pinnedSection() const
{
    const int value = verticalScrollBar()->value();
    // While any of the header shows, the first title is still in its natural place below it, so
    // nothing is pinned.
    if (value < headerHeight_)
        return -1;
    const qsizetype index = itemAt(value);
    return index < 0 ? -1 : items_.at(index).section;
}

int ColorsPickerList::pinnedOffset(qsizetype section) const
{
    const int value = verticalScrollBar()->value();
    for (const Item &item : items_) {
        if (item.colorIndex < 0 && item.section == section + 1) {
            // The next title pushes the pinned one up as it arrives. If titles were 48 pixels high
            // and the next one 30 below the top, the offset would be -18, so the two touch without
            // overlapping. The last section has no next title and stays at 0.
            const int distance = item.top - value;
            return distance < kSectionHeaderHeight ? distance - kSectionHeaderHeight : 0;
        }
    }
    return 0;
}

void ColorsPickerList::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    painter.fillRect(viewport()->rect(), theme.scaffoldBackground);
    const int value = verticalScrollBar()->value();
    const int bottom = value + viewport()->height();
    const int width = viewport()->width();
    // itemAt gives -1 inside the header, so the search starts no higher than the first item;
    // beyond the end of the content it also gives -1 and the loop is skipped.
    qsizetype index = itemAt(std::max(value, headerHeight_));
    for (; index >= 0 && index < qsizetype(items_.size()); ++index) {
        const Item &item = items_.at(index);
        if (item.top >= bottom)
            break;
        if (item.colorIndex < 0) {
            paintSectionHeader(
                painter, QRect(0, item.top - value, width, kSectionHeaderHeight), item.section);
        } else {
            paintRow(painter,
                QRect(0, item.top - value, width, kRowHeight),
                sections_.at(item.section).colors.at(item.colorIndex));
        }
    }
    // Painted last so that it lies over the rows scrolling beneath it.
    const qsizetype pinned = pinnedSection();
    if (pinned >= 0)
        paintSectionHeader(
            painter, QRect(0, pinnedOffset(pinned), width, kSectionHeaderHeight), pinned);
}

void ColorsPickerList::paintSectionHeader(
    QPainter &painter, const QRect &box, qsizetype section) const
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    // Filled even though the viewport already has this colour: a pinned title must hide the rows
    // painted before it.
    painter.fillRect(box, theme.scaffoldBackground);
    const QString &name = sections_.at(section).name;
    painter.setFont(theme.text.titleSmall.withWeight(QFont::Bold).font());
    painter.setPen(theme.scheme.onSurface);
    const QRect textBox = box.adjusted(kSidePadding, 0, -kArrowWidth, 0);
    painter.drawText(textBox,
        Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(name, Qt::ElideRight, textBox.width()));

    // Down while open; turned to point right while collapsed.
    const QRectF arrow(box.right() - kArrowWidth + (kArrowWidth - kIconSize) / 2.0,
        box.top() + (box.height() - kIconSize) / 2.0,
        kIconSize,
        kIconSize);
    // Save and restore keep the rotation from reaching whatever is painted next.
    painter.save();
    if (collapsed_.contains(name)) {
        painter.translate(arrow.center());
        painter.rotate(-90);
        painter.translate(-arrow.center());
    }
    Icon::paint(painter, arrow, Icons::expandMore, theme.scheme.onSurfaceVariant);
    painter.restore();
}

void ColorsPickerList::paintRow(
    QPainter &painter, const QRect &box, const ColorCodeItem &color) const
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    // The swatch is centred in the row's height; a colour item without a colour value gets the
    // palette icon in the same square.
    const QRect swatch(
        kSidePadding, box.top() + (box.height() - kSwatchSide) / 2, kSwatchSide, kSwatchSide);
    if (color.color)
        painter.fillRect(swatch, *color.color);
    else
        Icon::paint(painter, QRectF(swatch), Icons::palette, theme.scheme.onSurfaceVariant);

    // `end` is the right edge still free. The tick or the add text takes its width from it, and
    // the row's text gets what remains.
    int end = box.right() - kSidePadding;
    if (ticked_.contains(color.colorId)) {
        const QRectF tick(
            end - kIconSize, box.top() + (box.height() - kIconSize) / 2.0, kIconSize, kIconSize);
        Icon::paint(painter, tick, Icons::check, theme.scheme.primary);
        end -= kIconSize;
    } else {
        painter.setFont(theme.text.labelLarge.font());
        painter.setPen(theme.scheme.primary);
        const int addWidth = painter.fontMetrics().horizontalAdvance(addText_);
        painter.drawText(QRect(end - addWidth, box.top(), addWidth, box.height()),
            Qt::AlignRight | Qt::AlignVCenter,
            addText_);
        end -= addWidth;
    }

    // QRect::right() is the last pixel inside, so 1 is added to reach the swatch's outer edge. The
    // width is held at 0 or more for a very narrow viewport.
    const QRect textBox(swatch.right() + 1 + kTextGap,
        box.top(),
        std::max(0, end - kTextGap - (swatch.right() + 1 + kTextGap)),
        box.height());
    painter.setFont(theme.text.bodyLarge.font());
    painter.setPen(theme.scheme.onSurface);
    painter.drawText(textBox,
        Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(
            colorsPickerRowText(color), Qt::ElideRight, textBox.width()));
}

void ColorsPickerList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    // The header must take the new width even when the scroll value has not changed.
    placeHeader();
}

void ColorsPickerList::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes here too.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ColorsPickerList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    const QString section = sectionAt(point);
    if (!section.isEmpty()) {
        // Only the arrow strip at the right toggles a section. A click elsewhere on a title does
        // nothing, and it never falls through to a row beneath a pinned title.
        if (point.x() >= viewport()->width() - kArrowWidth)
            Q_EMIT sectionToggled(section);
        return;
    }
    const QString color = colorAt(point);
    if (!color.isEmpty())
        Q_EMIT colorClicked(color);
}

void ColorsPickerList::scrollContentsBy(int, int)
{
    // The base implementation is not used and the whole viewport is repainted, because the pinned
    // title does not move along with the rows.
    placeHeader();
    viewport()->update();
    const int value = verticalScrollBar()->value();
    // Each scroll step restarts the pause. The animation's own steps arrive here too and must not
    // start the timer again.
    if (value > 0 && value < headerHeight_
        && !(settling_ && settling_->state() == QAbstractAnimation::Running))
        settleTimer_.start();
}

void ColorsPickerList::settleHeader()
{
    // While the slider is held, settling would pull the list from under the pointer, so the pause
    // starts over.
    if (verticalScrollBar()->isSliderDown()) {
        settleTimer_.start();
        return;
    }
    const double shown = revealed();
    if (shown <= 0.0 || shown >= 1.0)
        return;
    // With a header of 80, a value of 20 shows 0.75 and opens it, while a value of 60 shows 0.25
    // and closes it in 300 * 0.25 = 75 ms.
    const bool open = shown >= kRevealThreshold;
    if (!settling_) {
        // Made once, on the first need, and reused; each step moves the scroll bar, so the header
        // and the rows follow through scrollContentsBy.
        settling_ = new QVariantAnimation(this);
        connect(settling_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            verticalScrollBar()->setValue(value.toInt());
        });
    }
    settling_->stop();
    settling_->setStartValue(verticalScrollBar()->value());
    settling_->setEndValue(open ? 0 : headerHeight_);
    settling_->setDuration(std::max(1, int(std::lround(kSettleMs * shown))));
    settling_->start();
}

} // namespace mosalo
