/*
 * Gives tag tests a real database with the repositories over it, and reads back what ended up in
 * the rows and in analytics. A test stores its tags and kits first, then calls open(), which
 * builds the repositories and waits for their first lists; tags() and projects() dereference null
 * before that. The stored… methods query the database directly, so they show what was written and
 * not what a repository holds in memory.
 */
#include "tags_test_account.h"

#include "platform/sync/sqlite_sync_database.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "support/await_task.h"
#include "support/recording_analytics_sink.h"
#include "sync/sync_schema.h"

#include <QSignalSpy>
#include <QTest>

namespace mosalo::test {

TagsTestAccount::TagsTestAccount()
    : sink_(std::make_shared<RecordingAnalyticsSink>())
{
    AnalyticsCollectorSettings collector;
    // Nothing is sent: the collector is never started and would wait an hour.
    collector.endpoint = QStringLiteral("http://127.0.0.1:9/api/events");
    collector.surface = QStringLiteral("linux");
    collector.flushDelay = std::chrono::hours(1);
    // The sink is shared with the manager, so events() can read the calls the manager makes on it.
    analytics_ = std::make_unique<AnalyticsManager>(
        sink_, std::make_unique<AnalyticsCollectorClient>(collector, offlineCollectorSources()));
}

TagsTestAccount::~TagsTestAccount()
{
    // Both are null if open() was never called. They are closed and destroyed here, while account_
    // and its database still exist.
    if (projects_)
        projects_->close();
    if (tags_)
        tags_->close();
    projects_.reset();
    tags_.reset();
}

std::shared_ptr<SyncDatabase> TagsTestAccount::database() const
{
    return account_.database();
}

void TagsTestAccount::storeTags(const QList<Tag> &tags)
{
    // The list is captured by copy, so the write does not depend on the caller's reference. All
    // tags go into one transaction.
    auto write = [tags](SqlTransaction &tx) {
        for (const Tag &tag : tags) {
            // The values are bound by position and must follow the column order of kInsertTagSql.
            // A tag without a note stores null, not an empty text.
            tx.execute(kInsertTagSql,
                { tag.id.toStdString(),
                    tag.label.toStdString(),
                    toStoredName(tag.color).toStdString(),
                    tag.description ? Json(tag.description->toStdString()) : Json(),
                    tag.position });
        }
    };
    awaitTask(account_.database()->writeTransaction(std::move(write)));
}

void TagsTestAccount::storeKits(const QList<Project> &kits)
{
    for (const Project &kit : kits) {
        // documentID is dereferenced unchecked, so every kit needs one; testKit sets it.
        const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
        awaitTask(account_.database()->execute(insert.sql, insert.params));
    }
}

bool TagsTestAccount::open()
{
    tags_ = std::make_unique<PowerSyncTagsRepository>(account_.database());
    QSignalSpy tagsLoaded(&tags_->tagsStream(), &ReplayingValueBase::changed);
    projects_ = std::make_unique<PowerSyncProjectsRepository>(account_.database());
    QSignalSpy kitsLoaded(projects_.get(), &ProjectsRepository::projectsChanged);
    QSignalSpy wishlistLoaded(projects_.get(), &ProjectsRepository::wishlistChanged);
    // Kits and wishlist are announced by separate signals, so both are awaited along with the
    // tags. qWaitFor runs the event loop and gives false on timeout.
    return QTest::qWaitFor([&] {
        return !tagsLoaded.isEmpty() && !kitsLoaded.isEmpty() && !wishlistLoaded.isEmpty();
    });
}

std::optional<QStringList> TagsTestAccount::storedKitTags(const QString &id) const
{
    const auto row = awaitTask(account_.database()->getOptional(
        QStringLiteral("SELECT tags FROM projects WHERE id = ?"), { id.toStdString() }));
    if (!row)
        return std::nullopt;
    return tagsFromText(row->value("tags", Json()));
}

QStringList TagsTestAccount::storedTagLabels() const
{
    QStringList labels;
    const SqlRows rows = awaitTask(account_.database()->getAll(
        QStringLiteral("SELECT label FROM tags ORDER BY position, id"), {}));
    for (const SqlRow &row : rows)
        labels << QString::fromStdString(row["label"].get<std::string>());
    return labels;
}

QStringList TagsTestAccount::events(const QString &name) const
{
    QStringList named;
    for (const QString &call : sink_->calls) {
        // The bracket makes the match exact: "open" finds "open(…)" but not "opened(…)".
        if (call.startsWith(name + QLatin1Char('(')))
            named << call;
    }
    return named;
}

Tag testTag(const QString &id, const QString &label, double position)
{
    return Tag { id, label, TagColor::blue, std::nullopt, position };
}

Project testKit(const QString &id, const QStringList &tagIds, bool wishlist)
{
    // The wishlist flag goes into both the status and isWishList, so the two agree.
    Project kit = Project::createEmptyProject(
        wishlist ? ProjectStatusTypes::wishList : ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = QStringLiteral("Kit ") + id;
    kit.edit().isWishList = wishlist;
    kit.edit().tags = tagIds;
    return kit;
}

} // namespace mosalo::test
