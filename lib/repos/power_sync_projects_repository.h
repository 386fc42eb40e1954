#pragma once

#include "platform/sync/sync_types.h"
#include "repos/projects_repository.h"

#include <QHash>

#include <memory>

namespace mosalo {
class SqlWatch;
class SyncDatabase;

// The kits repository over the account's synchronised database. Two watches of the `projects`
// table fill the lists; each delivery replaces its list in full. Whole-kit writes publish from
// memory first and then run one statement; colour issues, leftovers and tags are read and
// written inside one write transaction and published only after it committed.
class PowerSyncProjectsRepository final : public ProjectsRepository {
    Q_OBJECT
public:
    explicit PowerSyncProjectsRepository(
        std::shared_ptr<SyncDatabase> database, QObject *parent = nullptr);
    ~PowerSyncProjectsRepository() override;

    QCoro::Task<InsertProjectResult> insertProject(Project kit) override;
    QCoro::Task<> modifyProjectData(Project kit) override;
    QCoro::Task<> deleteProject(QString id) override;
    QCoro::Task<> addProjectWorkInterval(QString kitId, WorkLogRecord session) override;
    QCoro::Task<> changeProjectColourIssues(
        QString kitId, ColourIssuesTransform transform) override;
    QCoro::Task<> changeProjectLeftovers(QString kitId, LeftoversTransform transform) override;
    QCoro::Task<PreviousTags> changeProjectTags(
        QStringList kitIds, TagsTransform transform) override;

protected:
    void stopWatching() override;

private:
    // A row as last delivered and the kit read from it.
    struct ReadRow {
        Json row;
        Project kit;
    };
    using ReadRows = QHash<QString, ReadRow>;

    std::unique_ptr<SqlWatch> watchList(const QString &sql, bool wishlist);
    // The kits of a delivery in row order. A row equal to the one delivered before keeps its kit
    // (reading a kit costs far more than comparing its row); the others are read anew.
    QList<Project> readRows(const SqlRows &rows, ReadRows &previous);

    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<SqlWatch> kitsWatch_;
    std::unique_ptr<SqlWatch> wishlistWatch_;
    ReadRows kitRows_;
    ReadRows wishlistRows_;
};

} // namespace mosalo
