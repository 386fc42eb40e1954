#include "platform/sync/sqlite_stored_rows_watch.h"

#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/sync_schema_sql.h"

#include "utils/logger.h"

#include <QMetaObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <string_view>

namespace mosalo {

// Holds a first read back while the receiver still holds kMaxHeld of its slices, so that the
// table's text is not all in memory at once. A slice the receiver keeps for longer than
// kLongestWait does not stop the read: the wait bounds memory, nothing depends on it.
class SqliteStoredRowsWatch::SliceGate {
public:
    static constexpr int kMaxHeld = 2;
    static constexpr std::chrono::seconds kLongestWait { 5 };

    // A ticket for a slice handed on; the slice is released when the last copy goes.
    static std::shared_ptr<const void> ticket(const std::shared_ptr<SliceGate> &gate)
    {
        {
            const std::scoped_lock lock(gate->mutex_);
            ++gate->held_;
        }
        return std::shared_ptr<const void>(nullptr, [gate](const void *) {
            {
                const std::scoped_lock lock(gate->mutex_);
                --gate->held_;
            }
            gate->changed_.notify_all();
        });
    }

    // On the reader: waits until a slice may be read; false when the watch was cancelled.
    bool waitForRoom()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kLongestWait, [this] { return cancelled_ || held_ < kMaxHeld; });
        return !cancelled_;
    }

    void cancel()
    {
        {
            const std::scoped_lock lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool cancelled_ = false;
};

namespace {

// A failed read is tried again after this, twice as long after each further failure.
constexpr std::chrono::milliseconds kFirstRetry { 50 };
constexpr std::chrono::milliseconds kLongestRetry { 10'000 };

quint64 dataHash(const std::string &data)
{
    return static_cast<quint64>(std::hash<std::string_view> {}(data));
}

std::string textOf(Json &value)
{
    if (value.is_string())
        return std::move(value.get_ref<std::string &>());
    return value.dump();
}

void takeRows(SqlRows &rows, std::vector<SqliteStoredRowsWatch::ReadRow> &into)
{
    into.reserve(into.size() + rows.size());
    for (auto &row : rows) {
        SqliteStoredRowsWatch::ReadRow read;
        read.row.rowid = row.at("rowid").get<qint64>();
        read.row.id = QString::fromStdString(textOf(row.at("id")));
        read.row.data = textOf(row.at("data"));
        read.hash = dataHash(read.row.data);
        into.push_back(std::move(read));
    }
}

// How a first read hands on each slice but its last, and holds back the next.
struct SliceDelivery {
    int rows = 0;
    std::function<void(SqliteStoredRowsWatch::Read)> handOn;
    std::function<std::shared_ptr<const void>()> ticket;
    std::function<bool()> waitForRoom;
};

// Runs on a reader: the rows of `storage` changed after `since` (every row without it, a slice
// at a time).
SqliteStoredRowsWatch::Read readStoredRows(SqliteConnection *db,
    SyncCommitLog &log,
    const std::string &storage,
    std::optional<qint64> since,
    const SliceDelivery &slices)
{
    SqliteStoredRowsWatch::Read result;
    if (!db) {
        result.error = QStringLiteral("The database is closed");
        return result;
    }
    try {
        log.read(*db, [&](qint64 snapshot) {
            result.snapshot = snapshot;
            if (since)
                result.reread = log.changedRows(storage, *since, snapshot);
            if (result.reread && result.reread->empty())
                return;
            const std::string select = "SELECT rowid, id, data FROM main.\"" + storage + "\"";
            if (result.reread) {
                // The row ids go in as one JSON array, so the statement text stays the same and
                // is prepared once.
                SqlRows rows = db->query(
                    select + " WHERE rowid IN (SELECT value FROM json_each(?)) ORDER BY rowid",
                    { Json(*result.reread).dump() });
                takeRows(rows, result.rows);
                return;
            }
            if (since) {
                // The log no longer knows what changed: the whole table, compared with what is
                // held.
                SqlRows rows = db->query(select + " ORDER BY rowid");
                takeRows(rows, result.rows);
                return;
            }
            // One row more than a slice tells whether another slice follows.
            const std::string sliceSql = select + " WHERE rowid > ? ORDER BY rowid LIMIT ?";
            const auto sliceRows = static_cast<size_t>(std::max(1, slices.rows));
            qint64 after = std::numeric_limits<qint64>::min();
            while (true) {
                SqlRows rows = db->query(sliceSql, { Json(after), Json(sliceRows + 1) });
                const bool more = rows.size() > sliceRows;
                if (more)
                    rows.pop_back();
                takeRows(rows, result.rows);
                if (!more)
                    return;
                after = result.rows.back().row.rowid;
                result.more = true;
                result.ticket = slices.ticket();
                slices.handOn(std::move(result));
                result = SqliteStoredRowsWatch::Read {};
                result.snapshot = snapshot;
                if (!slices.waitForRoom())
                    return; // cancelled: nobody takes the rest
            }
        });
    } catch (const std::exception &error) {
        result.error = QString::fromUtf8(error.what());
        result.rows.clear();
        result.more = false;
    }
    return result;
}

bool byRowid(const StoredRow &a, const StoredRow &b)
{
    return a.rowid < b.rowid;
}

// A row that left one storage row for another under the same id (INSERT OR REPLACE, or a
// download that removed and wrote it again) is one changed row for the receiver, not a
// removal and an insertion of the same id.
void foldMovedRows(StoredRowChanges &changes)
{
    if (changes.removed.empty() || changes.inserted.empty())
        return;
    QSet<QString> removed(changes.removed.begin(), changes.removed.end());
    const auto moved = [&removed](const StoredRow &row) { return removed.contains(row.id); };
    if (std::none_of(changes.inserted.begin(), changes.inserted.end(), moved))
        return;
    std::vector<StoredRow> inserted;
    for (auto &row : changes.inserted) {
        if (removed.remove(row.id))
            changes.changed.push_back(std::move(row));
        else
            inserted.push_back(std::move(row));
    }
    changes.inserted = std::move(inserted);
    std::erase_if(changes.removed, [&removed](const QString &id) { return !removed.contains(id); });
    std::sort(changes.changed.begin(), changes.changed.end(), byRowid);
}

bool isEmpty(const StoredRowChanges &changes)
{
    return changes.inserted.empty() && changes.changed.empty() && changes.removed.empty();
}

} // namespace

SqliteStoredRowsWatch::SqliteStoredRowsWatch(SqliteSyncDatabase *database, const SyncTable &table)
    : database_(database)
    , table_(table.name.toStdString())
    , storage_(sync_sql::storageTable(table))
    , schedule_(this, database->options().watchThrottle, [this] { return run(); })
    , gate_(std::make_shared<SliceGate>())
    , retry_(new QTimer(this))
{
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, [this] { schedule_.changed(); });
}

SqliteStoredRowsWatch::~SqliteStoredRowsWatch()
{
    gate_->cancel();
    if (database_)
        database_->forgetWatch(this);
}

void SqliteStoredRowsWatch::cancel()
{
    schedule_.cancel();
    gate_->cancel();
    retry_->stop();
    if (database_)
        database_->forgetWatch(this);
}

void SqliteStoredRowsWatch::stopReading()
{
    gate_->cancel();
}

void SqliteStoredRowsWatch::start()
{
    schedule_.start();
}

void SqliteStoredRowsWatch::tablesChanged(const std::set<std::string> &tables)
{
    if (tables.contains(table_))
        schedule_.changed();
}

bool SqliteStoredRowsWatch::run()
{
    if (!database_ || database_->isClosed())
        return false;
    QPointer<SqliteStoredRowsWatch> self(this);
    SliceDelivery slices;
    slices.rows = database_->options().storedRowsSlice;
    // The slices come on the database's thread in the order they were read, before the read's
    // last one, which readForWatch hands on the same way.
    slices.handOn = [self, database = database_.data()](Read slice) {
        auto held = std::make_shared<Read>(std::move(slice));
        QMetaObject::invokeMethod(
            database,
            [self, held] {
                if (self)
                    self->finished(std::move(*held));
            },
            Qt::QueuedConnection);
    };
    slices.ticket = [gate = gate_] { return SliceGate::ticket(gate); };
    slices.waitForRoom = [gate = gate_] { return gate->waitForRoom(); };
    database_->readForWatch<Read>(
        [log = database_->commitLog(),
            storage = storage_,
            since = heldSince_,
            slices = std::move(slices)](
            SqliteConnection *db) { return readStoredRows(db, *log, storage, since, slices); },
        [self](Read read) {
            if (self)
                self->finished(std::move(read));
        });
    return true;
}

void SqliteStoredRowsWatch::finished(Read read)
{
    if (!read.more)
        schedule_.finished();
    if (schedule_.isCancelled() || !database_ || database_->isClosed())
        return;
    if (read.error) {
        slicing_ = false;
        // What is held still reflects heldSince_: the next run reads the changes since then. It
        // is not left to the next commit to the table, which may be long in coming.
        const auto delay = std::min(kFirstRetry * (1 << std::min(failures_, 16)), kLongestRetry);
        ++failures_;
        logger().w(QStringLiteral("Reading the stored rows of %1 failed, trying again in %2 ms: %3")
                       .arg(QString::fromStdString(table_))
                       .arg(delay.count())
                       .arg(*read.error));
        retry_->start(delay);
        Q_EMIT errorOccurred(*read.error);
        return;
    }
    failures_ = 0;
    if (!heldSince_) {
        // The slice's ticket goes with the delivery: the reader reads on as deliveries go.
        std::shared_ptr<StoredRowChanges> delivery(new StoredRowChanges,
            [ticket = std::move(read.ticket)](StoredRowChanges *changes) { delete changes; });
        StoredRowChanges &changes = *delivery;
        changes.initial = !slicing_;
        changes.more = read.more;
        changes.snapshot = read.snapshot;
        changes.inserted.reserve(read.rows.size());
        if (changes.initial)
            held_.clear();
        held_.reserve(held_.size() + read.rows.size());
        for (auto &row : read.rows) {
            held_.push_back({ row.row.rowid, row.row.id, row.hash });
            changes.inserted.push_back(std::move(row.row));
        }
        slicing_ = read.more;
        if (!read.more)
            heldSince_ = read.snapshot;
        Q_EMIT rowsChanged(std::move(delivery));
        return;
    }
    auto changes = std::make_shared<StoredRowChanges>(takeDifference(read));
    changes->snapshot = read.snapshot;
    heldSince_ = read.snapshot;
    if (!isEmpty(*changes))
        Q_EMIT rowsChanged(std::move(changes));
}

StoredRowChanges SqliteStoredRowsWatch::takeDifference(Read &read)
{
    // Both lists ascend by storage row, so one walk over them gives the next held rows (also
    // ascending) and the changes in storage order.
    StoredRowChanges changes;
    std::vector<HeldRow> next;
    next.reserve(held_.size() + read.rows.size());
    const auto wasReread = [&read](qint64 rowid) {
        return !read.reread || std::binary_search(read.reread->begin(), read.reread->end(), rowid);
    };
    const auto take = [&next](ReadRow &fresh, std::vector<StoredRow> &into) {
        next.push_back({ fresh.row.rowid, fresh.row.id, fresh.hash });
        into.push_back(std::move(fresh.row));
    };
    size_t n = 0;
    for (size_t i = 0; i <= held_.size(); ++i) {
        const bool atEnd = i == held_.size();
        while (n < read.rows.size() && (atEnd || read.rows[n].row.rowid < held_[i].rowid))
            take(read.rows[n++], changes.inserted);
        if (atEnd)
            break;
        HeldRow &old = held_[i];
        if (!wasReread(old.rowid)) {
            next.push_back(std::move(old));
            continue;
        }
        if (n == read.rows.size() || read.rows[n].row.rowid != old.rowid) {
            changes.removed.push_back(std::move(old.id));
            continue;
        }
        ReadRow &fresh = read.rows[n++];
        if (fresh.row.id != old.id) {
            changes.removed.push_back(std::move(old.id));
            take(fresh, changes.inserted);
        } else if (fresh.hash != old.hash) {
            take(fresh, changes.changed);
        } else {
            next.push_back(std::move(old));
        }
    }
    held_ = std::move(next);
    foldMovedRows(changes);
    return changes;
}

} // namespace mosalo
