/*
 * Keeps the kit lists in step with a document store. Two live queries, split on the isWishList
 * field, feed applySnapshot, which merges what they bring into the list in memory and publishes it
 * through the base class. A change of a kit is published from memory first and written to its
 * document afterwards, so the lists show it before the store answers. Inserts, edits, deletions
 * and work log entries await their write, while colour issues and leftovers leave theirs to a
 * background task. The awaiting methods copy the store pointer into a local first and touch no
 * member after the wait.
 */
#include "repos/firestore_projects_repository.h"

#include "platform/docstore/document_store.h"
#include "repos/background_write.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace mosalo {

namespace {

const QString kTagsNeedSyncMessage = QStringLiteral("Tags need the PowerSync data path");

// A kit's document: its JSON form without the tags, which this store never keeps.
Json withoutTags(Json kit)
{
    // The parameter is a copy, so the caller's JSON keeps its tags; erasing an absent key does
    // nothing.
    kit.erase("tags");
    return kit;
}

Json listJson(const auto &records)
{
    // Starts as an explicit array, so that an empty list is written as [] and not as null.
    Json list = Json::array();
    for (const auto &record : records)
        list.push_back(record.toJson());
    return list;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The kit of a document, or none (logged) when the document does not read as one.
std::optional<Project> readDocument(const DocumentSnapshot &document)
{
    const Json data = document.data.value_or(Json());
    try {
        return Project::fromJsonAndDocumentID(data, document.id);
    } catch (const std::exception &error) {
        // No stack trace is kept for a C++ exception; the error names the field at fault.
        logger().e(QStringLiteral("Error parsing the project %1. Error: %2, StackTrace: ")
                       .arg(QString::fromStdString(jsonExcerpt(data)), errorText(error)));
        return std::nullopt;
    }
}

qsizetype firestoreIndexOfId(const QList<Project> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        // documentID is optional, and an empty optional equals no id, so a kit without one is
        // passed over.
        if (list.at(i)->documentID == id)
            return i;
    }
    return -1;
}

// Keeps the store alive until the update has ended, however long its owner lives.
QCoro::Task<> updateHoldingStore(std::shared_ptr<DocumentStore> store, QString path, Json fields)
{
    // The path and the fields are by-value parameters too, so they live in the coroutine's frame
    // until the update ends.
    auto writing = store->update(path, fields);
    co_await writing;
}

} // namespace

FirestoreProjectsRepository::FirestoreProjectsRepository(
    QString userId, std::shared_ptr<DocumentStore> store, QObject *parent)
    : ProjectsRepository(parent)
    , collectionPath_(QStringLiteral("accounts/%1/projects").arg(userId))
    , store_(std::move(store))
{
    // watchList reads collectionPath_ and store_, so the queries can start only after both are
    // set. For the user id "u1" both follow "accounts/u1/projects".
    kitsSubscription_ = watchList(false);
    wishlistSubscription_ = watchList(true);
}

FirestoreProjectsRepository::~FirestoreProjectsRepository() = default;

std::unique_ptr<QuerySubscription> FirestoreProjectsRepository::watchList(bool wishlist)
{
    auto subscription = store_->watchCollection(
        collectionPath_, FieldEquals { QStringLiteral("isWishList"), Json(wishlist) });
    // With this as the context object the connection ends with the repository, so the lambda
    // cannot run on a destroyed one.
    connect(subscription.get(),
        &QuerySubscription::snapshot,
        this,
        [this, wishlist](const QuerySnapshot &snapshot) { applySnapshot(snapshot, wishlist); });
    // The query ends with its failure; its list keeps what it last published.
    connect(subscription.get(), &QuerySubscription::failed, this, [wishlist](const QString &error) {
        logger().e((wishlist ? QStringLiteral("Following the wishlist failed: ")
                             : QStringLiteral("Following the kits failed: "))
            + error);
    });
    return subscription;
}

void FirestoreProjectsRepository::stopWatching()
{
    for (auto *subscription : { &kitsSubscription_, &wishlistSubscription_ }) {
        // A null pointer is skipped and both are null afterwards, so a second call does nothing.
        if (*subscription)
            (*subscription)->cancel();
        subscription->reset();
    }
}

void FirestoreProjectsRepository::applySnapshot(const QuerySnapshot &snapshot, bool wishlist)
{
    QList<Project> list = wishlist ? currentWishlist() : currentProjects();
    // An empty list is filled from the snapshot's full set of documents, not from its changes.
    if (list.isEmpty()) {
        for (const DocumentSnapshot &document : snapshot.documents) {
            if (std::optional<Project> kit = readDocument(document))
                list.append(std::move(*kit));
        }
    } else {
        // Once the list holds kits, only the changes are applied, so that kits published from
        // memory stay until the store says otherwise.
        for (const DocumentChange &change : snapshot.changes) {
            const QString &id = change.document.id;
            // Handled before the document is read: a removal needs only the id, so it works even
            // when the data does not parse.
            if (change.type == DocumentChangeType::removed) {
                list.removeIf([&id](const Project &kit) { return kit->documentID == id; });
                continue;
            }
            const std::optional<Project> kit = readDocument(change.document);
            // A change that does not read leaves the kit in the list as it was.
            if (!kit)
                continue;
            // An added document is appended only when its id is not listed yet. insertProject
            // publishes a kit "k1" before writing it, so when the store then reports "k1" as
            // added, the index found is 0 or more and the kit is not listed twice.
            if (change.type == DocumentChangeType::modified)
                replaceProjectInList(*kit, list);
            else if (firestoreIndexOfId(list, id) < 0)
                list.append(*kit);
        }
    }
    if (wishlist)
        onNewWishlistItems(std::move(list));
    else
        onNewProjectItems(std::move(list));
}

