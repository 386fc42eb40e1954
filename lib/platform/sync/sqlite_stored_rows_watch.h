#pragma once

#include "platform/sync/sync_database.h"
#include "platform/sync/watch_run_schedule.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QTimer;

namespace mosalo {

class SqliteSyncDatabase;

// The StoredRowsWatch of SqliteSyncDatabase. Its first run reads the whole storage table on a
// reader, in slices (SqliteSyncOptions::storedRowsSlice) delivered as they are read; the reader
// waits before the next slice while the receiver still holds two; afterwards it holds only each
// row's storage row, id and data hash, and after a commit that touched the table it re-reads just
// the storage rows the commit log names since the snapshot it holds (the whole table when the log
// no longer knows) and delivers the difference. It never keeps row data: what a delivery carries is
// the receiver's to keep.
class SqliteStoredRowsWatch final : public StoredRowsWatch {
    Q_OBJECT
public:
    SqliteStoredRowsWatch(SqliteSyncDatabase *database, const SyncTable &table);
    ~SqliteStoredRowsWatch() override;

    void cancel() override;
    void start();
    // The database closes: a first read still going stops at its next slice.
    void stopReading();
    // Called by the database after a commit, with the changed tables as watches name them.
    void tablesChanged(const std::set<std::string> &tables);

    // What one run read, in storage order, each row with the hash of its data.
    struct ReadRow {
        StoredRow row;
        quint64 hash = 0;
    };
    struct Read {
        std::vector<ReadRow> rows;
        // Set on each slice of a first read but its last.
        bool more = false;
        // Held for as long as the slice's rows are: while the receiver holds too many slices,
        // the reader waits before reading the next.
        std::shared_ptr<const void> ticket;
        // Set when only these storage rows (ascending) were read; the rest are as held.
        std::optional<std::vector<qint64>> reread;
        qint64 snapshot = 0; // the last commit the read holds
        std::optional<QString> error;
    };

private:
    struct HeldRow {
        qint64 rowid = 0;
        QString id;
        quint64 hash = 0;
    };
    bool run();
    void finished(Read read);
    StoredRowChanges takeDifference(Read &read);

    class SliceGate;

    QPointer<SqliteSyncDatabase> database_;
    std::string table_; // as watches name it
    std::string storage_;
    WatchRunSchedule schedule_;
    std::shared_ptr<SliceGate> gate_;
    // Runs again after a failed read, backing off while reads keep failing.
    QTimer *retry_ = nullptr;
    int failures_ = 0;
    // What the last delivery left the receiver with, ascending by storage row.
    std::vector<HeldRow> held_;
    // The last commit held_ reflects; absent until the first read has been delivered whole.
    std::optional<qint64> heldSince_;
    // A first read's slices are being delivered: the next one is not its first.
    bool slicing_ = false;
};

} // namespace mosalo
