/*
 * Keeps an editable copy of the tags beside a list of chosen ids, and derives the filtered list,
 * the selection and the offer for a new tag from them on each read. Mutators change the copy, emit
 * changed() and return the list or tag the caller should pass on. The choice is held as ids, so a
 * tag edited in the list shows its new values in the selection without further work.
 */
#include "pages/tags/tag_picker_controller.h"

#include "pages/tags/tag_input_limits.h"

#include <array>

namespace mosalo {

TagPickerController::TagPickerController(QObject *parent)
    : QObject(parent)
{
}

void TagPickerController::setTags(const QList<Tag> &allTags, const QList<Tag> &chosenTags)
{
    // Must come before the loop, since tagById() searches this list. With a and b known, chosen
    // tags b, x, a, b give the ids b, a.
    tags_ = allTags;
    kitCount_ = 1;
    chosenIds_.clear();
    for (const Tag &tag : chosenTags) {
        if (!chosenIds_.contains(tag.id) && tagById(tag.id))
            chosenIds_.append(tag.id);
    }
    kitCounts_.clear();
    Q_EMIT changed();
}

void TagPickerController::setQuery(const QString &query)
{
    if (query == query_)
        return;
    query_ = query;
    Q_EMIT changed();
}

QString TagPickerController::needle() const
{
    // simplified() also trims, so a query of spaces alone gives an empty needle and counts as no
    // filter.
    return query_.simplified().toLower();
}

QList<Tag> TagPickerController::matchingTags() const
{
    const QString wanted = needle();
    if (wanted.isEmpty())
        return tags_;
    QList<Tag> matching;
    for (const Tag &tag : tags_) {
        if (tag.label.toLower().contains(wanted))
            matching.append(tag);
    }
    return matching;
}

bool TagPickerController::isFiltering() const
{
    return !needle().isEmpty();
}

QList<Tag> TagPickerController::selectedTags() const
{
    QList<Tag> selected;
    selected.reserve(chosenIds_.size());
    for (const QString &id : chosenIds_) {
        // The tag is read from the working list, so the result carries its current label, note and
        // colour.
        if (auto tag = tagById(id))
            selected.append(*tag);
    }
    return selected;
}

std::optional<Tag> TagPickerController::tagById(const QString &id) const
{
    for (const Tag &tag : tags_) {
        if (tag.id == id)
            return tag;
    }
    return std::nullopt;
}

int TagPickerController::kitsWith(const Tag &tag) const
{
    if (chosenIds_.contains(tag.id))
        return 1;
    return kitCounts_.value(tag.id, 0);
}

TagPickState TagPickerController::stateOf(const Tag &tag) const
{
    if (chosenIds_.contains(tag.id))
        return TagPickState::onAll;
    return kitCounts_.contains(tag.id) ? TagPickState::onSome : TagPickState::onNone;
}

QList<Tag> TagPickerController::toggle(const Tag &tag)
{
    // An unknown id must not enter the choice: it would be skipped by selectedTags() yet still
    // stand in chosenIds().
    if (!tagById(tag.id))
        return selectedTags();
    if (chosenIds_.contains(tag.id)) {
        chosenIds_.removeAll(tag.id);
    } else {
        kitCounts_.remove(tag.id);
        chosenIds_.append(tag.id);
    }
    Q_EMIT changed();
    // Read after the signal, so a directly connected listener that alters the choice also alters
    // this result.
    return selectedTags();
}

QList<Tag> TagPickerController::addCreated(const Tag &tag)
{
    if (!tagById(tag.id))
        tags_.append(tag);
    // The query and colour served this one tag; clearing both makes the next offer start from the
    // least-used colours again.
    query_.clear();
    chosenColor_.reset();
    if (!chosenIds_.contains(tag.id))
        chosenIds_.append(tag.id);
    kitCounts_.remove(tag.id);
    Q_EMIT changed();
    return selectedTags();
}

std::optional<QList<Tag>> TagPickerController::remove(const QString &id)
{
    // Both removals run before either result is tested, so the id leaves the choice and the list
    // together.
    const bool wasChosen = chosenIds_.removeAll(id) > 0;
    const bool wasListed = tags_.removeIf([&id](const Tag &tag) { return tag.id == id; }) > 0;
    kitCounts_.remove(id);
    if (wasChosen || wasListed)
        Q_EMIT changed();
    // Nothing returned means the choice is unchanged, not that no tag was removed: an unchosen tag
    // still left the list and was notified above.
    if (!wasChosen)
        return std::nullopt;
    return selectedTags();
}

std::optional<QList<Tag>> TagPickerController::move(int from, int to)
{
    const auto size = tags_.size();
    // Both indexes must name existing tags, so with three tags the last valid target is 2; an
    // empty list rejects every move.
    if (from == to || from < 0 || to < 0 || from >= size || to >= size)
        return std::nullopt;
    tags_.move(from, to);
    Q_EMIT changed();
    return tags_;
}

std::optional<Tag> TagPickerController::change(const QString &id,
    const std::optional<QString> &label,
    const std::optional<QString> &note,
    const std::optional<TagColor> &color)
{
    const auto index = std::find_if(
        tags_.cbegin(), tags_.cend(), [&id](const Tag &tag) { return tag.id == id; });
    if (index == tags_.cend())
        return std::nullopt;
    // The untouched copy is what the result is compared with at the end; each field is judged on
    // its own, so a refused label does not block a new colour or note.
    const Tag old = *index;
    Tag next = old;
    if (label) {
        // The tag's own id is left out of the check, so changing only the case of its label is
        // allowed.
        const auto normalized = normalizedTagLabel(*label);
        if (normalized && !isLabelTaken(id, *normalized))
            next.label = *normalized;
    }
    if (color)
        next.color = *color;
    if (note) {
        // The length is measured after trimming: 500 units with spaces around them still fit.
        const QString trimmed = note->trimmed();
        if (trimmed.isEmpty())
            next.description.reset();
        else if (trimmed.size() <= kTagNoteMaxUnits)
            next.description = trimmed;
    }
    // Edits that were refused or changed nothing end here, with no signal and nothing for the
    // caller to save.
    if (next == old)
        return std::nullopt;
    tags_[index - tags_.cbegin()] = next;
    Q_EMIT changed();
    return next;
}

bool TagPickerController::isLabelTaken(const QString &id, const QString &text) const
{
    const auto normalized = normalizedTagLabel(text);
    if (!normalized)
        return false;
    return std::any_of(tags_.cbegin(), tags_.cend(), [&](const Tag &tag) {
        return tag.id != id && isSameTagLabel(tag.label, *normalized);
    });
}

std::optional<QString> TagPickerController::labelToCreate() const
{
    auto normalized = normalizedTagLabel(query_);
    if (!normalized)
        return std::nullopt;
    // Every tag is compared, with no id left out, because the new tag has none yet.
    const bool taken = std::any_of(tags_.cbegin(), tags_.cend(), [&](const Tag &tag) {
        return isSameTagLabel(tag.label, *normalized);
    });
    if (taken)
        return std::nullopt;
    return normalized;
}

TagColor TagPickerController::colorToCreate() const
{
    if (chosenColor_)
        return *chosenColor_;
    return leastUsedColorNow();
}

void TagPickerController::setColorToCreate(TagColor color)
{
    // Picking the colour already on offer stores no choice, so the offer can still move when the
    // tags' colours change.
    if (color == colorToCreate())
        return;
    chosenColor_ = color;
    Q_EMIT changed();
}

TagColor TagPickerController::leastUsedColorNow() const
{
    // One counter for each entry of kTagColors, at the same index; a tag with a colour outside
    // that list is not counted.
    std::array<int, kTagColors.size()> counts {};
    for (const Tag &tag : tags_) {
        const auto at = std::find(kTagColors.cbegin(), kTagColors.cend(), tag.color);
        if (at != kTagColors.cend())
            ++counts[std::size_t(at - kTagColors.cbegin())];
    }
    // With counts 2, 0, 0 the second and third colours are candidates; with no tags at all every
    // colour is.
    const int least = *std::min_element(counts.cbegin(), counts.cend());
    QList<TagColor> candidates;
    for (std::size_t i = 0; i < kTagColors.size(); ++i) {
        if (counts[i] == least)
            candidates.append(kTagColors[i]);
    }
    // Without this a repeated read could draw another colour, and the one shown could differ from
    // the one used to create the tag.
    if (lastLeastUsed_ && candidates.contains(*lastLeastUsed_))
        return *lastLeastUsed_;
    // Both bounds are inclusive, hence the minus one; the minimum belongs to at least one colour,
    // so the range is not empty.
    std::uniform_int_distribution<qsizetype> pick(0, candidates.size() - 1);
    lastLeastUsed_ = candidates[pick(random_)];
    return *lastLeastUsed_;
}

} // namespace mosalo
