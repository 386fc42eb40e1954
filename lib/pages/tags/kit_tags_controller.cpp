/*
 * Keeps the tags of one kit for a tag picker, together with the list of all tags and the number of
 * kits per tag. ofKit and ofEditor build the same controller with different writers and followers:
 * one works on the stored kit, the other on the kit being edited. A pick updates kitTagIds_, emits
 * changed, and then goes to the writer; changes from outside come back through onKitIds and
 * replace the ids. Tag edits go straight to the tags repository. After close no more updates
 * arrive and picks are ignored.
 */
#include "pages/tags/kit_tags_controller.h"

#include "models/project.h"
#include "repos/background_write.h"
#include "repos/projects_repository.h"
#include "repos/tags/tags_repository.h"
#include "services/analytics_manager.h"
#include "utils/replaying_value.h"

#include <QPointer>
#include <QSet>

#include <utility>

namespace mosalo {

namespace {

const QString kExampleSource = QStringLiteral("example");

// Adds each kit once to the count of every id on it. Kit lists are short, so a repeated id is
// found by looking back instead of building a set per kit.
void addKitsPerTag(QHash<QString, int> &counts, const QList<Project> &kits)
{
    for (const Project &kit : kits) {
        const QStringList &ids = kit->tags;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Only the first occurrence counts: for a, b, a the third entry finds index 0 instead
            // of 2 and is skipped.
            if (ids.indexOf(ids.at(i)) == i)
                ++counts[ids.at(i)];
        }
    }
}

QStringList idsOf(const QList<Tag> &tags)
{
    QStringList ids;
    ids.reserve(tags.size());
    for (const Tag &tag : tags)
        ids.append(tag.id);
    return ids;
}

} // namespace

// Merges a pick into tags that may have changed since the picker showed them. With stored a, c, e,
// previous a, b, e and next b, a, d the result is a, d, c: b was removed elsewhere, d is newly
// picked, c was added elsewhere and e was unpicked.
QStringList withTagsPicked(
    const QStringList &stored, const QStringList &previous, const QStringList &next)
{
    const QSet<QString> before(previous.cbegin(), previous.cend());
    const QSet<QString> after(next.cbegin(), next.cend());
    const QSet<QString> held(stored.cbegin(), stored.cend());
    // The pick in its order, without a tag removed elsewhere since, then the tags added
    // elsewhere.
    QStringList picked;
    for (const QString &tag : next) {
        if (held.contains(tag) || !before.contains(tag))
            picked.append(tag);
    }
    for (const QString &tag : stored) {
        // The check against the pick keeps a tag added both here and elsewhere from appearing
        // twice, as the first loop has already taken it.
        if (!before.contains(tag) && !after.contains(tag))
            picked.append(tag);
    }
    return picked;
}

QString kitTagsSourceName(KitTagsSource source)
{
    switch (source) {
    case KitTagsSource::editor:
        return QStringLiteral("editor");
    case KitTagsSource::viewer:
        return QStringLiteral("viewer");
    }
    return QStringLiteral("viewer");
}

