#pragma once

#include "models/tag.h"
#include "utils/subscription.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace mosalo {
class AnalyticsManager;
class Project;
class ProjectsRepository;
class SingleProjectStream;
class TagsRepository;
template <class T>
class ReplayingValue;

// Where a kit's tags are being changed: in the kit editor (unsaved) or on a stored kit.
enum class KitTagsSource { editor, viewer };

// "editor" or "viewer", as the tag events report the source.
[[nodiscard]] QString kitTagsSourceName(KitTagsSource source);

// A pick from `previous` to `next` made to the tags a kit holds now (`stored`): the picked tags
// in their order, less those removed elsewhere since, then the tags added elsewhere.
[[nodiscard]] QStringList withTagsPicked(
    const QStringList &stored, const QStringList &previous, const QStringList &next);

// The tags of one kit while a tags sheet or popover is open on it: the account's tags, the
// kit's tag ids, how many kits carry each tag, and the changes the user makes. Picking tags
// changes only this kit, through the writer its factory chose: the editor's unsaved kit, or the
// stored kit at once. Creating, changing, deleting and reordering tags go straight to the tags
// repository for the whole account. It never closes a repository.
class KitTagsController final : public QObject {
    Q_OBJECT
public:
    // Hands a kit's new tag ids to wherever the kit lives.
    using TagIdsWriter = std::function<void(const QStringList &)>;

    // Over a stored kit (it has its document id): starts from the repository's copy of the kit,
    // or `kit` when the repository does not hold it, follows the stored kit and writes picked
    // tags to it at once. A kit that is deleted meanwhile keeps its last ids here.
    [[nodiscard]] static std::unique_ptr<KitTagsController> ofKit(const Project &kit,
        ProjectsRepository &projects,
        TagsRepository &tags,
        AnalyticsManager &analytics);
    // Over the kit editor's unsaved kit: starts from and follows `editedKit` (the editor's
    // replaying edited-kit value, which must outlive the controller or end its signal) and hands
    // picked tags to `setTags`; the store sees them only when the editor saves.
    [[nodiscard]] static std::unique_ptr<KitTagsController> ofEditor(
        ReplayingValue<Project> &editedKit,
        TagIdsWriter setTags,
        ProjectsRepository &projects,
        TagsRepository &tags,
        AnalyticsManager &analytics);
    ~KitTagsController() override;

    [[nodiscard]] KitTagsSource source() const { return source_; }
    // The account's tags, as the repository last published them.
    [[nodiscard]] const QList<Tag> &allTags() const { return allTags_; }
    // The kit's tag ids as last seen, ids of deleted tags included.
    [[nodiscard]] const QStringList &kitTagIds() const { return kitTagIds_; }
    // Tag id → the number of kits and wishlist items carrying it (each kit once per id).
    [[nodiscard]] const QHash<QString, int> &kitCounts() const { return kitCounts_; }
    // The kit's existing tags in the account's order.
    [[nodiscard]] QList<Tag> selectedTags() const;

    // The person changed the kit's tags from `shown`, what their editor showed, to `tags`: the
    // tags they added and took off are applied to the kit's tags, so a tag the editor did not
    // show yet stays. Only a change that adds or removes one counts (the order alone changes
    // nothing): it notifies, records the change and writes the ids. Ignored after close().
    void changeSelection(const QList<Tag> &shown, const QList<Tag> &tags);
    // The same from the tags this controller shows now.
    void changeSelection(const QList<Tag> &tags);
    // The new tag, or the existing tag with that label; none when the label does not normalise.
    QCoro::Task<std::optional<Tag>> createTag(QString label, TagColor color);
    // The same for the first-time examples, reported with the source "example".
    QCoro::Task<std::optional<Tag>> createExampleTag(QString label, TagColor color);
    // Not awaited: the repository's failures are logged and its next list tells the outcome.
    void updateTag(const Tag &tag);
    void deleteTag(const Tag &tag);
    void reorderTags(const QList<Tag> &tags);
    void editModeOpened();

    // Ends the three subscriptions: nothing notifies afterwards. A second call does nothing.
    void close();
    [[nodiscard]] bool isClosed() const { return closed_; }

Q_SIGNALS:
    void changed();

private:
    // Connects the kit's id source to onKitIds(); called once, between the tags subscription
    // and the kits subscription.
    using KitIdsFollower = std::function<Subscription(KitTagsController &controller)>;

    // Hands the kit's tag ids as shown before a pick and after it.
    using TagIdsChangeWriter
        = std::function<void(const QStringList &previous, const QStringList &next)>;
    KitTagsController(TagsRepository &tags,
        ProjectsRepository &projects,
        AnalyticsManager &analytics,
        KitTagsSource source,
        QStringList initialIds,
        TagIdsChangeWriter writeKitTags,
        const KitIdsFollower &followKitIds,
        QObject *parent = nullptr);

    QCoro::Task<std::optional<Tag>> createTagFor(QString label, TagColor color, QString source);
    void onKitIds(const QStringList &ids);
    void recount(const QList<Project> &kits);
    void notify();

    TagsRepository &tags_;
    AnalyticsManager &analytics_;
    KitTagsSource source_ = KitTagsSource::viewer;
    TagIdsChangeWriter writeKitTags_;
    // The stored kit's stream of an ofKit controller, kept for as long as it is followed.
    std::unique_ptr<SingleProjectStream> kitStream_;
    Subscription tagsUpdates_;
    Subscription kitUpdates_;
    Subscription kitsUpdates_;
    QList<Tag> allTags_;
    QStringList kitTagIds_;
    QHash<QString, int> kitCounts_;
    bool closed_ = false;
};

} // namespace mosalo
