/*
 * Turns a list of tags into one row of chip rectangles plus an optional "+N" text, and draws that
 * row. The static layout() does all the measuring and placing, and the painting code only follows
 * its result. The widget caches a layout for its current width in layout_, which has to be
 * recomputed whenever the data, width, theme or font changes, because paintEvent() draws from the
 * cache. Callers without a widget use the static paint(), either letting it lay out for the box or
 * passing a layout they kept.
 */
#include "pages/tags/views/tag_chip_line.h"

#include "styles/app_theme.h"
#include "styles/theme_data.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <limits>
#include <vector>

namespace mosalo {

namespace {
QString moreLabel(qsizetype hidden)
{
    return QStringLiteral("+") + QString::number(hidden);
}
} // namespace

TagChipLine::TagChipLine(TagChipLineData data, QWidget *parent)
    : QWidget(parent)
    , data_(std::move(data))
{
    setObjectName(QStringLiteral("tagChipLine"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Gives layout_ a valid value for the initial width, so currentLayout() and painting work
    // before the first resize event.
    relayout();
}

void TagChipLine::setData(TagChipLineData data)
{
    if (data == data_)
        return;
    data_ = std::move(data);
    // The cached layout must follow the new data before a repaint, since painting indexes
    // data_.tags with the count stored in layout_.
    relayout();
    updateGeometry();
    update();
}

TagChipLineLayout TagChipLine::layout(
    const TagChipLineData &data, double width, const QPaintDevice *device)
{
    TagChipLineLayout result;
    const qsizetype count = data.tags.size();
    if (count == 0)
        return result;
    const int padding = tagChipMetrics(data.size).padding;
    const double height = tagChipHeight(data.size);

    // Label widths of the tags looked at, and the count's width (gap included) for the tags
    // after each of them: the count for the tags after tag i - 1 is the one shown when the row
    // stops at tag i, so no text is measured twice.
    std::vector<double> labelWidths;
    std::vector<double> moreWidths;
    labelWidths.reserve(count);
    moreWidths.reserve(count);
    // An infinite or NaN width switches off the fitting, the count and the end alignment, so every
    // tag is placed at full width.
    const bool bounded = std::isfinite(width);
    qsizetype shown = count;
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        labelWidths.push_back(tagChipTextWidth(data.tags.at(i).label, data.size, device));
        sum += labelWidths.back() + (i > 0 ? data.spacing : 0.0) + 2 * padding;
        const qsizetype rest = count - 1 - i;
        moreWidths.push_back(bounded && rest > 0
                ? tagChipTextWidth(moreLabel(rest), data.size, device) + data.spacing
                : 0.0);
        // A tag is accepted only if the row up to it still has room for the count of the tags
        // behind it. With 5 tags and a stop at index 3, three chips show and the count is 2, which
        // was measured at index 2.
        if (bounded && sum + moreWidths.back() > width) {
            shown = i;
            break;
        }
    }
    // The first chip shows even when it does not fit; it shrinks below.
    shown = std::max<qsizetype>(shown, 1);
    const qsizetype hidden = count - shown;
    // The count for `hidden` tags was measured for the tag before the stop (or for the first
    // tag when the first alone did not fit).
    const double moreWidth = hidden > 0 ? moreWidths.at(shown - 1) : 0.0;

    double used = moreWidth;
    for (qsizetype i = 0; i < shown; ++i)
        used += labelWidths.at(i) + 2 * padding + (i > 0 ? data.spacing : 0.0);
    // Only the last chip gives way, and only when the row is short of room.
    const double shortfall = bounded ? std::max(0.0, used - width) : 0.0;

    double x = 0.0;
    for (qsizetype i = 0; i < shown; ++i) {
        if (i > 0)
            x += data.spacing;
        double chipWidth = labelWidths.at(i) + 2 * padding;
        // The clamp keeps the rectangle from getting a negative width on a very narrow line.
        if (i == shown - 1)
            chipWidth = std::max(0.0, chipWidth - shortfall);
        result.chips.append(QRectF(x, 0, chipWidth, height));
        x += chipWidth;
    }
    if (hidden > 0) {
        result.moreText = moreLabel(hidden);
        x += data.spacing;
        // moreWidth includes the gap before the count, which x has just stepped over, so it is
        // taken off again here.
        const double textWidth = moreWidth - data.spacing;
        result.more = QRectF(x, 0, textWidth, height);
        x += textWidth;
    }
    result.shown = static_cast<int>(shown);
    result.contentWidth = x;
    // Moves the finished row as a whole: 150 pixels of content in a width of 200 shift by 50.
    // contentWidth stays the unshifted length.
    if (data.alignEnd && bounded && x < width) {
        const double shift = width - x;
        for (QRectF &chip : result.chips)
            chip.translate(shift, 0);
        result.more.translate(shift, 0);
    }
    return result;
}

QColor TagChipLine::moreColor(const ThemeData &theme)
{
    return QColor::fromRgb(theme.isDark() ? Greys::grey400 : Greys::grey700);
}

void TagChipLine::paint(
    QPainter &painter, const QRectF &box, const TagChipLineData &data, const ThemeData &theme)
{
    paint(painter, box, data, layout(data, box.width(), painter.device()), theme);
}

void TagChipLine::paint(QPainter &painter,
    const QRectF &box,
    const TagChipLineData &data,
    const TagChipLineLayout &layout,
    const ThemeData &theme)
{
    // The layout must have been made from this same data, because chips and tags are paired by
    // index.
    for (int i = 0; i < layout.shown; ++i) {
        const Tag &tag = data.tags.at(i);
        TagChip::paint(painter,
            layout.chips.at(i).translated(box.topLeft()),
            tag.label,
            tag.color,
            data.size,
            theme);
    }
    if (layout.moreText.isEmpty())
        return;
    painter.save();
    painter.setFont(tagChipLabelFont(data.size, painter.device()));
    painter.setPen(moreColor(theme));
    painter.drawText(layout.more.translated(box.topLeft()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        layout.moreText);
    painter.restore();
}

QSize TagChipLine::sizeHint() const
{
    if (data_.tags.isEmpty())
        return { 0, 0 };
    // Measured without a width limit, so the hint never depends on the current width and never
    // includes a count.
    const TagChipLineLayout full = layout(data_, std::numeric_limits<double>::infinity(), this);
    return { static_cast<int>(std::ceil(full.contentWidth)), tagChipHeight(data_.size) };
}

QSize TagChipLine::minimumSizeHint() const
{
    if (data_.tags.isEmpty())
        return { 0, 0 };
    // Zero width lets a surrounding layout squeeze the line, which then drops chips into the
    // count.
    return { 0, tagChipHeight(data_.size) };
}

void TagChipLine::relayout()
{
    layout_ = layout(data_, width(), this);
}

void TagChipLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), data_, layout_, AppTheme::of(this).rolesFor(this));
}

void TagChipLine::resizeEvent(QResizeEvent *)
{
    relayout();
}

void TagChipLine::changeEvent(QEvent *event)
{
    // Label widths depend on the font, so the chips are placed again before the repaint.
    if (isThemeChange(event) || event->type() == QEvent::FontChange) {
        relayout();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace mosalo
