/*
 * Answers each change at once without storing or publishing anything: creation gives no tag, an
 * update reports refusal, deletion and reordering just finish.
 */
#include "repos/tags/unavailable_tags_repository.h"

namespace mosalo {

QCoro::Task<std::optional<Tag>> UnavailableTagsRepository::createTag(QString, TagColor)
{
    co_return std::nullopt;
}

QCoro::Task<bool> UnavailableTagsRepository::updateTag(Tag)
{
    co_return false;
}

QCoro::Task<> UnavailableTagsRepository::deleteTag(QString)
{
    co_return;
}

QCoro::Task<> UnavailableTagsRepository::reorderTags(QStringList)
{
    co_return;
}

} // namespace mosalo
