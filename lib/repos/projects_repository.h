#pragma once

#include "models/firestore_error.h"
#include "models/project.h"
#include "utils/keyed_changes.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace mosalo {

// The outcome of an insert: the kit as stored (with its new id), or why the store refused it.
using InsertProjectResult = std::variant<Project, FirestoreError>;

// A backend cannot do what was asked (the document store keeps no tags).
class UnsupportedOperationError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Follows one kit through the repository's publications: every publication of either list
// gives the kit with that id, or none while neither list holds it. Nothing is replayed; the
// first value comes with the next publication. Owned by whoever asked for it.
class SingleProjectStream final : public QObject {
    Q_OBJECT
public:
    explicit SingleProjectStream(QString id, QObject *parent = nullptr);
    [[nodiscard]] const QString &id() const { return id_; }

Q_SIGNALS:
    void projectChanged(const std::optional<mosalo::Project> &kit);
    // The repository was closed: nothing more comes.
    void ended();

private:
    friend class ProjectsRepository;
    void deliver(const QList<Project> &combined);

    QString id_;
};

// The one way screens read and change the account's kits and wishlist items. Keeps both lists
// in memory, publishes each new version of either, answers lookups by id and by colour from
// memory, and declares the writes that each backend implements. The lists handed to listeners
// are the repository's own; listeners read them and never change them.
//
// A new listener of the list signals reads currentProjects()/currentWishlist() first: nothing
// is replayed. After close() nothing is published any more.
// What changed from one list of kits to the next, by id: kits inserted, changed (by value) and
// removed, and whether the kits both hold stand in another order. A kit whose payload is shared
// with its old version costs no comparison.
[[nodiscard]] KeyedChanges projectListChanges(
    const QList<Project> &before, const QList<Project> &after);

class ProjectsRepository : public QObject {
    Q_OBJECT
public:
    // Called with the kit's stored colour issues; gives the new list.
    using ColourIssuesTransform = std::function<QList<ColourIssue>(const QList<ColourIssue> &)>;
    // Called with the kit's stored leftovers (none when it has none); none clears them.
    using LeftoversTransform
        = std::function<std::optional<ProjectLeftovers>(const std::optional<ProjectLeftovers> &)>;
    // Called with a kit id and the kit's stored tag ids; gives the new tag ids.
    using TagsTransform = std::function<QStringList(const QString &kitId, const QStringList &tags)>;
    // Kit id → the tag ids the kit had before a change, for the kits whose tags changed.
    using PreviousTags = QMap<QString, QStringList>;

    explicit ProjectsRepository(QObject *parent = nullptr);
    ~ProjectsRepository() override;

    // The kits (not wishlist items) and the wishlist, as last published.
    [[nodiscard]] const QList<Project> &currentProjects() const { return currentProjects_; }
    [[nodiscard]] const QList<Project> &currentWishlist() const { return currentWishlist_; }
    // Whether both lists were published, so that a kit missing from them is really gone.
    [[nodiscard]] bool hasPublishedBothLists() const
    {
        return projectsPublished_ && wishlistPublished_;
    }

    // ---- Writes of each backend ----
    // The kit gets a new id chosen by the backend and is published at the end of its list
    // before the write starts.
    virtual QCoro::Task<InsertProjectResult> insertProject(Project kit) = 0;
    // Replaces the kit with the same id, moving it between the lists when isWishList changed.
    // A kit that neither list holds is neither published nor written.
    virtual QCoro::Task<> modifyProjectData(Project kit) = 0;
    virtual QCoro::Task<> deleteProject(QString id) = 0;
    // Adds a work session, replacing one with the same record id; the log stays sorted by start.
    virtual QCoro::Task<> addProjectWorkInterval(QString kitId, WorkLogRecord session) = 0;
    // A change of one kit's work log, from the log as it is to the log to keep.
    using WorkLogTransform = std::function<QList<WorkLogRecord>(const QList<WorkLogRecord> &)>;

    // The transforms may run on the store's own thread inside its write transaction: they must
    // only compute, never call the repository, the store or any QObject.
    virtual QCoro::Task<> changeProjectColourIssues(QString kitId, ColourIssuesTransform transform)
        = 0;
    virtual QCoro::Task<> changeProjectLeftovers(QString kitId, LeftoversTransform transform) = 0;
    // Gives the previous tags of the kits whose tags changed, for an undo.
    virtual QCoro::Task<PreviousTags> changeProjectTags(QStringList kitIds, TagsTransform transform)
        = 0;

    // A change of one kit, from the kit as it is to the kit to keep; none keeps it as it is.
    // Like the transforms above, it must only compute.
    using ProjectTransform = std::function<std::optional<Project>(const Project &)>;
    // Changes one kit by `transform`: memory's copy is changed and published at once; a backend
    // with a store of its own then applies the transform to the kit the store holds inside its
    // write transaction and writes only the fields it changed there, so that fields changed
    // meanwhile elsewhere stay. False, with a log line and nothing written, when the kit is no
    // longer there.
    virtual QCoro::Task<bool> changeProject(QString kitId, ProjectTransform transform);

