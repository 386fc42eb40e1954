#pragma once

#include "platform/sync/sync_types.h"
#include "utils/stored_name.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

template <class T>
class QPromise;

namespace mosalo {
class SyncDatabase;

// The storage backend of a signed-in session. The stored names are kept with account data:
// changing one breaks it.
enum class MigrationMode { powersync, firestore };

[[nodiscard]] QString toStoredName(MigrationMode mode);
// Throws std::invalid_argument naming the value and the supported names.
template <>
[[nodiscard]] MigrationMode fromStoredName<MigrationMode>(const QString &name);

// Chooses the storage backend of a session. The desktop always uses the synchronised store.
class MigrationModeService final {
public:
    [[nodiscard]] MigrationMode sessionMode() const { return MigrationMode::powersync; }
};

// The bounded waits of SyncDatabaseService.
struct SyncDatabaseTiming {
    std::chrono::milliseconds firstSyncLimit { 180'000 };
    std::chrono::milliseconds drainLimit { 15'000 };
    std::chrono::milliseconds drainPollInterval { 500 };
};

// The one owner of the signed-in account's local database: opens a user's file and connects it
// to the sync service, waits for the first sync, drains the upload queue, closes the database
// and deletes a user's files. Opening, closing and deleting run one at a time in the order they
// were asked for, so a second sign-in cannot interleave with an open still in progress.
class SyncDatabaseService final : public QObject {
    Q_OBJECT
public:
    using DirectoryFunction = std::function<QString()>;
    using ConnectorFactory
        = std::function<std::shared_ptr<SyncBackendConnector>(const QString &uid)>;
    using DatabaseFactory = std::function<std::shared_ptr<SyncDatabase>(
        const QString &path, const SyncSchema &schema)>;

    SyncDatabaseService(DirectoryFunction directory,
        ConnectorFactory connectorFactory,
        DatabaseFactory databaseFactory,
        SyncDatabaseTiming timing = {},
        QObject *parent = nullptr);
    ~SyncDatabaseService() override;

    // The open database; throws std::logic_error "Sync database is not open" when none is.
    [[nodiscard]] std::shared_ptr<SyncDatabase> database() const;
    // The user id of the open database, absent when none is open.
    [[nodiscard]] std::optional<QString> uid() const { return uid_; }

    // The open database of `uid`: the one already open for that user, or a newly opened and
    // connected one (another user's database is closed first). User ids other than 1 to 128
    // letters, digits, "_" or "-" are refused with std::invalid_argument before any file is
    // touched. On a failure nothing is left open.
    QCoro::Task<std::shared_ptr<SyncDatabase>> open(QString uid);
    // Completes once the open database has synced at least once; fails with the download error
    // of its status, or after the first-sync limit.
    QCoro::Task<> waitForFirstSync();
    // The number of changes still queued after waiting at most the drain limit for the queue to
    // empty; 0 when no database is open.
    QCoro::Task<qint64> drainUploadQueue();
    QCoro::Task<> close();
    // Deletes the database file of `uid` and its companions, closing the database first when it
    // is that user's. Files that cannot be deleted are logged, never reported to the caller.
    QCoro::Task<> deleteLocalDatabase(QString uid);

    // "<directory>/powersync-<uid>.db".
    [[nodiscard]] QString databasePath(const QString &uid) const;

private:
    class Turn;

    QCoro::Task<> takeTurn();
    void passTurn();
    QCoro::Task<> closeOpenDatabase();

    DirectoryFunction directory_;
    ConnectorFactory connectorFactory_;
    DatabaseFactory databaseFactory_;
    SyncDatabaseTiming timing_;
    // Set and cleared together.
    std::shared_ptr<SyncDatabase> database_;
    std::optional<QString> uid_;

    bool busy_ = false;
    std::deque<std::shared_ptr<QPromise<void>>> waiting_;
};

} // namespace mosalo
