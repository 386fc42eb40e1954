#pragma once

#include "repos/tags/tags_repository.h"

namespace mosalo {

// Stands in for the tags of an account kept in the document store, where tags have no storage:
// the list stays empty and every change is refused or does nothing.
class UnavailableTagsRepository final : public TagsRepository {
    Q_OBJECT
public:
    using TagsRepository::TagsRepository;

    QCoro::Task<std::optional<Tag>> createTag(QString label, TagColor color) override;
    QCoro::Task<bool> updateTag(Tag tag) override;
    QCoro::Task<> deleteTag(QString id) override;
    QCoro::Task<> reorderTags(QStringList orderedIds) override;
};

} // namespace mosalo
