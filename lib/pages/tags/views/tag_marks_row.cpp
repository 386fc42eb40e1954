/*
 * Draws a limited number of tag colour marks side by side, while naming all the tags for assistive
 * technology. TagMarksRowData works out the count, size and spoken text; the widget and the static
 * paint() both rely on it, so the space asked for matches what is drawn.
 */
#include "pages/tags/views/tag_marks_row.h"

#include "pages/tags/views/tag_color_mark.h"
#include "styles/app_theme.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mosalo {

int TagMarksRowData::markCount() const
{
    // A negative maxMarks counts as 0, which also keeps the clamp's upper bound from falling below
    // its lower one. Seven tags with maxMarks 5 give 5.
    return side > 0 ? std::clamp(static_cast<int>(tags.size()), 0, std::max(0, maxMarks)) : 0;
}

QSizeF TagMarksRowData::size() const
{
    const int count = markCount();
    if (count == 0)
        return { 0.0, 0.0 };
    // There is one gap fewer than marks: 3 marks of 9 with a spacing of 4 are 27 + 8 = 35 wide.
    return { count * side + (count - 1) * spacing, side };
}

QString TagMarksRowData::spokenLabel() const
{
    QStringList labels;
    labels.reserve(tags.size());
    for (const Tag &tag : tags)
        labels.append(tag.label);
    return labels.join(QStringLiteral(", "));
}

TagMarksRow::TagMarksRow(TagMarksRowData data, QWidget *parent)
    : QWidget(parent)
    , data_(std::move(data))
{
    setObjectName(QStringLiteral("tagMarksRow"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(data_.spokenLabel());
}

void TagMarksRow::setData(TagMarksRowData data)
{
    if (data == data_)
        return;
    // Compared before data_ is overwritten, so that the surrounding layout is disturbed only when
    // the row's size really changes.
    const bool resized = data.size() != data_.size();
    data_ = std::move(data);
    setAccessibleName(data_.spokenLabel());
    if (resized)
        updateGeometry();
    update();
}

QSize TagMarksRow::sizeHint() const
{
    const QSizeF size = data_.size();
    return { static_cast<int>(std::ceil(size.width())),
        static_cast<int>(std::ceil(size.height())) };
}

void TagMarksRow::paint(
    QPainter &painter, const QRectF &box, const TagMarksRowData &data, const ThemeData &theme)
{
    const int count = data.markCount();
    double x = box.left();
    for (int i = 0; i < count; ++i) {
        TagColorMark::paint(
            painter, QPointF(x, box.top()), data.side, data.tags.at(i).color, theme);
        x += data.side + data.spacing;
    }
}

void TagMarksRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), data_, AppTheme::of(this).rolesFor(this));
}

void TagMarksRow::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

} // namespace mosalo
