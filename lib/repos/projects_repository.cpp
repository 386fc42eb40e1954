/*
 * Holds the kits in memory as two lists, the wishlist and the rest, and announces every change of
 * them by signal. A new list passes through replaceList, which drops it once the repository is
 * closed or when nothing differs; otherwise the list's own signal goes out first and the combined
 * one after it. The publish methods build the changed list from a copy of the current one and send
 * it down that path. The edit methods take a transform and, here, run it on memory's copy and pass
 * the result to modifyProjectData, while a derived repository may run it on a stored copy instead.
 */
#include "repos/projects_repository.h"

#include "utils/logger.h"

#include <QMetaMethod>
#include <QSet>

#include <algorithm>

namespace mosalo {

namespace {

// An optional without a value never equals a string, so a kit without an id matches nothing, not
// even an empty `id`.
bool hasId(const Project &kit, const QString &id)
{
    return kit->documentID == id;
}

qsizetype indexOfId(const QList<Project> &list, const QString &id)
{
    const auto found = std::find_if(
        list.cbegin(), list.cend(), [&id](const Project &kit) { return hasId(kit, id); });
    return found == list.cend() ? -1 : found - list.cbegin();
}

// A copy of the list in which the first entry of each id in `replacements` is replaced.
QList<Project> withReplacements(
    const QList<Project> &list, QHash<QString, const Project *> replacements)
{
    QList<Project> copy = list;
    // `replacements` is taken by value because each entry is erased once used. That leaves later
    // duplicates of an id alone and ends the loop as soon as nothing is left to replace.
    for (qsizetype i = 0; i < copy.size() && !replacements.isEmpty(); ++i) {
        const auto found = replacements.constFind(copy.at(i)->documentID.value_or(QString()));
        if (found != replacements.cend() && copy.at(i)->documentID) {
            copy[i] = **found;
            replacements.erase(found);
        }
    }
    return copy;
}

void removeEveryId(QList<Project> &list, const QString &id)
{
    list.removeIf([&id](const Project &kit) { return hasId(kit, id); });
}

// Kits without an id all yield the empty string, so projectListChanges treats them as one id.
QString idOf(const Project &kit)
{
    return kit->documentID.value_or(QString());
}

// Two kits sharing a payload are equal without a look at their contents, which keeps comparing
// long, mostly untouched lists cheap.
bool sameKit(const Project &a, const Project &b)
{
    return a.sharesPayloadWith(b) || a == b;
}

} // namespace

// Compares by id in two ways: position by position when the ids line up, otherwise through an
// index of the old list. From [A, B, C] to [C, A, D], D is inserted, B is removed, and `reordered`
// is set because A's old index 0 follows C's 2.
KeyedChanges projectListChanges(const QList<Project> &before, const QList<Project> &after)
{
    KeyedChanges changes;
    // The common case, a kit replaced in place: the same ids in the same order.
    bool sameIds = before.size() == after.size();
    // Runs only while sizes and ids agree, so `before.at(i)` stays within range.
    for (qsizetype i = 0; sameIds && i < after.size(); ++i)
        sameIds = before.at(i)->documentID == after.at(i)->documentID;
    if (sameIds) {
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (!sameKit(before.at(i), after.at(i)))
                changes.changed.append(idOf(after.at(i)));
        }
        return changes;
    }

    QHash<QString, qsizetype> indexBefore;
    indexBefore.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QString id = idOf(before.at(i));
        if (!indexBefore.contains(id))
            indexBefore.insert(id, i);
    }
    QSet<QString> idsAfter;
    idsAfter.reserve(after.size());
    qsizetype lastIndex = -1;
    for (const Project &kit : after) {
        const QString id = idOf(kit);
        // Only the first kit of an id counts, as in `indexBefore`; a repeat would otherwise be
        // compared with the same old entry and could look like a reordering.
        if (idsAfter.contains(id))
            continue;
        idsAfter.insert(id);
        const auto found = indexBefore.constFind(id);
        if (found == indexBefore.cend()) {
            changes.inserted.append(id);
            continue;
        }
        // Old indexes must rise along the new list. Gaps are fine: [A, B, C] to [A, C] gives 0
        // then 2, a removal without a reordering. Inserted kits have no old index and leave
        // `lastIndex` as it was.
        if (*found < lastIndex)
            changes.reordered = true;
        lastIndex = *found;
        if (!sameKit(before.at(*found), kit))
            changes.changed.append(id);
    }
    // QHash iterates in no defined order, so neither do the removed ids come in list order.
    for (auto it = indexBefore.cbegin(); it != indexBefore.cend(); ++it) {
        if (!idsAfter.contains(it.key()))
            changes.removed.append(it.key());
    }
    return changes;
}

