#pragma once

#include "repos/projects_repository.h"

#include <memory>

namespace mosalo {
class DocumentStore;
class QuerySubscription;
struct DocumentSnapshot;
struct QuerySnapshot;

// The kits repository over the document store, for accounts whose data still lives there: one
// document per kit under "accounts/<uid>/projects", two live queries (kits and wishlist) and
// direct document writes. It keeps no tags: they are never written, and changing them fails.
// Colour issues and leftovers are changed on the kit in memory and written without waiting.
class FirestoreProjectsRepository final : public ProjectsRepository {
    Q_OBJECT
public:
    FirestoreProjectsRepository(
        QString userId, std::shared_ptr<DocumentStore> store, QObject *parent = nullptr);
    ~FirestoreProjectsRepository() override;

    QCoro::Task<InsertProjectResult> insertProject(Project kit) override;
    QCoro::Task<> modifyProjectData(Project kit) override;
    QCoro::Task<> deleteProject(QString id) override;
    QCoro::Task<> addProjectWorkInterval(QString kitId, WorkLogRecord session) override;
    QCoro::Task<> changeProjectColourIssues(
        QString kitId, ColourIssuesTransform transform) override;
    QCoro::Task<> changeProjectLeftovers(QString kitId, LeftoversTransform transform) override;
    // Always fails with UnsupportedOperationError.
    QCoro::Task<PreviousTags> changeProjectTags(
        QStringList kitIds, TagsTransform transform) override;

    [[nodiscard]] const QString &collectionPath() const { return collectionPath_; }

protected:
    void stopWatching() override;

private:
    std::unique_ptr<QuerySubscription> watchList(bool wishlist);
    void applySnapshot(const QuerySnapshot &snapshot, bool wishlist);
    [[nodiscard]] QString documentPath(const QString &id) const;
    // Writes the fields without waiting; a failure is logged with `failureText` before it.
    void updateDetached(const QString &kitId, Json fields, const QString &failureText);

    QString collectionPath_;
    std::shared_ptr<DocumentStore> store_;
    std::unique_ptr<QuerySubscription> kitsSubscription_;
    std::unique_ptr<QuerySubscription> wishlistSubscription_;
};

} // namespace mosalo
