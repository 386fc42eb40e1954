/*
 * Answers questions about an account's tags by reading the repository and the flags afresh on each
 * call, with nothing cached. The lookups first ask isEnabled(), which also proves that the
 * repository exists before they use it. Subscribing needs only a repository, so a listener also
 * hears of lists published while the flag is off.
 */
#include "pages/tags/person_tags.h"

#include "account/account_scope.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "repos/tags/tags_repository.h"
#include "services/feature_flags.h"

#include <utility>

namespace mosalo {

bool tagsEnabledFor(const FeatureFlags *flags, const TagsRepository *repository)
{
    // The cast gives null for a missing repository as well as for another backend, so one test
    // covers both.
    return flags != nullptr && flags->isOn(FeatureFlags::tags)
        && qobject_cast<const PowerSyncTagsRepository *>(repository) != nullptr;
}

PersonTags::PersonTags(TagsRepository *repository, FeatureFlags *flags)
    : repository_(repository)
    , flags_(flags)
{
}

TagsRepository *PersonTags::repository() const
{
    return repository_;
}

FeatureFlags *PersonTags::flags() const
{
    return flags_;
}

bool PersonTags::isEnabled() const
{
    return tagsEnabledFor(flags_.data(), repository_.data());
}

QList<Tag> PersonTags::tags() const
{
    return isEnabled() ? repository_->currentTags() : QList<Tag> {};
}

QSet<QString> PersonTags::ids() const
{
    QSet<QString> ids;
    if (!isEnabled())
        return ids;
    const QList<Tag> &tags = repository_->currentTags();
    ids.reserve(tags.size());
    for (const Tag &tag : tags)
        ids.insert(tag.id);
    return ids;
}

QSet<QString> PersonTags::idsNamedLike(const QString &text) const
{
    QSet<QString> ids;
    if (!isEnabled())
        return ids;
    // With "RE" the needle is "re", which finds both "Red" and "Green". An empty text is contained
    // in every label and so returns all the ids.
    const QString needle = text.toLower();
    for (const Tag &tag : repository_->currentTags()) {
        if (tag.label.toLower().contains(needle))
            ids.insert(tag.id);
    }
    return ids;
}

Subscription PersonTags::subscribeToChanges(
    const QObject *context, std::function<void(const QList<Tag> &)> onChange) const
{
    if (!repository_)
        return Subscription();
    // The stream's changed() carries no value and is emitted only for a new list, so connecting
    // skips the list it holds now.
    ReplayingValue<QList<Tag>> *stream = &repository_->tagsStream();
    // Qt removes the connection when the stream or `context` is destroyed, so the captured raw
    // pointer is not used after that.
    return Subscription(QObject::connect(
        stream, &ReplayingValueBase::changed, context, [stream, onChange = std::move(onChange)] {
            onChange(stream->value());
        }));
}

PersonTags personTagsOf(AccountScope &scope)
{
    return PersonTags(&scope.tags(), &scope.featureFlags());
}

} // namespace mosalo