SingleProjectStream::SingleProjectStream(QString id, QObject *parent)
    : QObject(parent)
    , id_(std::move(id))
{
}

// Emits on every combined publication, also when this kit did not change; std::nullopt says that
// neither list holds it.
void SingleProjectStream::deliver(const QList<Project> &combined)
{
    const qsizetype index = indexOfId(combined, id_);
    if (index < 0)
        Q_EMIT projectChanged(std::nullopt);
    else
        Q_EMIT projectChanged(combined.at(index));
}

ProjectsRepository::ProjectsRepository(QObject *parent)
    : QObject(parent)
{
}

ProjectsRepository::~ProjectsRepository() = default;

// The index by colour is rebuilt here on demand, so a run of publications costs no rebuild until
// somebody asks. An unknown colour gives an empty list.
QList<Project> ProjectsRepository::getProjectsForColor(const QString &colorId, DrillType drillType)
{
    updateColorToProjectsMappingIfNeeded();
    return colorToProjects_.at(static_cast<size_t>(drillType)).value(colorId);
}

std::optional<Project> ProjectsRepository::projectByDocumentId(const QString &id) const
{
    for (const QList<Project> *list : { &currentProjects_, &currentWishlist_ }) {
        const qsizetype index = indexOfId(*list, id);
        if (index >= 0)
            return list->at(index);
    }
    return std::nullopt;
}

// The caller owns the stream. It receives nothing at creation, only from the next combined
// publication on, so the present state has to be read with projectByDocumentId.
std::unique_ptr<SingleProjectStream> ProjectsRepository::createSingleProjectStream(
    const QString &id)
{
    auto stream = std::make_unique<SingleProjectStream>(id);
    SingleProjectStream *target = stream.get();
    // With `target` as the context object, Qt drops the connection when the stream is destroyed,
    // so the lambda cannot run on a dangling pointer.
    connect(this,
        &ProjectsRepository::combinedProjectsChanged,
        target,
        [target](const QList<Project> &combined) { target->deliver(combined); });
    connect(this, &ProjectsRepository::closed, target, &SingleProjectStream::ended);
    return stream;
}

QCoro::Task<> ProjectsRepository::removeProjectWorkInterval(QString kitId, QString recordId)
{
    // `recordId` is captured by value because an override of changeWorkLog may run the transform
    // later, inside its write transaction.
    auto saving = changeWorkLog(std::move(kitId), [recordId](const QList<WorkLogRecord> &log) {
        QList<WorkLogRecord> next = log;
        next.removeIf(
            [&recordId](const WorkLogRecord &session) { return session.recordId == recordId; });
        return next;
    });
    co_await saving;
}

namespace {

// The session with that record id given the new span and active duration, under the rules of
// modifyProjectWorkInterval; none when the session is not in `log` or nothing would change.
std::optional<WorkLogRecord> modifiedSession(const QList<WorkLogRecord> &log,
    const QString &recordId,
    const QDateTime &start,
    const QDateTime &end,
    std::optional<std::chrono::milliseconds> activeDuration)
{
    const auto found = std::find_if(log.cbegin(), log.cend(), [&recordId](const WorkLogRecord &s) {
        return s.recordId == recordId;
    });
    if (found == log.cend())
        return std::nullopt;
    const WorkLogRecord &stored = *found;
    // QDateTime compares instants, whatever the time spec.
    const bool sameSpan = stored.timeStarted == start && stored.timeEnded == end;
    const std::chrono::milliseconds span(start.msecsTo(end));
    // Without an active duration the whole span is meant: 10:00 to 11:00 is compared as 60
    // minutes, so a stored session of that span whose duration() is 45 minutes still counts as
    // changed.
    if (sameSpan && stored.duration() == activeDuration.value_or(span))
        return std::nullopt;

    // Built afresh, not copied from `stored`: a field added to WorkLogRecord keeps its default
    // here unless it is set as well.
    WorkLogRecord next;
    next.recordId = recordId;
    next.timeStarted = start;
    next.timeEnded = end;
    next.activeDuration = activeDuration;
    // A session whose pauses are dropped on an unchanged span still records its active time.
    if (!activeDuration && sameSpan && stored.activeDuration)
        next.activeDuration = span;
    return next;
}

} // namespace

