#pragma once

#include "models/tag.h"
#include "utils/subscription.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace mosalo {
class AccountScope;
class FeatureFlags;
template <class T>
struct AccountKey;
class TagsRepository;

// The account's tag list as views read it: the repository's current list while tags are on,
// else empty. tagsChanged() comes only when that list differs, tag by tag, from the one views
// read last, so a republished but equal list repaints nothing. The account scope owns it and
// hands it to views; it never closes the repository or the flags.
class PersonTagsScope final : public QObject {
    Q_OBJECT
public:
    // Either may be null: tags are then off.
    PersonTagsScope(TagsRepository *repository, FeatureFlags *flags, QObject *parent = nullptr);
    ~PersonTagsScope() override;

    [[nodiscard]] const QList<Tag> &tags() const { return tags_; }
    [[nodiscard]] TagsRepository *repository() const;

    // The same repository changes nothing; another one is followed from now on (null: none).
    void setRepository(TagsRepository *repository);

Q_SIGNALS:
    void tagsChanged();

private:
    void follow(TagsRepository *repository);
    void refresh();

    QPointer<TagsRepository> repository_;
    QPointer<FeatureFlags> flags_;
    Subscription repositoryUpdates_;
    Subscription repositoryGone_;
    Subscription flagsUpdates_;
    Subscription flagsGone_;
    QList<Tag> tags_;
};

// The account's tags as the views show them, one for the whole account.
extern const AccountKey<PersonTagsScope> personTagsScopeKey;
[[nodiscard]] PersonTagsScope &personTagsScopeOf(AccountScope &scope);

} // namespace mosalo
