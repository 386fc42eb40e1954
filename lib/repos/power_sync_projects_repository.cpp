#include "repos/power_sync_projects_repository.h"

#include "platform/sync/sync_database.h"
#include "platform/sync/sync_schema_sql.h"
#include "sync/stored_project_reader.h"
#include "sync/sync_schema.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <utility>
#include <vector>

namespace mosalo {

namespace {

// Up to this many rows a delivery is read on the UI thread: a few kits read in well under a
// millisecond, and a thread hand-off would cost more.
constexpr size_t kRowsReadInline = 64;

const QString kReadThroughViewSql
    = QStringLiteral("SELECT * FROM projects WHERE id IN (SELECT value FROM json_each(?))");
const QString kDeleteSql = QStringLiteral("DELETE FROM projects WHERE id = ?");
const QString kReadColourIssuesSql
    = QStringLiteral("SELECT colourIssues FROM projects WHERE id = ?");
const QString kReadLeftoversSql = QStringLiteral("SELECT leftovers FROM projects WHERE id = ?");
const QString kReadTagsSql
    = QStringLiteral("SELECT id, tags FROM projects WHERE id IN (SELECT value FROM json_each(?))");
const QString kReadKitSql = QStringLiteral("SELECT * FROM projects WHERE id = ?");
const QString kReadWorkLogSql = QStringLiteral("SELECT workLogRecords FROM projects WHERE id = ?");

Json idParam(const QString &id)
{
    return Json(id.toStdString());
}

// A JSON column as stored: a non-empty text is a JSON document (a broken one fails the
// transaction that reads it); NULL, an empty text or another value is no value.
Json storedJson(const SqlRow &row, const char *column)
{
    const auto found = row.find(column);
    if (found == row.end() || !found->is_string() || found->get_ref<const std::string &>().empty())
        return nullptr;
    return parseJson(found->get_ref<const std::string &>());
}

Json workLogText(const QList<WorkLogRecord> &log)
{
    Json sessions = Json::array();
    for (const WorkLogRecord &session : log)
        sessions.push_back(session.toJson());
    return sessions.dump();
}

// One column of a kit's row, as updateColumns takes it.
Json columnValue(const char *column, Json value)
{
    Json columns = Json::object();
    columns[column] = std::move(value);
    return columns;
}

struct TagChange {
    QString kitId;
    QStringList previous;
    QStringList next;
};

// Reads the kits of rows, on several threads when there are many: a first delivery holds every
// kit of the account.
QCoro::Task<std::vector<std::optional<Project>>> readRows(const std::vector<StoredRow> &rows)
{
    if (rows.size() <= kRowsReadInline)
        co_return projectsFromStoredRows(rows);
    QFuture<std::vector<std::optional<Project>>> reading
        = QtConcurrent::run([&rows] { return projectsFromStoredRows(rows); });
    co_return co_await reading;
}

// Reads the kits of a delivery's rows. Rows the fast reader declines are read once more through
// the table's view, which gives the verdict: a kit, or a log line and the row left out.
QCoro::Task<PowerSyncProjectsRepository::ReadDelivery> readDelivery(
    std::shared_ptr<SyncDatabase> database, std::shared_ptr<const StoredRowChanges> changes)
{
    PowerSyncProjectsRepository::ReadDelivery delivery;
    delivery.initial = changes->initial;
    delivery.more = changes->more;
    delivery.snapshot = changes->snapshot;
    for (const QString &id : changes->removed)
        delivery.dropped.append(id);

    QHash<QString, qint64> declined;
    delivery.kits.reserve(changes->inserted.size() + changes->changed.size());
    // Named, not a temporary list: it lives across the co_await below.
    const std::array<const std::vector<StoredRow> *, 2> lists { &changes->inserted,
        &changes->changed };
    for (const std::vector<StoredRow> *rows : lists) {
        auto reading = readRows(*rows);
        std::vector<std::optional<Project>> kits = co_await reading;
        for (size_t i = 0; i < rows->size(); ++i) {
            if (kits[i])
                delivery.kits.emplace_back(rows->at(i).rowid, std::move(*kits[i]));
            else
                declined.insert(rows->at(i).id, rows->at(i).rowid);
        }
    }
    // The rows' texts are not needed any more: the watch holds none, and reads the next slice of
    // a first read once this one is let go.
    changes.reset();

    if (declined.isEmpty())
        co_return delivery;

    Json ids = Json::array();
    for (auto it = declined.cbegin(); it != declined.cend(); ++it)
        ids.push_back(it.key().toStdString());
    try {
        auto reading = database->getAll(kReadThroughViewSql, { Json(ids.dump()) });
        const SqlRows viewRows = co_await reading;
        // Logs every row that does not read and leaves it out.
        for (Project &kit : projectsFromRows(viewRows)) {
            const auto found = declined.constFind(kit->documentID.value_or(QString()));
            if (found == declined.cend())
                continue;
            delivery.kits.emplace_back(*found, std::move(kit));
            declined.erase(found);
        }
        // What the view gave and still did not read is stored, only not as a kit.
        for (const SqlRow &row : viewRows) {
            const auto id = row.find("id");
            if (id == row.end() || !id->is_string())
                continue;
            const QString text = QString::fromStdString(id->get<std::string>());
            if (declined.contains(text))
                delivery.unreadable.append(text);
        }
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Reading the kits failed: ") + QString::fromUtf8(error.what()));
    }
    // Rows that read neither way, or are gone by now (a later delivery says so again).
    for (auto it = declined.cbegin(); it != declined.cend(); ++it)
        delivery.dropped.append(it.key());
    co_return delivery;
}

// The stored rows of the ids as the store holds them now, read like a delivery; none when the
// read failed (logged).
QCoro::Task<std::optional<PowerSyncProjectsRepository::ReadDelivery>> readKitsBack(
    std::shared_ptr<SyncDatabase> database, QStringList ids)
{
    static const QString select = [] {
        for (const SyncTable &table : syncSchema().tables) {
            if (table.name == kProjectsTable) {
                return QStringLiteral("SELECT rowid, id, data FROM \"%1\" WHERE id IN "
                                      "(SELECT value FROM json_each(?)) ORDER BY rowid")
                    .arg(QString::fromStdString(sync_sql::storageTable(table)));
            }
        }
        throw std::logic_error("The schema has no kits table");
    }();
    Json list = Json::array();
    for (const QString &id : std::as_const(ids))
        list.push_back(id.toStdString());
    auto changes = std::make_shared<StoredRowChanges>();
    try {
        auto reading = database->getAllAtCommit(select, { Json(list.dump()) });
        const SyncDatabase::RowsAtCommit read = co_await reading;
        changes->snapshot = read.snapshot;
        for (const SqlRow &row : read.rows) {
            changes->changed.push_back(StoredRow {
                QString::fromStdString(row.at("id").get<std::string>()),
                row.at("rowid").get<qint64>(),
                row.at("data").is_string() ? row.at("data").get<std::string>() : std::string() });
        }
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Reading the kits failed: ") + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    auto reading = readDelivery(std::move(database), std::move(changes));
    co_return co_await reading;
}

} // namespace

// Holds the kits for as long as one write of them runs (the coroutine's frame).
class PowerSyncProjectsRepository::WriteHold final {
public:
    WriteHold(PowerSyncProjectsRepository *repository, QStringList ids)
        : repository_(repository)
        , ids_(std::move(ids))
    {
        for (const QString &id : std::as_const(ids_))
            ++repository->holds_[id].writes;
    }
    ~WriteHold()
    {
        if (repository_)
            repository_->releaseKits(ids_);
    }
    WriteHold(const WriteHold &) = delete;
    WriteHold &operator=(const WriteHold &) = delete;

private:
    QPointer<PowerSyncProjectsRepository> repository_;
    QStringList ids_;
};

PowerSyncProjectsRepository::PowerSyncProjectsRepository(
    std::shared_ptr<SyncDatabase> database, QObject *parent)
    : ProjectsRepository(parent)
    , database_(std::move(database))
{
    watch_ = database_->watchStoredRows(kProjectsTable);
    connect(watch_.get(),
        &StoredRowsWatch::rowsChanged,
        this,
        &PowerSyncProjectsRepository::deliveryArrived);
    connect(watch_.get(), &StoredRowsWatch::errorOccurred, this, [](const QString &message) {
        logger().e(QStringLiteral("Reading the kits failed: ") + message);
    });
}

PowerSyncProjectsRepository::~PowerSyncProjectsRepository() = default;

void PowerSyncProjectsRepository::deliveryArrived(std::shared_ptr<const StoredRowChanges> changes)
{
    waiting_.push_back(std::move(changes));
    if (!reading_)
        readNextDelivery();
}

void PowerSyncProjectsRepository::readNextDelivery()
{
    if (waiting_.empty() || isClosed())
        return;
    reading_ = true;
    std::shared_ptr<const StoredRowChanges> changes = std::move(waiting_.front());
    waiting_.pop_front();
    QCoro::connect(readDelivery(database_, std::move(changes)), this, [this](ReadDelivery read) {
        reading_ = false;
        apply(std::move(read));
        readNextDelivery();
    });
}

void PowerSyncProjectsRepository::apply(ReadDelivery delivery)
{
    if (isClosed())
        return;
    countUnreadable(delivery);
    if (delivery.initial) {
        stored_.clear();
        storageRowOf_.clear();
        knownFrom_.clear();
    }
    partial_ = delivery.more;
    for (const QString &id : std::as_const(delivery.dropped)) {
        if (isOlderThanKnown(id, delivery.snapshot))
            continue;
        noteDelivered(id, delivery.snapshot);
        const auto found = storageRowOf_.constFind(id);
        if (found == storageRowOf_.cend())
            continue;
        stored_.erase(*found);
        storageRowOf_.erase(found);
    }
    for (auto &[rowid, kit] : delivery.kits) {
        const QString id = kit->documentID.value_or(QString());
        if (isOlderThanKnown(id, delivery.snapshot))
            continue;
        noteDelivered(id, delivery.snapshot);
        const auto previous = storageRowOf_.constFind(id);
        if (previous != storageRowOf_.cend() && *previous != rowid)
            stored_.erase(*previous);
        storageRowOf_.insert(id, rowid);
        stored_.insert_or_assign(rowid, std::move(kit));
    }
    // Read-backs this delivery has caught up with are no longer needed to judge the next ones.
    knownFrom_.removeIf([&delivery](QHash<QString, qint64>::iterator known) {
        return known.value() <= delivery.snapshot;
    });
    publishStored();
}

void PowerSyncProjectsRepository::countUnreadable(const ReadDelivery &delivery)
{
    const qsizetype before = unreadable_.size();
    if (delivery.initial)
        unreadable_.clear();
    for (const auto &[rowid, kit] : delivery.kits)
        unreadable_.remove(kit->documentID.value_or(QString()));
    for (const QString &id : delivery.dropped)
        unreadable_.remove(id);
    for (const QString &id : delivery.unreadable)
        unreadable_.insert(id);
    if (delivery.initial || unreadable_.size() != before)
        database_->setUnreadableRows(kProjectsTable, unreadable_.size());
}

void PowerSyncProjectsRepository::noteDelivered(const QString &id, qint64 snapshot)
{
    if (holds_.isEmpty())
        return;
    const auto hold = holds_.find(id);
    if (hold != holds_.end())
        hold->deliveredAt = std::max(hold->deliveredAt, snapshot);
}

bool PowerSyncProjectsRepository::isOlderThanKnown(const QString &id, qint64 snapshot) const
{
    const auto known = knownFrom_.constFind(id);
    return known != knownFrom_.cend() && snapshot < *known;
}

void PowerSyncProjectsRepository::publishStored()
{
    // A first read still coming in slices is not the store's list yet; its last slice publishes.
    if (partial_)
        return;
    // The lists as the store holds them; a list in which no kit changed is not published.
    QList<Project> kits;
    QList<Project> wishlist;
    kits.reserve(static_cast<qsizetype>(stored_.size()));
    for (const auto &[rowid, kit] : stored_) {
        if (holds_.isEmpty()) {
            (kit->isWishList ? wishlist : kits).append(kit);
            continue;
        }
        const QString id = kit->documentID.value_or(QString());
        if (!holds_.contains(id)) {
            (kit->isWishList ? wishlist : kits).append(kit);
            continue;
        }
        // A held kit as memory shows it, or not at all when memory dropped it.
        if (std::optional<Project> shown = projectByDocumentId(id))
            ((*shown)->isWishList ? wishlist : kits).append(std::move(*shown));
    }
    // Held kits that memory shows and the store has not delivered yet (an insert on its way).
    for (auto it = holds_.cbegin(); it != holds_.cend(); ++it) {
        if (storageRowOf_.contains(it.key()))
            continue;
        if (std::optional<Project> shown = projectByDocumentId(it.key()))
            ((*shown)->isWishList ? wishlist : kits).append(std::move(*shown));
    }
    onNewProjectItems(std::move(kits));
    onNewWishlistItems(std::move(wishlist));
}

void PowerSyncProjectsRepository::releaseKits(const QStringList &ids)
{
    // Each kit whose last write ended is read back; it stays held until the newest read-back
    // is in, since a delivery read before the write's commit may still arrive meanwhile.
    QStringList ended;
    for (const QString &id : ids) {
        const auto hold = holds_.find(id);
        if (hold == holds_.end() || --hold->writes > 0)
            continue;
        if (isClosed()) {
            holds_.erase(hold);
            continue;
        }
        ++hold->readBacks;
        ended.append(id);
    }
    if (ended.isEmpty())
        return;
    const qint64 from = database_->lastCommit();
    QCoro::connect(readKitsBack(database_, ended),
        this,
        [this, ended, from](std::optional<ReadDelivery> read) {
            QHash<QString, std::pair<qint64, Project>> kits;
            if (read) {
                for (auto &[rowid, kit] : read->kits) {
                    const QString id = kit->documentID.value_or(QString());
                    kits.insert(id, { rowid, std::move(kit) });
                }
            }
            bool differs = false;
            for (const QString &id : ended) {
                const auto hold = holds_.find(id);
                if (hold == holds_.end())
                    continue;
                // A newer write or read-back of the kit decides what is shown.
                if (--hold->readBacks > 0 || hold->writes > 0)
                    continue;
                const qint64 deliveredAt = hold->deliveredAt;
                holds_.erase(hold);
                if (!read || deliveredAt > read->snapshot) {
                    // What the store delivered meanwhile stands: it is newer than the read-back,
                    // or the read-back failed. Once a delivery holds the kit's last write, the
                    // store's copy is shown; otherwise that delivery is still on its way.
                    differs = differs || deliveredAt >= from;
                    continue;
                }
                const auto previous = storageRowOf_.constFind(id);
                const auto kit = kits.constFind(id);
                // Mostly the store holds what memory shows, and nothing needs publishing.
                const std::optional<Project> shown = projectByDocumentId(id);
                differs = differs
                    || (kit != kits.cend() ? !shown || !(*shown == kit->second)
                                           : shown.has_value());
                if (kit != kits.cend()) {
                    if (previous != storageRowOf_.cend() && *previous != kit->first)
                        stored_.erase(*previous);
                    storageRowOf_.insert(id, kit->first);
                    stored_.insert_or_assign(kit->first, kit->second);
                } else if (previous != storageRowOf_.cend()) {
                    stored_.erase(*previous);
                    storageRowOf_.erase(previous);
                }
                knownFrom_.insert(id, std::max(knownFrom_.value(id), read->snapshot));
            }
            if (differs && !isClosed())
                publishStored();
        });
}

void PowerSyncProjectsRepository::stopWatching()
{
    if (watch_)
        watch_->cancel();
    watch_.reset();
    waiting_.clear();
}

QCoro::Task<InsertProjectResult> PowerSyncProjectsRepository::insertProject(Project kit)
{
    Project stored = std::move(kit);
    stored.edit().documentID = newRowId();
    const WriteHold hold(this, { *stored->documentID });
    publishInserted(stored);
    const SqlStatement insert = insertProjectStatement(*stored->documentID, stored);
    const auto database = database_;
    auto writing = database->execute(insert.sql, insert.params);
    co_await writing;
    co_return InsertProjectResult(stored);
}

QCoro::Task<> PowerSyncProjectsRepository::modifyProjectData(Project kit)
{
    if (!kit->documentID)
        co_return;
    const WriteHold hold(this, { *kit->documentID });
    if (!publishModified(kit))
        co_return;
    // The row's columns straight into its stored form: the view's trigger would read every
    // column of the row back first.
    const QString id = *kit->documentID;
    Json columns = projectToRow(kit);
    auto body = [id, columns = std::move(columns)](
                    SqlTransaction &tx) { tx.updateColumns(kProjectsTable, id, columns); };
    const auto database = database_;
    auto writing = database->writeTransaction(std::move(body));
    co_await writing;
}

QCoro::Task<> PowerSyncProjectsRepository::deleteProject(QString id)
{
    const WriteHold hold(this, { id });
    publishDeleted(id);
    // Also when neither list holds the id: the row may exist all the same.
    const SqlParams params { idParam(id) };
    const auto database = database_;
    auto writing = database->execute(kDeleteSql, params);
    co_await writing;
}

QCoro::Task<> PowerSyncProjectsRepository::addProjectWorkInterval(
    QString kitId, WorkLogRecord session)
{
    auto saving = changeWorkLog(
        std::move(kitId), [session = std::move(session)](const QList<WorkLogRecord> &log) {
            return withSession(log, session);
        });
    co_await saving;
}

QCoro::Task<> PowerSyncProjectsRepository::changeWorkLog(QString kitId, WorkLogTransform transform)
{
    const WriteHold hold(this, { kitId });
    if (!publishChangedWorkLog(kitId, transform))
        co_return;
    // Memory may show an older log for a moment (the store's delivery of an earlier write), so
    // the change is made to the log the store holds.
    auto body = [kitId, transform = std::move(transform)](SqlTransaction &tx) {
        const std::optional<SqlRow> row = tx.getOptional(kReadWorkLogSql, { idParam(kitId) });
        if (!row)
            return;
        QList<WorkLogRecord> stored;
        const Json log = storedJson(*row, "workLogRecords");
        if (log.is_array()) {
            for (const Json &session : log)
                stored.append(WorkLogRecord::fromJson(session));
        }
        const QList<WorkLogRecord> next = transform(stored);
        if (next != stored)
            tx.updateColumns(
                kProjectsTable, kitId, columnValue("workLogRecords", workLogText(next)));
    };
    const auto database = database_;
    auto writing = database->writeTransaction(std::move(body));
    co_await writing;
}

QCoro::Task<bool> PowerSyncProjectsRepository::changeProject(
    QString kitId, ProjectTransform transform)
{
    const WriteHold hold(this, { kitId });
    if (const std::optional<Project> shown = projectByDocumentId(kitId)) {
        if (std::optional<Project> next = transform(*shown)) {
            next->edit().documentID = kitId;
            publishModified(*next);
        }
    }
    // Memory may show an older kit for a moment, or one without a change another device made:
    // the change is made to the kit the store holds, and only what it changed is written.
    auto body = [kitId, transform = std::move(transform)](SqlTransaction &tx) {
        const std::optional<SqlRow> row = tx.getOptional(kReadKitSql, { idParam(kitId) });
        if (!row)
            return false;
        // A row that does not read as a kit fails the transaction: nothing is written over it.
        const Project stored = projectFromRow(*row);
        const std::optional<Project> next = transform(stored);
        if (!next)
            return true;
        const Json before = projectToRow(stored);
        const Json after = projectToRow(*next);
        Json columns = Json::object();
        for (auto column = after.begin(); column != after.end(); ++column) {
            const auto old = before.find(column.key());
            if (old == before.end() || *old != column.value())
                columns[column.key()] = column.value();
        }
        if (!columns.empty())
            tx.updateColumns(kProjectsTable, kitId, columns);
        return true;
    };
    const auto database = database_;
    auto writing = database->writeTransaction(std::move(body));
    const bool stored = co_await writing;
    if (!stored)
        logger().w(
            QStringLiteral("The kit is no longer stored; its change was not written: ") + kitId);
    co_return stored;
}

QCoro::Task<> PowerSyncProjectsRepository::changeProjectColourIssues(
    QString kitId, ColourIssuesTransform transform)
{
    const WriteHold hold(this, { kitId });
    QPointer<PowerSyncProjectsRepository> self(this);
    auto body = [kitId, transform = std::move(transform)](
                    SqlTransaction &tx) -> std::optional<QList<ColourIssue>> {
        const std::optional<SqlRow> row = tx.getOptional(kReadColourIssuesSql, { idParam(kitId) });
        if (!row)
            return std::nullopt;
        const QList<ColourIssue> previous = colourIssuesFromJson(storedJson(*row, "colourIssues"));
        QList<ColourIssue> next = transform(previous);
        if (next == previous)
            return std::nullopt;
        tx.updateColumns(
            kProjectsTable, kitId, columnValue("colourIssues", colourIssuesText(next)));
        return next;
    };
    const auto database = database_;
    auto writing = database->writeTransaction(std::move(body));
    const std::optional<QList<ColourIssue>> changed = co_await writing;
    if (!self || !changed)
        co_return;
    if (std::optional<Project> kit = projectByDocumentId(kitId)) {
        kit->edit().colourIssues = *changed;
        emitReplacedProject(*kit);
    }
}

QCoro::Task<> PowerSyncProjectsRepository::changeProjectLeftovers(
    QString kitId, LeftoversTransform transform)
{
    const WriteHold hold(this, { kitId });
    QPointer<PowerSyncProjectsRepository> self(this);
    using Change = std::optional<std::optional<ProjectLeftovers>>;
    auto body = [kitId, transform = std::move(transform)](SqlTransaction &tx) -> Change {
        const std::optional<SqlRow> row = tx.getOptional(kReadLeftoversSql, { idParam(kitId) });
        if (!row)
            return std::nullopt;
        const std::optional<ProjectLeftovers> previous
            = projectLeftoversFromJson(storedJson(*row, "leftovers"));
        std::optional<ProjectLeftovers> next = transform(previous);
        if (next == previous)
            return std::nullopt;
        const Json text = next ? Json(next->toJson().dump()) : Json(nullptr);
        tx.updateColumns(kProjectsTable, kitId, columnValue("leftovers", text));
        return Change(std::move(next));
    };
    const auto database = database_;
    auto writing = database->writeTransaction(std::move(body));
    const Change changed = co_await writing;
    if (!self || !changed)
        co_return;
    if (std::optional<Project> kit = projectByDocumentId(kitId)) {
        kit->edit().leftovers = *changed;
        emitReplacedProject(*kit);
    }
}

QCoro::Task<ProjectsRepository::PreviousTags> PowerSyncProjectsRepository::changeProjectTags(
    QStringList kitIds, TagsTransform transform)
{
    const WriteHold hold(this, kitIds);
    QPointer<PowerSyncProjectsRepository> self(this);
    auto body = [kitIds, transform = std::move(transform)](SqlTransaction &tx) {
        // Every kit's stored tags in one statement: a statement per kit costs more than the
        // reading itself with hundreds of kits.
        Json ids = Json::array();
        for (const QString &kitId : kitIds)
            ids.push_back(kitId.toStdString());
        QHash<QString, QStringList> stored;
        stored.reserve(kitIds.size());
        for (const SqlRow &row : tx.getAll(kReadTagsSql, { Json(ids.dump()) })) {
            const auto id = row.find("id");
            if (id != row.end() && id->is_string())
                stored.insert(QString::fromStdString(id->get_ref<const std::string &>()),
                    tagsFromText(row.value("tags", Json())));
        }
        std::vector<TagChange> changes;
        for (const QString &kitId : kitIds) {
            const auto found = stored.find(kitId);
            if (found == stored.end())
                continue;
            const QStringList previous = *found;
            QStringList next = transform(kitId, previous);
            if (next == previous)
                continue;
            tx.updateColumns(kProjectsTable, kitId, columnValue("tags", tagsText(next)));
            // An id named twice changes the tags its first change wrote.
            *found = next;
            changes.push_back(TagChange { kitId, previous, std::move(next) });
        }
        return changes;
    };
    const auto database = database_;
    auto writing = database->writeTransaction(std::move(body));
    const std::vector<TagChange> changes = co_await writing;

    PreviousTags previousTags;
    for (const TagChange &change : changes)
        previousTags.insert(change.kitId, change.previous);
    if (!self)
        co_return previousTags;
    // Each changed kit as the lists hold it (kits first), with its new tags.
    QHash<QString, const TagChange *> byId;
    for (const TagChange &change : changes)
        byId.insert(change.kitId, &change);
    QList<Project> changedKits;
    for (const QList<Project> *list : { &currentProjects(), &currentWishlist() }) {
        for (const Project &kit : *list) {
            const TagChange *change = byId.take(kit->documentID.value_or(QString()));
            if (change && kit->documentID) {
                changedKits.append(kit);
                changedKits.last().edit().tags = change->next;
            }
        }
    }
    emitReplacedProjects(changedKits);
    co_return previousTags;
}

} // namespace mosalo