QCoro::Task<> ProjectsRepository::modifyProjectWorkInterval(QString kitId,
    QString recordId,
    QDateTime start,
    QDateTime end,
    std::optional<std::chrono::milliseconds> activeDuration)
{
    const std::optional<Project> kit = projectByDocumentId(kitId);
    // Checked against memory first, so an edit that changes nothing starts no write.
    if (!kit || !modifiedSession((*kit)->workLogRecords, recordId, start, end, activeDuration))
        co_return;
    auto saving = changeWorkLog(
        std::move(kitId), [recordId, start, end, activeDuration](const QList<WorkLogRecord> &log) {
            // Worked out again from the log passed in, which need not be the one memory showed
            // above. If the session is missing there or already as wanted, the log goes back
            // unchanged.
            const std::optional<WorkLogRecord> next
                = modifiedSession(log, recordId, start, end, activeDuration);
            QList<WorkLogRecord> changed = log;
            if (next) {
                for (WorkLogRecord &session : changed) {
                    if (session.recordId == recordId)
                        session = *next;
                }
            }
            return changed;
        });
    co_await saving;
}

// The plain version: reads the log from memory and writes the whole kit. An override may read the
// stored log instead, so a transform should rely only on its argument. For an unknown kit the
// transform is not called.
QCoro::Task<> ProjectsRepository::changeWorkLog(QString kitId, WorkLogTransform transform)
{
    std::optional<Project> kit = projectByDocumentId(kitId);
    if (!kit)
        co_return;
    kit->edit().workLogRecords = transform((*kit)->workLogRecords);
    auto saving = modifyProjectData(*kit);
    co_await saving;
}

// Replaces the whole photo list whatever it held before. The result of changeProgressImages is not
// passed on, so the caller does not learn whether the kit was found.
QCoro::Task<> ProjectsRepository::updateProjectProgressImages(
    QString kitId, QList<ProgressImageRecord> photos)
{
    auto saving = changeProgressImages(std::move(kitId),
        [photos = std::move(photos)](const QList<ProgressImageRecord> &) { return photos; });
    co_await saving;
}

QCoro::Task<bool> ProjectsRepository::changeProgressImages(QString kitId, PhotosTransform transform)
{
    auto changing = changeProject(std::move(kitId),
        [transform = std::move(transform)](const Project &kit) -> std::optional<Project> {
            // No list from the transform means "leave the kit as it is" and is handed on as such
            // to changeProject, unlike an empty list, which removes the photos.
            std::optional<QList<ProgressImageRecord>> photos = transform(kit->progressImages);
            if (!photos)
                return std::nullopt;
            Project next = kit;
            next.edit().progressImages = std::move(*photos);
            return next;
        });
    co_return co_await changing;
}

// False means only that the kit is not in memory. A transform that declines to change anything
// still gives true, without a write.
QCoro::Task<bool> ProjectsRepository::changeProject(QString kitId, ProjectTransform transform)
{
    const std::optional<Project> kit = projectByDocumentId(kitId);
    if (!kit) {
        logger().w(QStringLiteral("The kit is gone; its change was not written: ") + kitId);
        co_return false;
    }
    std::optional<Project> next = transform(*kit);
    if (!next)
        co_return true;
    // Set after the transform, so that one which altered or cleared the id cannot direct the write
    // to another kit.
    next->edit().documentID = kitId;
    auto saving = modifyProjectData(std::move(*next));
    co_await saving;
    co_return true;
}

void ProjectsRepository::close()
{
    if (closed_)
        return;
    // Set before stopWatching and the signal, so a list arriving during either is dropped by
    // replaceList and a nested close() returns at once.
    closed_ = true;
    stopWatching();
    Q_EMIT closed();
}

