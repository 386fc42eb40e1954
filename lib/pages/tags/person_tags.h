#pragma once

#include "models/tag.h"
#include "utils/subscription.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

namespace mosalo {
class AccountScope;
class FeatureFlags;
class TagsRepository;

// Whether the account has tags at all: the flag is on and the tags live in the synchronised
// store (PowerSyncTagsRepository). The document-store backend has no tags whatever the flag
// says; missing flags or a missing repository mean no tags.
[[nodiscard]] bool tagsEnabledFor(const FeatureFlags *flags, const TagsRepository *repository);

// The account's tags as a state holder reads them: the repository and the flags it was made
// with, read on demand. A small value that owns nothing; a repository or flags object that goes
// away counts as missing. The kit lists ask it for ids once per recomputation, so its lookups
// stay linear in the number of tags and never touch kits.
class PersonTags final {
public:
    // No repository, no flags: tags off.
    PersonTags() = default;
    PersonTags(TagsRepository *repository, FeatureFlags *flags);

    [[nodiscard]] TagsRepository *repository() const;
    [[nodiscard]] FeatureFlags *flags() const;
    [[nodiscard]] bool isEnabled() const;

    // The repository's current list when tags are on, else empty.
    [[nodiscard]] QList<Tag> tags() const;
    [[nodiscard]] QSet<QString> ids() const;
    // The ids of the tags whose lower-cased label contains the lower-cased text; nothing is
    // trimmed, so "re d" does not match "Red".
    [[nodiscard]] QSet<QString> idsNamedLike(const QString &text) const;

    // Runs `onChange` in `context` with every tag list the repository publishes from now on;
    // the current list is not replayed, so a listener reads tags() first. Never runs without a
    // repository. Ends when the Subscription is cancelled or dropped, or `context` goes.
    [[nodiscard]] Subscription subscribeToChanges(
        const QObject *context, std::function<void(const QList<Tag> &)> onChange) const;

private:
    QPointer<TagsRepository> repository_;
    QPointer<FeatureFlags> flags_;
};

// The account's tags for state holders and for views.
[[nodiscard]] PersonTags personTagsOf(AccountScope &scope);

} // namespace mosalo
