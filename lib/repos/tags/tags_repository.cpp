/*
 * Holds the published tag list, which derived classes replace through onTags, and answers lookups
 * by scanning its latest contents, so a change not yet published is not found.
 */
#include "repos/tags/tags_repository.h"

#include <algorithm>

namespace mosalo {

TagsRepository::TagsRepository(QObject *parent)
    : QObject(parent)
{
}

std::optional<Tag> TagsRepository::tagById(const QString &id) const
{
    const QList<Tag> &tags = currentTags();
    const auto found
        = std::find_if(tags.cbegin(), tags.cend(), [&](const Tag &tag) { return tag.id == id; });
    if (found == tags.cend())
        return std::nullopt;
    // A copy, so the result stays valid when onTags replaces the list.
    return *found;
}

std::optional<Tag> TagsRepository::tagByLabel(const QString &label) const
{
    const QList<Tag> &tags = currentTags();
    const auto found = std::find_if(tags.cbegin(), tags.cend(), [&](const Tag &tag) {
        return isSameTagLabel(tag.label, label);
    });
    if (found == tags.cend())
        return std::nullopt;
    return *found;
}

void TagsRepository::close()
{
    tags_.close();
}

void TagsRepository::onTags(QList<Tag> tags)
{
    tags_.setValue(std::move(tags));
}

} // namespace mosalo