std::optional<KeyedChanges> ProjectsRepository::replaceList(
    QList<Project> &current, QList<Project> next, bool &published)
{
    if (closed_)
        return std::nullopt;
    // The first list is not compared with the initial empty one but reported as everything.
    KeyedChanges changes
        = published ? projectListChanges(current, next) : KeyedChanges::everything();
    if (changes.isEmpty())
        return std::nullopt;
    published = true;
    // The index and the list are both updated before the caller emits, so a slot that queries the
    // repository already sees the new state.
    colorIndexUpToDate_ = false;
    current = std::move(next);
    return changes;
}

void ProjectsRepository::onNewProjectItems(QList<Project> kits)
{
    const auto changes = replaceList(currentProjects_, std::move(kits), projectsPublished_);
    if (!changes)
        return;
    Q_EMIT projectsChanged(currentProjects_, *changes);
    publishCombined(currentProjects_, currentWishlist_);
}

void ProjectsRepository::onNewWishlistItems(QList<Project> wishlist)
{
    const auto changes = replaceList(currentWishlist_, std::move(wishlist), wishlistPublished_);
    if (!changes)
        return;
    Q_EMIT wishlistChanged(currentWishlist_, *changes);
    publishCombined(currentWishlist_, currentProjects_);
}

// `first` is the list just published. While a kit moves it stands in both lists, and
// SingleProjectStream takes the first match, so this order gives it the new copy.
void ProjectsRepository::publishCombined(const QList<Project> &first, const QList<Project> &second)
{
    // Joining the lists costs a pass over every kit; skip it while nobody follows them.
    static const QMetaMethod signal
        = QMetaMethod::fromSignal(&ProjectsRepository::combinedProjectsChanged);
    if (!isSignalConnected(signal))
        return;
    QList<Project> combined;
    combined.reserve(first.size() + second.size());
    combined.append(first);
    combined.append(second);
    Q_EMIT combinedProjectsChanged(combined);
}

QList<Project> &ProjectsRepository::replaceProjectInList(const Project &kit, QList<Project> &list)
{
    const qsizetype index = indexOfId(list, kit->documentID.value_or(QString()));
    // The id test matters because a kit without one is looked up as the empty string, which could
    // match a kit whose id is empty.
    if (index >= 0 && kit->documentID)
        list[index] = kit;
    return list;
}

// Looks only in the list that isWishList names, so it never moves a kit; publishModified does
// that. If the kit is not there, the copy equals the current list and replaceList normally drops
// it.
void ProjectsRepository::emitReplacedProject(const Project &kit)
{
    QList<Project> copy = kit->isWishList ? currentWishlist_ : currentProjects_;
    replaceProjectInList(kit, copy);
    if (kit->isWishList)
        onNewWishlistItems(std::move(copy));
    else
        onNewProjectItems(std::move(copy));
}

void ProjectsRepository::emitReplacedProjects(const QList<Project> &kits)
{
    // One pass over each list instead of a search per kit: a tag change may touch hundreds.
    // A later kit with the same id wins, as replacing one after the other would give.
    QHash<QString, const Project *> forKits;
    // Both hashes hold pointers into `kits`, valid because they are used up before this function
    // returns.
    QHash<QString, const Project *> forWishlist;
    for (const Project &kit : kits) {
        if (kit->documentID)
            (kit->isWishList ? forWishlist : forKits).insert(*kit->documentID, &kit);
    }
    const bool kitsTouched = std::any_of(
        kits.cbegin(), kits.cend(), [](const Project &kit) { return !kit->isWishList; });
    const bool wishlistTouched = std::any_of(
        kits.cbegin(), kits.cend(), [](const Project &kit) { return kit->isWishList; });
    if (kitsTouched)
        onNewProjectItems(withReplacements(currentProjects_, forKits));
    if (wishlistTouched)
        onNewWishlistItems(withReplacements(currentWishlist_, forWishlist));
}

void ProjectsRepository::updateColorToProjectsMappingIfNeeded()
{
    if (colorIndexUpToDate_)
        return;
    for (auto &map : colorToProjects_)
        map.clear();
    // Within a colour, wishlist kits come after the others.
    for (const QList<Project> *list : { &currentProjects_, &currentWishlist_ }) {
        for (const Project &kit : *list) {
            // The kit's own drill type decides, not the one a bags record names.
            auto &map = colorToProjects_.at(static_cast<size_t>(kit->drillType));
            for (const BagsRequiredRecord &bags : kit->bagsRequired)
                map[bags.colorId].append(kit);
        }
    }
    colorIndexUpToDate_ = true;
}

