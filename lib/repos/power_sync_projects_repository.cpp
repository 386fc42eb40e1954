#include "repos/power_sync_projects_repository.h"

#include "platform/sync/sync_database.h"
#include "sync/sync_schema.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace mosalo {

namespace {

const QString kKitsSql = QStringLiteral("SELECT * FROM projects WHERE isWishList = 0");
const QString kWishlistSql = QStringLiteral("SELECT * FROM projects WHERE isWishList = 1");
const QString kDeleteSql = QStringLiteral("DELETE FROM projects WHERE id = ?");
const QString kUpdateWorkLogSql
    = QStringLiteral("UPDATE projects SET workLogRecords = ? WHERE id = ?");
const QString kReadColourIssuesSql
    = QStringLiteral("SELECT colourIssues FROM projects WHERE id = ?");
const QString kUpdateColourIssuesSql
    = QStringLiteral("UPDATE projects SET colourIssues = ? WHERE id = ?");
const QString kReadLeftoversSql = QStringLiteral("SELECT leftovers FROM projects WHERE id = ?");
const QString kUpdateLeftoversSql
    = QStringLiteral("UPDATE projects SET leftovers = ? WHERE id = ?");
const QString kReadTagsSql = QStringLiteral("SELECT tags FROM projects WHERE id = ?");
const QString kUpdateTagsSql = QStringLiteral("UPDATE projects SET tags = ? WHERE id = ?");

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

QString rowId(const SqlRow &row)
{
    const auto id = row.find("id");
    return id != row.end() && id->is_string() ? QString::fromStdString(id->get<std::string>())
                                              : QString();
}

Json workLogText(const QList<WorkLogRecord> &log)
{
    Json sessions = Json::array();
    for (const WorkLogRecord &session : log)
        sessions.push_back(session.toJson());
    return sessions.dump();
}

struct TagChange {
    QString kitId;
    QStringList previous;
    QStringList next;
};

} // namespace

PowerSyncProjectsRepository::PowerSyncProjectsRepository(
    std::shared_ptr<SyncDatabase> database, QObject *parent)
    : ProjectsRepository(parent)
    , database_(std::move(database))
{
    kitsWatch_ = watchList(kKitsSql, false);
    wishlistWatch_ = watchList(kWishlistSql, true);
}

PowerSyncProjectsRepository::~PowerSyncProjectsRepository() = default;

std::unique_ptr<SqlWatch> PowerSyncProjectsRepository::watchList(const QString &sql, bool wishlist)
{
    std::unique_ptr<SqlWatch> watch = database_->watch(sql);
    connect(watch.get(), &SqlWatch::resultsChanged, this, [this, wishlist](const SqlRows &rows) {
        QList<Project> kits = readRows(rows, wishlist ? wishlistRows_ : kitRows_);
        if (wishlist)
            onNewWishlistItems(std::move(kits));
        else
            onNewProjectItems(std::move(kits));
    });
    connect(watch.get(), &SqlWatch::errorOccurred, this, [wishlist](const QString &message) {
        logger().e((wishlist ? QStringLiteral("Reading the wishlist failed: ")
                             : QStringLiteral("Reading the kits failed: "))
            + message);
    });
    return watch;
}

QList<Project> PowerSyncProjectsRepository::readRows(const SqlRows &rows, ReadRows &previous)
{
    // Rows and kits are moved, never copied: a kit's row holds kilobytes of JSON texts.
    ReadRows current;
    current.reserve(static_cast<qsizetype>(rows.size()));
    SqlRows unread;
    QHash<QString, size_t> unreadById;
    for (const SqlRow &row : rows) {
        QString id = rowId(row);
        const auto known = previous.find(id);
        if (!id.isEmpty() && known != previous.end() && known->row == row) {
            current.emplace(std::move(id), std::move(*known));
        } else {
            unreadById.insert(std::move(id), unread.size());
            unread.push_back(row);
        }
    }
    // Logs every row that does not read (each delivery again) and leaves it out.
    for (Project &kit : projectsFromRows(unread)) {
        const QString id = kit.documentID.value_or(QString());
        const auto index = unreadById.constFind(id);
        if (!id.isEmpty() && index != unreadById.cend())
            current.emplace(id, ReadRow { std::move(unread.at(*index)), std::move(kit) });
    }
    QList<Project> kits;
    kits.reserve(current.size());
    for (const SqlRow &row : rows) {
        const auto found = current.constFind(rowId(row));
        if (found != current.cend())
            kits.append(found->kit);
    }
    previous = std::move(current);
    return kits;
}