std::unique_ptr<KitTagsController> KitTagsController::ofKit(const Project &kit,
    ProjectsRepository &projects,
    TagsRepository &tags,
    AnalyticsManager &analytics)
{
    const QString id = kit->documentID.value_or(QString());
    const std::optional<Project> stored = projects.projectByDocumentId(id);
    // The stored kit wins over the one passed in, which may hold older tags.
    QStringList initialIds = stored ? (*stored)->tags : kit->tags;

    // The writer is kept in the controller and may be called later, so it checks that the
    // repository still exists.
    QPointer<ProjectsRepository> repository(&projects);
    auto write = [repository, id](const QStringList &previous, const QStringList &next) {
        if (!repository)
            return;
        // The pick is made to the tags the store holds: a tag added or removed meanwhile
        // elsewhere stays so. The document store refuses this with "Tags need the PowerSync data
        // path"; no tag screen is offered there, so a refusal is only logged.
        finishInBackground(repository->changeProjectTags({ id },
                               [previous, next](const QString &, const QStringList &stored) {
                                   return withTagsPicked(stored, previous, next);
                               }),
            QStringLiteral("The kit's tags were not saved: "));
    };
    // Capturing by reference is enough here, since the constructor calls this before ofKit
    // returns. The stream is kept in the controller, so it lives as long as the connection needs
    // it.
    auto follow = [&projects, id](KitTagsController &controller) {
        controller.kitStream_ = projects.createSingleProjectStream(id);
        return Subscription(connect(controller.kitStream_.get(),
            &SingleProjectStream::projectChanged,
            &controller,
            [controller = &controller](const std::optional<Project> &kit) {
                // No kit: it was deleted. The last ids stay.
                if (kit)
                    controller->onKitIds((*kit)->tags);
            }));
    };
    return std::unique_ptr<KitTagsController>(new KitTagsController(tags,
        projects,
        analytics,
        KitTagsSource::viewer,
        std::move(initialIds),
        std::move(write),
        follow));
}

std::unique_ptr<KitTagsController> KitTagsController::ofEditor(ReplayingValue<Project> &editedKit,
    TagIdsWriter setTags,
    ProjectsRepository &projects,
    TagsRepository &tags,
    AnalyticsManager &analytics)
{
    auto follow = [&editedKit](KitTagsController &controller) {
        ReplayingValue<Project> *kit = &editedKit;
        return Subscription(connect(
            kit, &ReplayingValueBase::changed, &controller, [controller = &controller, kit] {
                controller->onKitIds(kit->value()->tags);
            }));
    };
    // The edited kit takes the new ids whole, so the previous ids are ignored and no merge with
    // the store happens here.
    return std::unique_ptr<KitTagsController>(new KitTagsController(
        tags,
        projects,
        analytics,
        KitTagsSource::editor,
        editedKit.value()->tags,
        [setTags = std::move(setTags)](
            const QStringList &, const QStringList &next) { setTags(next); },
        follow));
}

KitTagsController::KitTagsController(TagsRepository &tags,
    ProjectsRepository &projects,
    AnalyticsManager &analytics,
    KitTagsSource source,
    QStringList initialIds,
    TagIdsChangeWriter writeKitTags,
    const KitIdsFollower &followKitIds,
    QObject *parent)
    : QObject(parent)
    , tags_(tags)
    , analytics_(analytics)
    , source_(source)
    , writeKitTags_(std::move(writeKitTags))
    , allTags_(tags.currentTags())
    , kitTagIds_(std::move(initialIds))
{
    addKitsPerTag(kitCounts_, projects.currentProjects());
    addKitsPerTag(kitCounts_, projects.currentWishlist());

    ReplayingValue<QList<Tag>> *tagsStream = &tags.tagsStream();
    tagsUpdates_ = Subscription(connect(tagsStream, &ReplayingValueBase::changed, this, [this] {
        allTags_ = tags_.currentTags();
        notify();
    }));
    // Runs in the constructor's body, when the members exist, because the follower may put its
    // stream into kitStream_.
    kitUpdates_ = followKitIds(*this);
    kitsUpdates_ = Subscription(connect(&projects,
        &ProjectsRepository::combinedProjectsChanged,
        this,
        &KitTagsController::recount));
}

KitTagsController::~KitTagsController() = default;

QList<Tag> KitTagsController::selectedTags() const
{
    return kitTagsInOrder(allTags_, kitTagIds_);
}

void KitTagsController::changeSelection(const QList<Tag> &tags)
{
    changeSelection(selectedTags(), tags);
}