QString FirestoreProjectsRepository::documentPath(const QString &id) const
{
    return collectionPath_ + QLatin1Char('/') + id;
}

void FirestoreProjectsRepository::updateDetached(
    const QString &kitId, Json fields, const QString &failureText)
{
    finishInBackground(
        updateHoldingStore(store_, documentPath(kitId), std::move(fields)), failureText);
}

QCoro::Task<InsertProjectResult> FirestoreProjectsRepository::insertProject(Project kit)
{
    Project stored = std::move(kit);
    // The id must be set before publishing: the document path is built from it, and applySnapshot
    // recognises the kit by it.
    stored.edit().documentID = store_->newDocumentId();
    // Stays in the list even when the store refuses the document.
    publishInserted(stored);
    const auto store = store_;
    const QString path = documentPath(*stored->documentID);
    const Json data = withoutTags(stored.toJson());
    // Filled by the handler and turned into a result below, so the caller gets a store failure as
    // a value. Exceptions of other types still leave through the task.
    std::exception_ptr failure;
    bool denied = false;
    try {
        auto writing = store->set(path, data);
        co_await writing;
    } catch (const DocumentStoreException &error) {
        failure = std::current_exception();
        // The refusal is recognised by this text in the error's message alone; it becomes a result
        // of its own and is not logged here.
        denied = errorText(error).contains(QLatin1String("permission-denied"));
        if (!denied)
            logger().t(QStringLiteral("Error saving the project: ") + errorText(error));
    }
    if (!failure)
        co_return InsertProjectResult(stored);
    if (denied)
        co_return InsertProjectResult(FirestoreError(FirestoreInsufficientPermissions {}));
    co_return InsertProjectResult(FirestoreError(FirestoreUnexpected(failure)));
}

QCoro::Task<> FirestoreProjectsRepository::modifyProjectData(Project kit)
{
    // A false answer ends the call before the id is dereferenced and before the store is touched.
    if (!publishModified(kit))
        co_return;
    const auto store = store_;
    const QString path = documentPath(*kit->documentID);
    const Json fields = withoutTags(kit.toJson());
    auto writing = store->update(path, fields);
    co_await writing;
}

QCoro::Task<> FirestoreProjectsRepository::deleteProject(QString id)
{
    publishDeleted(id);
    const auto store = store_;
    const QString path = documentPath(id);
    auto writing = store->remove(path);
    co_await writing;
}

QCoro::Task<> FirestoreProjectsRepository::addProjectWorkInterval(
    QString kitId, WorkLogRecord session)
{
    // The field holds the log as one array, so the list given back here is written whole, not the
    // new session alone.
    const std::optional<QList<WorkLogRecord>> log = publishAddedWorkInterval(kitId, session);
    if (!log)
        co_return;
    const auto store = store_;
    const QString path = documentPath(kitId);
    Json fields = Json::object();
    fields["workLogRecords"] = listJson(*log);
    auto writing = store->update(path, fields);
    co_await writing;
}

QCoro::Task<> FirestoreProjectsRepository::changeProjectColourIssues(
    QString kitId, ColourIssuesTransform transform)
{
    std::optional<Project> kit = projectByDocumentId(kitId);
    if (!kit)
        co_return;
    QList<ColourIssue> next = transform((*kit)->colourIssues);
    // An unchanged list is neither published nor written.
    if (next == (*kit)->colourIssues)
        co_return;
    kit->edit().colourIssues = std::move(next);
    emitReplacedProject(*kit);
    Json fields = Json::object();
    fields["colourIssues"] = listJson((*kit)->colourIssues);
    updateDetached(kitId,
        std::move(fields),
        QStringLiteral("Error saving the colour flags of %1: ").arg(kitId));
}

QCoro::Task<> FirestoreProjectsRepository::changeProjectLeftovers(
    QString kitId, LeftoversTransform transform)
{
    std::optional<Project> kit = projectByDocumentId(kitId);
    if (!kit)
        co_return;
    std::optional<ProjectLeftovers> next = transform((*kit)->leftovers);
    if (next == (*kit)->leftovers)
        co_return;
    kit->edit().leftovers = std::move(next);
    emitReplacedProject(*kit);
    Json fields = Json::object();
    // Cleared leftovers are written as an explicit null; with the key left out, the update would
    // say nothing about them.
    fields["leftovers"] = (*kit)->leftovers ? (*kit)->leftovers->toJson() : Json(nullptr);
    updateDetached(kitId,
        std::move(fields),
        QStringLiteral("Error saving the leftovers record of %1: ").arg(kitId));
}

QCoro::Task<ProjectsRepository::PreviousTags> FirestoreProjectsRepository::changeProjectTags(
    QStringList, TagsTransform)
{
    throw UnsupportedOperationError(kTagsNeedSyncMessage.toStdString());
    // Not reached, but it makes the function a coroutine: the exception above is kept in the task
    // and comes out when the caller awaits it, not at the call itself.
    co_return PreviousTags {};
}

} // namespace mosalo
