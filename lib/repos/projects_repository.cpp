#include "repos/projects_repository.h"

#include <QMetaMethod>

#include <algorithm>

namespace mosalo {

namespace {

bool hasId(const Project &kit, const QString &id)
{
    return kit.documentID == id;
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
    for (qsizetype i = 0; i < copy.size() && !replacements.isEmpty(); ++i) {
        const auto found = replacements.constFind(copy.at(i).documentID.value_or(QString()));
        if (found != replacements.cend() && copy.at(i).documentID) {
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

} // namespace

SingleProjectStream::SingleProjectStream(QString id, QObject *parent)
    : QObject(parent)
    , id_(std::move(id))
{
}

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

std::unique_ptr<SingleProjectStream> ProjectsRepository::createSingleProjectStream(
    const QString &id)
{
    auto stream = std::make_unique<SingleProjectStream>(id);
    SingleProjectStream *target = stream.get();
    connect(this,
        &ProjectsRepository::combinedProjectsChanged,
        target,
        [target](const QList<Project> &combined) { target->deliver(combined); });
    connect(this, &ProjectsRepository::closed, target, &SingleProjectStream::ended);
    return stream;
}

QCoro::Task<> ProjectsRepository::removeProjectWorkInterval(QString kitId, QString recordId)
{
    std::optional<Project> kit = projectByDocumentId(kitId);
    if (!kit)
        co_return;
    kit->workLogRecords.removeIf(
        [&recordId](const WorkLogRecord &session) { return session.recordId == recordId; });
    auto saving = modifyProjectData(*kit);
    co_await saving;
}

QCoro::Task<> ProjectsRepository::modifyProjectWorkInterval(QString kitId,
    QString recordId,
    QDateTime start,
    QDateTime end,
    std::optional<std::chrono::milliseconds> activeDuration)
{
    std::optional<Project> kit = projectByDocumentId(kitId);
    if (!kit)
        co_return;
    const auto found = std::find_if(kit->workLogRecords.cbegin(),
        kit->workLogRecords.cend(),
        [&recordId](const WorkLogRecord &session) { return session.recordId == recordId; });
    if (found == kit->workLogRecords.cend())
        co_return;
    const WorkLogRecord stored = *found;

    // QDateTime compares instants, whatever the time spec.
    const bool sameSpan = stored.timeStarted == start && stored.timeEnded == end;
    const std::chrono::milliseconds span(start.msecsTo(end));
    if (sameSpan && stored.duration() == activeDuration.value_or(span))
        co_return;

    WorkLogRecord next;
    next.recordId = recordId;
    next.timeStarted = start;
    next.timeEnded = end;
    next.activeDuration = activeDuration;
    // A session whose pauses are dropped on an unchanged span still records its active time.
    if (!activeDuration && sameSpan && stored.activeDuration)
        next.activeDuration = span;
    for (WorkLogRecord &session : kit->workLogRecords) {
        if (session.recordId == recordId)
            session = next;
    }
    auto saving = modifyProjectData(*kit);
    co_await saving;
}

QCoro::Task<> ProjectsRepository::updateProjectProgressImages(
    QString kitId, QList<ProgressImageRecord> photos)
{
    std::optional<Project> kit = projectByDocumentId(kitId);
    if (!kit)
        co_return;
    kit->progressImages = std::move(photos);
    auto saving = modifyProjectData(*kit);
    co_await saving;
}

void ProjectsRepository::close()
{
    if (closed_)
        return;
    closed_ = true;
    stopWatching();
    Q_EMIT closed();
}

void ProjectsRepository::onNewProjectItems(QList<Project> kits)
{
    if (closed_)
        return;
    colorIndexUpToDate_ = false;
    currentProjects_ = std::move(kits);
    Q_EMIT projectsChanged(currentProjects_);
    publishCombined(currentProjects_, currentWishlist_);
}

void ProjectsRepository::onNewWishlistItems(QList<Project> wishlist)
{
    if (closed_)
        return;
    colorIndexUpToDate_ = false;
    currentWishlist_ = std::move(wishlist);
    Q_EMIT wishlistChanged(currentWishlist_);
    publishCombined(currentWishlist_, currentProjects_);
}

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
    const qsizetype index = indexOfId(list, kit.documentID.value_or(QString()));
    if (index >= 0 && kit.documentID)
        list[index] = kit;
    return list;
}

void ProjectsRepository::emitReplacedProject(const Project &kit)
{
    QList<Project> copy = kit.isWishList ? currentWishlist_ : currentProjects_;
    replaceProjectInList(kit, copy);
    if (kit.isWishList)
        onNewWishlistItems(std::move(copy));
    else
        onNewProjectItems(std::move(copy));
}

void ProjectsRepository::emitReplacedProjects(const QList<Project> &kits)
{
    // One pass over each list instead of a search per kit: a tag change may touch hundreds.
    // A later kit with the same id wins, as replacing one after the other would give.
    QHash<QString, const Project *> forKits;
    QHash<QString, const Project *> forWishlist;
    for (const Project &kit : kits) {
        if (kit.documentID)
            (kit.isWishList ? forWishlist : forKits).insert(*kit.documentID, &kit);
    }
    const bool kitsTouched = std::any_of(
        kits.cbegin(), kits.cend(), [](const Project &kit) { return !kit.isWishList; });
    const bool wishlistTouched = std::any_of(
        kits.cbegin(), kits.cend(), [](const Project &kit) { return kit.isWishList; });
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
    for (const QList<Project> *list : { &currentProjects_, &currentWishlist_ }) {
        for (const Project &kit : *list) {
            // The kit's own drill type decides, not the one a bags record names.
            auto &map = colorToProjects_.at(static_cast<size_t>(kit.drillType));
            for (const BagsRequiredRecord &bags : kit.bagsRequired)
                map[bags.colorId].append(kit);
        }
    }
    colorIndexUpToDate_ = true;
}

void ProjectsRepository::publishInserted(const Project &stored)
{
    QList<Project> copy = stored.isWishList ? currentWishlist_ : currentProjects_;
    copy.append(stored);
    if (stored.isWishList)
        onNewWishlistItems(std::move(copy));
    else
        onNewProjectItems(std::move(copy));
}

bool ProjectsRepository::publishModified(const Project &kit)
{
    const QString id = kit.documentID.value_or(QString());
    const bool inWishlist = kit.documentID && indexOfId(currentWishlist_, id) >= 0;
    const bool inKits = kit.documentID && indexOfId(currentProjects_, id) >= 0;
    if (!inWishlist && !inKits)
        return false;
    // The lists change in place: a kit that moves goes to the end of its new list until the
    // store delivers the lists again. The list it moves to is published first.
    if (inWishlist) {
        if (kit.isWishList) {
            replaceProjectInList(kit, currentWishlist_);
            onNewWishlistItems(currentWishlist_);
        } else {
            currentProjects_.append(kit);
            onNewProjectItems(currentProjects_);
            removeEveryId(currentWishlist_, id);
            onNewWishlistItems(currentWishlist_);
        }
    } else if (kit.isWishList) {
        currentWishlist_.append(kit);
        onNewWishlistItems(currentWishlist_);
        removeEveryId(currentProjects_, id);
        onNewProjectItems(currentProjects_);
    } else {
        replaceProjectInList(kit, currentProjects_);
        onNewProjectItems(currentProjects_);
    }
    return true;
}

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

std::optional<QList<WorkLogRecord>> ProjectsRepository::publishAddedWorkInterval(
    const QString &kitId, const WorkLogRecord &session)
{
    std::optional<Project> kit = projectByDocumentId(kitId);
    if (!kit)
        return std::nullopt;
    QList<WorkLogRecord> log = kit->workLogRecords;
    log.removeIf(
        [&session](const WorkLogRecord &each) { return each.recordId == session.recordId; });
    log.append(session);
    std::stable_sort(log.begin(), log.end(), [](const WorkLogRecord &a, const WorkLogRecord &b) {
        return a.timeStarted < b.timeStarted;
    });
    kit->workLogRecords = log;
    emitReplacedProject(*kit);
    return log;
}

} // namespace mosalo
