/*
 * Turns a kit's tag ids into a row of colour marks, as a widget or drawn straight onto a painter.
 * render() matches the ids with the scope's tags and keeps the result in shown_, which sizeHint()
 * and paintEvent() pass to the static sizeFor() and paint(). Both statics start from the same row
 * data and backdrop margins, so a change to the geometry in one has to be matched in the other.
 */
#include "pages/tags/views/kit_tag_marks.h"

#include "pages/tags/person_tags_scope.h"
#include "pages/tags/views/tag_marks_row.h"
#include "styles/app_theme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace mosalo {

namespace {
// The backdrop behind marks over a picture: black at 55 %, 5 wider and 4 taller on each side.
constexpr double kBackdropOpacity = 0.55;
constexpr double kBackdropRadius = 5.0;
constexpr double kBackdropSide = 5.0;
constexpr double kBackdropEnd = 4.0;

// The values go in by position, so their order has to follow the fields of TagMarksRowData.
TagMarksRowData rowOf(const QList<Tag> &tags, const KitTagMarksStyle &style)
{
    return { tags, style.maxMarks, style.side, style.spacing };
}

QMarginsF backdropOf(const KitTagMarksStyle &style)
{
    return style.onImage ? QMarginsF(kBackdropSide, kBackdropEnd, kBackdropSide, kBackdropEnd)
                         : QMarginsF();
}
} // namespace

KitTagMarks::KitTagMarks(
    PersonTagsScope *tags, QStringList tagIds, KitTagMarksStyle style, QWidget *parent)
    : QWidget(parent)
    , scope_(tags)
    , tagIds_(std::move(tagIds))
    , style_(std::move(style))
{
    setObjectName(QStringLiteral("kitTagMarks"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (scope_)
        connect(scope_, &PersonTagsScope::tagsChanged, this, &KitTagMarks::render);
    // Without matching tags this first call returns early, because shown_ starts out empty too.
    render();
}

void KitTagMarks::setTagIds(const QStringList &tagIds)
{
    if (tagIds == tagIds_)
        return;
    tagIds_ = tagIds;
    render();
}

void KitTagMarks::render()
{
    QList<Tag> next = scope_ ? kitTagsInOrder(scope_->tags(), tagIds_) : QList<Tag> {};
    // The signal may concern tags this kit does not have; an equal list needs neither a new layout
    // nor a repaint.
    if (next == shown_)
        return;
    shown_ = std::move(next);
    setAccessibleName(rowOf(shown_, style_).spokenLabel());
    updateGeometry();
    update();
}

// Marks of 61 by 9 on an image, with no style padding, take 61 + 5 + 5 = 71 by 9 + 4 + 4 = 17.
QSizeF KitTagMarks::sizeFor(const QList<Tag> &tags, const KitTagMarksStyle &style)
{
    const QSizeF marks = rowOf(tags, style).size();
    if (marks.isEmpty())
        return { 0.0, 0.0 };
    const QMarginsF around = backdropOf(style) + QMarginsF(style.padding);
    return { marks.width() + around.left() + around.right(),
        marks.height() + around.top() + around.bottom() };
}

void KitTagMarks::paint(QPainter &painter,
    const QRectF &box,
    const QList<Tag> &tags,
    const KitTagMarksStyle &style,
    const ThemeData &theme)
{
    const TagMarksRowData row = rowOf(tags, style);
    const QSizeF marks = row.size();
    if (marks.isEmpty())
        return;
    // The right and bottom padding count in sizeFor() but move nothing here, as the marks start
    // from the top left.
    const QPointF start = box.topLeft() + QPointF(style.padding.left(), style.padding.top());
    if (!style.onImage) {
        TagMarksRow::paint(painter, QRectF(start, marks), row, theme);
        return;
    }
    const QMarginsF backdrop = backdropOf(style);
    const QRectF behind(start,
        QSizeF(marks.width() + backdrop.left() + backdrop.right(),
            marks.height() + backdrop.top() + backdrop.bottom()));
    // Restored before the marks are drawn, so that the backdrop's brush and missing pen do not
    // reach them or the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kBackdropOpacity));
    painter.drawRoundedRect(behind, kBackdropRadius, kBackdropRadius);
    painter.restore();
    // On a picture the marks keep the dark tones whatever the theme in force.
    TagMarksRow::paint(painter,
        QRectF(start + QPointF(backdrop.left(), backdrop.top()), marks),
        row,
        appThemeDark());
}

// Rounded up, since the fixed size policy would otherwise cut off a fraction of a pixel.
QSize KitTagMarks::sizeHint() const
{
    const QSizeF size = sizeFor(shown_, style_);
    return { static_cast<int>(std::ceil(size.width())),
        static_cast<int>(std::ceil(size.height())) };
}

void KitTagMarks::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), shown_, style_, AppTheme::of(this).rolesFor(this));
}

void KitTagMarks::changeEvent(QEvent *event)
{
    // Tones are looked up while painting and the size does not depend on the theme, so a repaint
    // is enough.
    if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

} // namespace mosalo