    // ---- Built on the above ----
    // The kits and wishlist items of that drill type (their own, not the bags record's) whose
    // bags required name the colour, once per naming record; kits first. A copy.
    [[nodiscard]] QList<Project> getProjectsForColor(const QString &colorId, DrillType drillType);
    // From the kits first, then from the wishlist.
    [[nodiscard]] std::optional<Project> projectByDocumentId(const QString &id) const;
    [[nodiscard]] std::unique_ptr<SingleProjectStream> createSingleProjectStream(const QString &id);
    // Saves the kit without the sessions of that record id (also when none had it).
    QCoro::Task<> removeProjectWorkInterval(QString kitId, QString recordId);
    // Without an active duration the session's span counts, except that a session whose span
    // stays the same keeps the span as its active duration.
    QCoro::Task<> modifyProjectWorkInterval(QString kitId,
        QString recordId,
        QDateTime start,
        QDateTime end,
        std::optional<std::chrono::milliseconds> activeDuration);
    // Sets the kit's progress photos to `photos` (that one field only).
    QCoro::Task<> updateProjectProgressImages(QString kitId, QList<ProgressImageRecord> photos);
    // A change of a kit's progress photos; none keeps them as they are.
    using PhotosTransform = std::function<std::optional<QList<ProgressImageRecord>>(
        const QList<ProgressImageRecord> &)>;
    // Changes the photos of the kit as it is stored (changeProject).
    QCoro::Task<bool> changeProgressImages(QString kitId, PhotosTransform transform);

    // Stops the backend's store watches and ends the streams. Safe to call again: both the kit
    // library's state holder and the account's owner close the repository.
    void close();
    [[nodiscard]] bool isClosed() const { return closed_; }

Q_SIGNALS:
    // A list is published only when a kit in it was inserted, changed, removed or moved, with
    // the ids of those kits; the first publication of each list names it `whole`.
    void projectsChanged(const QList<mosalo::Project> &kits, const mosalo::KeyedChanges &changes);
    void wishlistChanged(
        const QList<mosalo::Project> &wishlist, const mosalo::KeyedChanges &changes);
    // One per publication of either list: the published list followed by the other one.
    void combinedProjectsChanged(const QList<mosalo::Project> &combined);
    // Emitted once, by the first close().
    void closed();

protected:
    // The backend's store watches stop here; called once, by the first close().
    virtual void stopWatching() = 0;

    // Publish the list when it differs from the one last published (always the first time).
    void onNewProjectItems(QList<Project> kits);
    void onNewWishlistItems(QList<Project> wishlist);
    // Replaces the first entry with the kit's id; the list stays unchanged when none has it.
    static QList<Project> &replaceProjectInList(const Project &kit, QList<Project> &list);
    // Publishes a copy of the kit's list (by its isWishList) with the kit replaced in it.
    void emitReplacedProject(const Project &kit);
    // The same for several kits: the kits list first, then the wishlist, each only if touched.
    void emitReplacedProjects(const QList<Project> &kits);
    void updateColorToProjectsMappingIfNeeded();

    // The in-memory steps that both backends take before their writes.

    // Appends the stored kit to a copy of its list and publishes the copy.
    void publishInserted(const Project &stored);
    // Replaces or moves the kit in memory, publishing the target list first; false (and
    // nothing published) when neither list holds it.
    bool publishModified(const Project &kit);
    // Publishes the list that held the id without it.
    void publishDeleted(const QString &id);
    // The kit's work log with the session added (replacing its record id), sorted by start, and
    // the kit published with it; none when the kit is not in memory.
    std::optional<QList<WorkLogRecord>> publishAddedWorkInterval(
        const QString &kitId, const WorkLogRecord &session);
    // The kit's work log changed by `transform` and the kit published with it; none when the kit
    // is not in memory.
    // `log` with the session added (replacing its record id), sorted by start.
    [[nodiscard]] static QList<WorkLogRecord> withSession(
        const QList<WorkLogRecord> &log, const WorkLogRecord &session);
    std::optional<QList<WorkLogRecord>> publishChangedWorkLog(
        const QString &kitId, const WorkLogTransform &transform);
    // Changes the kit's work log: the change is published from memory at once, then stored. This
    // stores the kit as memory has it; a backend with a store of its own applies `transform` to
    // the stored log inside its write instead, so that a change made while the store's delivery
    // of an earlier one is still on its way never builds on an older log.
    virtual QCoro::Task<> changeWorkLog(QString kitId, WorkLogTransform transform);

private:
    void publishCombined(const QList<Project> &first, const QList<Project> &second);
    // Replaces `current` with `next` and gives what changed; none when nothing did.
    std::optional<KeyedChanges> replaceList(
        QList<Project> &current, QList<Project> next, bool &published);

    QList<Project> currentProjects_;
    QList<Project> currentWishlist_;
    // Colour id → kits needing it, one map per drill type (indexed by the enum's value).
    std::array<QHash<QString, QList<Project>>, 6> colorToProjects_;
    bool colorIndexUpToDate_ = false;
    bool projectsPublished_ = false;
    bool wishlistPublished_ = false;
    bool closed_ = false;
};

} // namespace mosalo