void PowerSyncProjectsRepository::stopWatching()
{
    if (kitsWatch_)
        kitsWatch_->cancel();
    if (wishlistWatch_)
        wishlistWatch_->cancel();
    kitsWatch_.reset();
    wishlistWatch_.reset();
}

QCoro::Task<InsertProjectResult> PowerSyncProjectsRepository::insertProject(Project kit)
{
    Project stored = std::move(kit);
    stored.documentID = newRowId();
    publishInserted(stored);
    const SqlStatement insert = insertProjectStatement(*stored.documentID, stored);
    const auto database = database_;
    auto writing = database->execute(insert.sql, insert.params);
    co_await writing;
    co_return InsertProjectResult(stored);
}

QCoro::Task<> PowerSyncProjectsRepository::modifyProjectData(Project kit)
{
    if (!publishModified(kit))
        co_return;
    const SqlStatement update = updateProjectStatement(*kit.documentID, kit);
    const auto database = database_;
    auto writing = database->execute(update.sql, update.params);
    co_await writing;
}

QCoro::Task<> PowerSyncProjectsRepository::deleteProject(QString id)
{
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
    const std::optional<QList<WorkLogRecord>> log = publishAddedWorkInterval(kitId, session);
    if (!log)
        co_return;
    const SqlParams params { workLogText(*log), idParam(kitId) };
    const auto database = database_;
    auto writing = database->execute(kUpdateWorkLogSql, params);
    co_await writing;
}

QCoro::Task<> PowerSyncProjectsRepository::changeProjectColourIssues(
    QString kitId, ColourIssuesTransform transform)
{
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
        tx.execute(kUpdateColourIssuesSql, { colourIssuesText(next), idParam(kitId) });
        return next;
    };
    const auto database = database_;
    auto writing = database->writeTransaction(std::move(body));
    const std::optional<QList<ColourIssue>> changed = co_await writing;
    if (!self || !changed)
        co_return;
    if (std::optional<Project> kit = projectByDocumentId(kitId)) {
        kit->colourIssues = *changed;
        emitReplacedProject(*kit);
    }
}

QCoro::Task<> PowerSyncProjectsRepository::changeProjectLeftovers(
    QString kitId, LeftoversTransform transform)
{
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
        tx.execute(kUpdateLeftoversSql, { text, idParam(kitId) });
        return Change(std::move(next));
    };
    const auto database = database_;
    auto writing = database->writeTransaction(std::move(body));
    const Change changed = co_await writing;
    if (!self || !changed)
        co_return;
    if (std::optional<Project> kit = projectByDocumentId(kitId)) {
        kit->leftovers = *changed;
        emitReplacedProject(*kit);
    }
}

QCoro::Task<ProjectsRepository::PreviousTags> PowerSyncProjectsRepository::changeProjectTags(
    QStringList kitIds, TagsTransform transform)
{
    QPointer<PowerSyncProjectsRepository> self(this);
    auto body = [kitIds, transform = std::move(transform)](SqlTransaction &tx) {
        std::vector<TagChange> changes;
        for (const QString &kitId : kitIds) {
            const std::optional<SqlRow> row = tx.getOptional(kReadTagsSql, { idParam(kitId) });
            if (!row)
                continue;
            const QStringList previous = tagsFromText(row->value("tags", Json()));
            QStringList next = transform(kitId, previous);
            if (next == previous)
                continue;
            tx.execute(kUpdateTagsSql, { tagsText(next), idParam(kitId) });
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
            const TagChange *change = byId.take(kit.documentID.value_or(QString()));
            if (change && kit.documentID) {
                changedKits.append(kit);
                changedKits.last().tags = change->next;
            }
        }
    }
    emitReplacedProjects(changedKits);
    co_return previousTags;
}

} // namespace mosalo
