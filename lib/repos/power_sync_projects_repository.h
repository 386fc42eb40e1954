#pragma once

#include "platform/sync/sync_types.h"
#include "repos/projects_repository.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <map>
#include <memory>

namespace mosalo {
class StoredRowsWatch;
class SyncDatabase;

// The kits repository over the account's synchronised database. One watch of the `projects`
// table's stored rows delivers what each commit changed; only those rows are read again, straight
// from their stored form, and the lists are published only when a kit in them changed. Kits keep
// the store's order. Whole-kit writes publish from memory first and then write the row; colour
// issues, leftovers and tags are read and written inside one write transaction and published
// only after it committed. While a kit is being written, and until its row has been read back
// after the last such write, deliveries do not replace what memory shows of it: a delivery may
// still carry an earlier write, and showing it would take back a change the person just saw
// (and a whole-kit write made from that copy would store it again).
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
    // The stored log is read and changed inside the write transaction.
    QCoro::Task<> changeWorkLog(QString kitId, WorkLogTransform transform) override;
    QCoro::Task<> changeProjectColourIssues(
        QString kitId, ColourIssuesTransform transform) override;
    QCoro::Task<> changeProjectLeftovers(QString kitId, LeftoversTransform transform) override;
    QCoro::Task<PreviousTags> changeProjectTags(
        QStringList kitIds, TagsTransform transform) override;
    // The stored row is read, changed and written inside one write transaction, only the
    // columns the transform changed.
    QCoro::Task<bool> changeProject(QString kitId, ProjectTransform transform) override;

    // The kits of one delivery read from their rows, by storage row, and the ids it dropped.
    struct ReadDelivery {
        bool initial = false;
        // More slices of a first read follow.
        bool more = false;
        // The last commit the delivery's read holds.
        qint64 snapshot = 0;
        std::vector<std::pair<qint64, Project>> kits;
        // Removed from the store, or stored in a form that does not read as a kit.
        QStringList dropped;
        // Of those, the rows the store holds that do not read as a kit.
        QStringList unreadable;
    };

protected:
    void stopWatching() override;

private:
    class WriteHold;

    void deliveryArrived(std::shared_ptr<const StoredRowChanges> changes);
    void readNextDelivery();
    void apply(ReadDelivery delivery);
    // Whether a delivery of the commits up to `snapshot` is older than what is known of the kit.
    [[nodiscard]] bool isOlderThanKnown(const QString &id, qint64 snapshot) const;
    // A delivery of the commits up to `snapshot` brought or removed the kit.
    void noteDelivered(const QString &id, qint64 snapshot);
    // The writes of the kits ended: reads their rows back, then shows the store's copies.
    void releaseKits(const QStringList &ids);
    // Publishes the lists as the store holds them, with memory's copy of each held kit.
    void publishStored();
    // Keeps the ids of the stored rows that do not read as a kit, and tells the database how
    // many there are.
    void countUnreadable(const ReadDelivery &delivery);

    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<StoredRowsWatch> watch_;
    // Deliveries wait here while an earlier one is being read, and are applied in order.
    std::deque<std::shared_ptr<const StoredRowChanges>> waiting_;
    bool reading_ = false;
    // The slices of a first read are being taken: stored_ does not hold the whole table yet.
    bool partial_ = false;
    // The kits as the store holds them, in the store's order, and each id's storage row.
    std::map<qint64, Project> stored_;
    QHash<QString, qint64> storageRowOf_;
    // Per kit id: its writes not yet ended and its rows being read back after them.
    struct Hold {
        int writes = 0;
        int readBacks = 0;
        // The commit of the newest delivery that brought or removed the kit while held: a
        // read-back of an older commit does not replace it.
        qint64 deliveredAt = 0;
    };
    QHash<QString, Hold> holds_;
    // Per kit id: the commit its last read-back holds at least; deliveries of earlier commits
    // leave its stored copy alone.
    QHash<QString, qint64> knownFrom_;
    // The stored rows left out because they do not read as a kit.
    QSet<QString> unreadable_;
};

} // namespace mosalo