// Takes the tags the picker showed as the base, so only real differences from them count as picks.
// Comparison is by id and ignores order: shown a, b and picked b, c gives one added and one
// removed, while a mere reordering returns early.
void KitTagsController::changeSelection(const QList<Tag> &shownTags, const QList<Tag> &tags)
{
    if (closed_)
        return;
    const QStringList nextIds = idsOf(tags);
    const QStringList shownIds = idsOf(shownTags);
    const QSet<QString> next(nextIds.begin(), nextIds.end());
    const QSet<QString> shown(shownIds.begin(), shownIds.end());
    const qsizetype added = (next - shown).size();
    const qsizetype removed = (shown - next).size();
    if (added == 0 && removed == 0)
        return;

    // Ids the picker did not show survive: with a, x held, a shown and a, b picked, the result is
    // a, b, x. The ids change before the write, so listeners see the pick without waiting for it.
    kitTagIds_ = withTagsPicked(kitTagIds_, shownIds, nextIds);
    notify();
    analytics_.projectTagsChanged(kitTagsSourceName(source_), added, removed, nextIds.size());
    writeKitTags_(shownIds, nextIds);
}

QCoro::Task<std::optional<Tag>> KitTagsController::createTag(QString label, TagColor color)
{
    return createTagFor(std::move(label), color, kitTagsSourceName(source_));
}

QCoro::Task<std::optional<Tag>> KitTagsController::createExampleTag(QString label, TagColor color)
{
    return createTagFor(std::move(label), color, kExampleSource);
}

// The label and source are taken by value, so the coroutine keeps its own copies across the wait
// after the caller's temporaries are gone.
QCoro::Task<std::optional<Tag>> KitTagsController::createTagFor(
    QString label, TagColor color, QString source)
{
    // The sheet may close while the tag is being stored; the tag is made all the same, so the
    // event is recorded without touching this controller after the wait.
    QPointer<TagsRepository> repository(&tags_);
    AnalyticsManager &analytics = analytics_;
    const qsizetype before = tags_.currentTags().size();
    std::optional<Tag> tag = co_await tags_.createTag(std::move(label), color);
    if (tag && repository) {
        const qsizetype after = repository->currentTags().size();
        // A tag that comes back without the list having grown is not recorded as created.
        if (after > before)
            analytics.tagCreated(source, after);
    }
    co_return tag;
}

void KitTagsController::updateTag(const Tag &tag)
{
    // Read before the update starts, so the event compares the old values with the new ones. For
    // an id the repository does not know, the update is still sent but no event is recorded.
    const std::optional<Tag> stored = tags_.tagById(tag.id);
    finishInBackground(tags_.updateTag(tag), QStringLiteral("The tag was not updated: "));
    if (stored) {
        analytics_.tagUpdated(stored->label != tag.label,
            stored->color != tag.color,
            stored->description != tag.description);
    }
}

void KitTagsController::deleteTag(const Tag &tag)
{
    // The count is read before the deletion starts, since a recount could change it; a tag on no
    // kit gives 0.
    analytics_.tagDeleted(kitCounts_.value(tag.id, 0));
    finishInBackground(tags_.deleteTag(tag.id), QStringLiteral("The tag was not deleted: "));
}

void KitTagsController::reorderTags(const QList<Tag> &tags)
{
    finishInBackground(
        tags_.reorderTags(idsOf(tags)), QStringLiteral("The tags were not reordered: "));
    analytics_.tagsReordered();
}

void KitTagsController::editModeOpened()
{
    analytics_.tagsEditModeOpened();
}

// May be called repeatedly. The subscription to the kit is cancelled before its stream is
// destroyed.
void KitTagsController::close()
{
    if (closed_)
        return;
    closed_ = true;
    tagsUpdates_.cancel();
    kitUpdates_.cancel();
    kitsUpdates_.cancel();
    kitStream_.reset();
}

void KitTagsController::onKitIds(const QStringList &ids)
{
    // Replaces the ids without merging, including any pick made here, so the source of the kit has
    // the last word.
    kitTagIds_ = ids;
    notify();
}

void KitTagsController::recount(const QList<Project> &kits)
{
    // Starts from nothing, so a tag that has left its last kit does not keep an old count.
    kitCounts_.clear();
    addKitsPerTag(kitCounts_, kits);
    notify();
}

void KitTagsController::notify()
{
    if (!closed_)
        Q_EMIT changed();
}

} // namespace mosalo
