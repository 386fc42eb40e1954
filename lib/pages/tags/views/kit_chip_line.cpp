/*
 * Shows a kit's tags as one line of small chips inside a padding. The widget keeps only the ids:
 * render() resolves them against the scope's tags, on construction and whenever the ids or the
 * scope's tags change, and hands the result to the child line. That child's data is then the
 * single record of what is shown, which visibility and size hints read back.
 */
#include "pages/tags/views/kit_chip_line.h"

#include "pages/tags/person_tags_scope.h"
#include "pages/tags/views/tag_chip_line.h"

#include <QPainter>

namespace mosalo {

KitChipLine::KitChipLine(
    PersonTagsScope *tags, QStringList tagIds, QMargins padding, QWidget *parent)
    : QWidget(parent)
    , scope_(tags)
    , tagIds_(std::move(tagIds))
    , padding_(padding)
    , line_(new TagChipLine({}, this))
{
    setObjectName(QStringLiteral("kitChipLine"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without a scope there is nothing to follow, and render() shows an empty line.
    if (scope_)
        connect(scope_, &PersonTagsScope::tagsChanged, this, &KitChipLine::render);
    render();
}

const QList<Tag> &KitChipLine::shownTags() const
{
    return line_->data().tags;
}

void KitChipLine::setTagIds(const QStringList &tagIds)
{
    if (tagIds == tagIds_)
        return;
    tagIds_ = tagIds;
    render();
}

TagChipLineData KitChipLine::lineData(const QList<Tag> &tags)
{
    return { tags, TagChipSize::small, 5.0, false };
}

void KitChipLine::render()
{
    line_->setData(lineData(scope_ ? kitTagsInOrder(scope_->tags(), tagIds_) : QList<Tag> {}));
    // Must follow setData(), because shownTags() reads the line's data.
    line_->setVisible(!shownTags().isEmpty());
    updateGeometry();
    // New tags need not change this widget's size, so the child is placed here and not left to a
    // resize event.
    placeLine();
}

QSize KitChipLine::sizeHint() const
{
    // Returning early drops the padding too, so a kit without tags takes no space; otherwise a
    // padding of 4 on each side would still claim 8 by 8.
    if (shownTags().isEmpty())
        return { 0, 0 };
    return line_->sizeHint().grownBy(padding_);
}

QSize KitChipLine::minimumSizeHint() const
{
    if (shownTags().isEmpty())
        return { 0, 0 };
    return line_->minimumSizeHint().grownBy(padding_);
}

void KitChipLine::paint(QPainter &painter,
    const QRectF &box,
    const QList<Tag> &tags,
    const QMargins &padding,
    const ThemeData &theme)
{
    if (tags.isEmpty())
        return;
    // Uses the same lineData() as the widget, so chips painted directly match the live ones in
    // size and spacing.
    TagChipLine::paint(painter, box.marginsRemoved(QMarginsF(padding)), lineData(tags), theme);
}

void KitChipLine::resizeEvent(QResizeEvent *)
{
    placeLine();
}

void KitChipLine::placeLine()
{
    line_->setGeometry(rect().marginsRemoved(padding_));
}

} // namespace mosalo
