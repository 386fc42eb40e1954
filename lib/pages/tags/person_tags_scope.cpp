/*
 * Keeps a copy of the account's tags and signals when the copy changes. New lists, flag changes
 * and the destruction of either source all lead to refresh(), which reads the tags again and
 * compares them before storing.
 */
#include "pages/tags/person_tags_scope.h"

#include "account/account_scope.h"
#include "pages/tags/person_tags.h"
#include "repos/tags/tags_repository.h"
#include "services/feature_flags.h"

namespace mosalo {

PersonTagsScope::PersonTagsScope(TagsRepository *repository, FeatureFlags *flags, QObject *parent)
    : QObject(parent)
    , flags_(flags)
{
    if (flags) {
        flagsUpdates_
            = Subscription(connect(flags, &FeatureFlags::changed, this, &PersonTagsScope::refresh));
        // QPointers are cleared before destroyed() is emitted, so refresh() already sees the flags
        // as missing and empties the list.
        flagsGone_
            = Subscription(connect(flags, &QObject::destroyed, this, &PersonTagsScope::refresh));
    }
    follow(repository);
    tags_ = PersonTags(repository_, flags_).tags();
}

PersonTagsScope::~PersonTagsScope() = default;

TagsRepository *PersonTagsScope::repository() const
{
    return repository_;
}

void PersonTagsScope::setRepository(TagsRepository *repository)
{
    // A destroyed repository compares equal to null here, so setting null afterwards returns
    // early; its destruction has already refreshed the list.
    if (repository == repository_)
        return;
    follow(repository);
    refresh();
}

void PersonTagsScope::follow(TagsRepository *repository)
{
    // The old connections end first, so that the previous repository can no longer cause a
    // refresh.
    repositoryUpdates_.cancel();
    repositoryGone_.cancel();
    repository_ = repository;
    if (!repository)
        return;
    // The stream holds its current list for whoever connects; this scope has read it already,
    // so only the lists published afterwards matter.
    repositoryUpdates_
        = PersonTags(repository, nullptr).subscribeToChanges(this, [this](const QList<Tag> &) {
              // The published list is not used directly: refresh() reads it through PersonTags,
              // which applies the flag too.
              refresh();
          });
    repositoryGone_
        = Subscription(connect(repository, &QObject::destroyed, this, &PersonTagsScope::refresh));
}

void PersonTagsScope::refresh()
{
    QList<Tag> next = PersonTags(repository_, flags_).tags();
    if (next == tags_)
        return;
    // Stored before the signal, so that a slot calling tags() gets the new list.
    tags_ = std::move(next);
    Q_EMIT tagsChanged();
}

const AccountKey<PersonTagsScope> personTagsScopeKey("personTagsScope");

PersonTagsScope &personTagsScopeOf(AccountScope &scope)
{
    return scope.object<PersonTagsScope>(personTagsScopeKey, [&scope] {
        return std::make_unique<PersonTagsScope>(&scope.tags(), &scope.featureFlags());
    });
}

} // namespace mosalo
