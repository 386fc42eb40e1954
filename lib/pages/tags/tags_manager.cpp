#include "pages/tags/tags_manager.h"

#include "pages/tags/tag_picker_controller.h"

#include <QPointer>
#include <QTimer>

namespace mosalo {

TagsManagerState::TagsManagerState(
    TagsManagerInputs inputs, ConfirmDelete confirmDelete, QObject *parent)
    : QObject(parent)
    , inputs_(std::move(inputs))
    , confirmDelete_(std::move(confirmDelete))
    , picker_(new TagPickerController(this))
{
    takeTags();
    connect(picker_, &TagPickerController::changed, this, &TagsManagerState::changed);
}

TagsManagerState::~TagsManagerState()
{
    saveOpenTag();
}

void TagsManagerState::setInputs(TagsManagerInputs inputs)
{
    const bool listsDiffer
        = inputs.allTags != inputs_.allTags || inputs.chosenTags != inputs_.chosenTags;
    inputs_ = std::move(inputs);
    if (!listsDiffer || takeTagsPending_)
        return;
    // Taken on the next turn so that a burst of rebuilds in one turn costs one take, and a
    // picker handler that caused the rebuild finishes before its state is replaced.
    takeTagsPending_ = true;
    QTimer::singleShot(0, this, [this] {
        takeTagsPending_ = false;
        takeTags();
    });
}

void TagsManagerState::takeTags()
{
    picker_->setTags(inputs_.allTags, inputs_.chosenTags);
    // A tag deleted elsewhere while it was open: there is nothing left to edit or save.
    if (openTagId_ && !picker_->tagById(*openTagId_)) {
        nameText_.clear();
        noteText_.clear();
        setOpenTagId(std::nullopt);
    }
}

void TagsManagerState::setOpenTagId(std::optional<QString> id)
{
    if (id == openTagId_)
        return;
    openTagId_ = std::move(id);
    Q_EMIT changed();
}

std::optional<Tag> TagsManagerState::openedTag() const
{
    if (!openTagId_)
        return std::nullopt;
    return picker_->tagById(*openTagId_);
}

std::optional<int> TagsManagerState::kitsWith(const Tag &tag) const
{
    if (!inputs_.kitCounts)
        return std::nullopt;
    return inputs_.kitCounts->value(tag.id, 0);
}

void TagsManagerState::toggle(const Tag &tag)
{
    const QList<Tag> shown = picker_->selectedTags();
    const QList<Tag> chosen = picker_->toggle(tag);
    if (inputs_.onChange)
        inputs_.onChange(shown, chosen);
}

QCoro::Task<bool> TagsManagerState::create(
    QString label, TagColor color, TagsManagerInputs::CreateTag by)
{
    // A copy: a rebuild during the wait may replace the inputs' action.
    const TagsManagerInputs::CreateTag action = by ? std::move(by) : inputs_.onCreate;
    if (!action || creating_)
        co_return false;
    QPointer<TagsManagerState> self(this);
    creating_ = true;
    Q_EMIT changed();
    std::optional<Tag> tag;
    try {
        tag = co_await action(std::move(label), color);
    } catch (...) {
        if (self) {
            creating_ = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!self)
        co_return false; // the editor closed while the tag was being made
    if (tag) {
        const QList<Tag> shown = picker_->selectedTags();
        const QList<Tag> chosen = picker_->addCreated(*tag);
        if (inputs_.onChange)
            inputs_.onChange(shown, chosen);
    }
    if (!self)
        co_return false;
    creating_ = false;
    Q_EMIT changed();
    co_return tag.has_value();
}

void TagsManagerState::reorder(int from, int to)
{
    // Indexes are positions in the whole list, which a filtered view does not show.
    if (!inputs_.onReorder || !picker_->canReorder())
        return;
    if (const auto reordered = picker_->move(from, to))
        inputs_.onReorder(*reordered);
}

void TagsManagerState::openTag(const Tag &tag)
{
    nameText_ = tag.label;
    noteText_ = tag.description.value_or(QString());
    if (openTagId_ == tag.id)
        Q_EMIT changed(); // the fields take the texts again
    else
        setOpenTagId(tag.id);
}

void TagsManagerState::saveOpenTag()
{
    if (!openTagId_ || !inputs_.onUpdate)
        return;
    if (const auto changedTag = picker_->change(*openTagId_, nameText_, noteText_))
        inputs_.onUpdate(*changedTag);
}

void TagsManagerState::closeTag()
{
    saveOpenTag();
    setOpenTagId(std::nullopt);
}

void TagsManagerState::recolour(const Tag &tag, TagColor color)
{
    // Without a way to save it the working list must not show a colour the store never gets.
    if (!inputs_.onUpdate)
        return;
    if (const auto changedTag = picker_->change(tag.id, std::nullopt, std::nullopt, color))
        inputs_.onUpdate(*changedTag);
}

QCoro::Task<bool> TagsManagerState::deleteTag(Tag tag)
{
    // Without on delete nothing would be deleted, so the tag must not vanish from the list; a tag
    // already deleted elsewhere is not asked about.
    if (!inputs_.onDelete || !picker_->tagById(tag.id))
        co_return false;
    QPointer<TagsManagerState> self(this);
    const std::optional<int> count = kitsWith(tag);
    if (count != 0) {
        if (!confirmDelete_)
            co_return false;
        const ConfirmDelete confirm = confirmDelete_;
        const bool confirmed = co_await confirm(tag, count.value_or(-1));
        if (!confirmed || !self)
            co_return false;
    }
    if (openTagId_ == tag.id) {
        // What was typed into the deleted tag's fields is dropped, not saved.
        nameText_.clear();
        noteText_.clear();
        setOpenTagId(std::nullopt);
    }
    const QList<Tag> shown = picker_->selectedTags();
    const std::optional<QList<Tag>> remaining = picker_->remove(tag.id);
    const auto onDelete = inputs_.onDelete;
    const auto onChange = inputs_.onChange;
    // The kit loses the tag first, while its id still names a known tag; once the tag is gone,
    // a choice without it would look unchanged and the id would stay on the kit.
    if (remaining && onChange)
        onChange(shown, *remaining);
    if (onDelete)
        onDelete(tag);
    co_return true;
}

} // namespace mosalo