void ProjectsRepository::publishInserted(const Project &stored)
{
    QList<Project> copy = stored->isWishList ? currentWishlist_ : currentProjects_;
    copy.append(stored);
    if (stored->isWishList)
        onNewWishlistItems(std::move(copy));
    else
        onNewProjectItems(std::move(copy));
}

// Memory's lists tell where the kit is, isWishList where it belongs. With kits [A] and wishlist
// [K, L], a K no longer marked as wishlist publishes kits [A, K], then wishlist [L]. Removing it
// first would leave K out of the combined list for a moment, and its stream would report it gone.
// Returns false, publishing nothing, when neither list holds the id.
bool ProjectsRepository::publishModified(const Project &kit)
{
    const QString id = kit->documentID.value_or(QString());
    const bool inWishlist = kit->documentID && indexOfId(currentWishlist_, id) >= 0;
    const bool inKits = kit->documentID && indexOfId(currentProjects_, id) >= 0;
    if (!inWishlist && !inKits)
        return false;
    // A kit that moves goes to the end of its new list until the store delivers the lists
    // again. The list it moves to is published first.
    QList<Project> kits = currentProjects_;
    QList<Project> wishlist = currentWishlist_;
    if (inWishlist && kit->isWishList) {
        onNewWishlistItems(std::move(replaceProjectInList(kit, wishlist)));
    } else if (inWishlist) {
        kits.append(kit);
        onNewProjectItems(std::move(kits));
        removeEveryId(wishlist, id);
        onNewWishlistItems(std::move(wishlist));
    } else if (kit->isWishList) {
        wishlist.append(kit);
        onNewWishlistItems(std::move(wishlist));
        removeEveryId(kits, id);
        onNewProjectItems(std::move(kits));
    } else {
        onNewProjectItems(std::move(replaceProjectInList(kit, kits)));
    }
    return true;
}

// An id found in neither list publishes nothing.
void ProjectsRepository::publishDeleted(const QString &id)
{
    if (indexOfId(currentProjects_, id) >= 0) {
        QList<Project> copy = currentProjects_;
        removeEveryId(copy, id);
        onNewProjectItems(std::move(copy));
    } else if (indexOfId(currentWishlist_, id) >= 0) {
        QList<Project> copy = currentWishlist_;
        removeEveryId(copy, id);
        onNewWishlistItems(std::move(copy));
    }
}

// A session with the same record id is replaced, so adding one twice gives the same log. The
// result is sorted by start, and as the sort is stable the new session follows older ones with an
// equal start.
QList<WorkLogRecord> ProjectsRepository::withSession(
    const QList<WorkLogRecord> &log, const WorkLogRecord &session)
{
    QList<WorkLogRecord> next = log;
    next.removeIf(
        [&session](const WorkLogRecord &each) { return each.recordId == session.recordId; });
    next.append(session);
    std::stable_sort(next.begin(), next.end(), [](const WorkLogRecord &a, const WorkLogRecord &b) {
        return a.timeStarted < b.timeStarted;
    });
    return next;
}

std::optional<QList<WorkLogRecord>> ProjectsRepository::publishAddedWorkInterval(
    const QString &kitId, const WorkLogRecord &session)
{
    // Capturing `session` by reference is enough here, as publishChangedWorkLog runs the transform
    // before it returns.
    return publishChangedWorkLog(
        kitId, [&session](const QList<WorkLogRecord> &log) { return withSession(log, session); });
}

// Returns the changed log even if replaceList dropped the publication; no value means the kit is
// not in memory.
std::optional<QList<WorkLogRecord>> ProjectsRepository::publishChangedWorkLog(
    const QString &kitId, const WorkLogTransform &transform)
{
    std::optional<Project> kit = projectByDocumentId(kitId);
    if (!kit)
        return std::nullopt;
    QList<WorkLogRecord> log = transform((*kit)->workLogRecords);
    kit->edit().workLogRecords = log;
    emitReplacedProject(*kit);
    return log;
}

} // namespace mosalo
