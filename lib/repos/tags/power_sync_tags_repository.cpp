/*
 * Serves the account's tags from the tags table and writes changes back to it. A watch on the
 * table turns each result into a full tag list and passes it to onTags, the same entry point that
 * create, update, delete and reorder use for their edited copy of currentTags(). Edits therefore
 * reach memory first and the database second, and a later watch result replaces the list as a
 * whole. The checks for labels, ids and positions run against the list in memory, not against the
 * table.
 */
#include "repos/tags/power_sync_tags_repository.h"

#include "platform/sync/sync_database.h"
#include "repos/tags/tag_positions.h"
#include "sync/sync_schema.h"
#include "utils/logger.h"

#include <algorithm>

namespace mosalo {

namespace {

// The id settles ties, so tags with equal positions keep the same order from one result to the
// next.
const QString kWatchTagsSql = QStringLiteral("SELECT * FROM tags ORDER BY position, id");

// The longest description a tag may carry, in UTF-16 code units after trimming.
constexpr qsizetype kMaxDescriptionLength = 500;

QList<Tag> tagsFromRows(const SqlRows &rows)
{
    QList<Tag> tags;
    tags.reserve(qsizetype(rows.size()));
    for (const SqlRow &row : rows) {
        // A row without id or name is logged by tagFromRow and left out.
        if (auto tag = tagFromRow(row))
            tags.append(std::move(*tag));
    }
    return tags;
}

// An absent text becomes a JSON null, which keeps it distinct from an empty string in the
// statement's parameters.
Json nullableText(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json();
}

// Searches for the highest position instead of taking the last tag's, so the result doesn't depend
// on the list's order: positions 1, 2.5 and 2 give 3.5.
double nextPosition(const QList<Tag> &tags)
{
    if (tags.isEmpty())
        return 1.0;
    const auto highest = std::max_element(tags.cbegin(),
        tags.cend(),
        [](const Tag &a, const Tag &b) { return a.position < b.position; });
    return highest->position + 1.0;
}

} // namespace

PowerSyncTagsRepository::PowerSyncTagsRepository(
    std::shared_ptr<SyncDatabase> database, QObject *parent)
    : TagsRepository(parent)
    , database_(std::move(database))
{
    watch_ = database_->watch(kWatchTagsSql);
    connect(watch_.get(), &SqlWatch::resultsChanged, this, [this](const SqlRows &rows) {
        onTags(tagsFromRows(rows));
    });
    // An error is only logged; the tags last passed to onTags stay as they are.
    connect(watch_.get(), &SqlWatch::errorOccurred, this, [](const QString &message) {
        logger().e(QStringLiteral("Error watching the tags: ") + message);
    });
}

PowerSyncTagsRepository::~PowerSyncTagsRepository() = default;

void PowerSyncTagsRepository::close()
{
    if (watch_) {
        watch_->cancel();
        watch_.reset();
    }
    TagsRepository::close();
}

// Gives none for a label that normalizes to nothing, and the existing tag, with its own colour,
// when the label is already taken.
QCoro::Task<std::optional<Tag>> PowerSyncTagsRepository::createTag(QString label, TagColor color)
{
    const auto normalized = normalizedTagLabel(label);
    if (!normalized)
        co_return std::nullopt;
    if (auto existing = tagByLabel(*normalized))
        co_return existing;

    Tag tag;
    tag.id = newRowId();
    tag.label = *normalized;
    tag.color = color;
    tag.position = nextPosition(currentTags());
    // A watch result read before the insert can put back a list without the newest tag. With tags
    // at 1 and 2 a first creation takes 3; if such a list returns, the next would get 3 again, so
    // it takes 4 instead.
    if (lastCreatedPosition_ && tag.position <= *lastCreatedPosition_)
        tag.position = *lastCreatedPosition_ + 1.0;
    lastCreatedPosition_ = tag.position;
    QList<Tag> next = currentTags();
    next.append(tag);
    onTags(std::move(next));

    // The local copy keeps the database alive while the coroutine is suspended; after the wait
    // only locals are used, not members.
    const std::shared_ptr<SyncDatabase> database = database_;
    SqlParams params { tag.id.toStdString(),
        tag.label.toStdString(),
        toStoredName(tag.color).toStdString(),
        Json(),
        tag.position };
    auto pending = database->execute(kInsertTagSql, std::move(params));
    co_await pending;
    co_return tag;
}

QCoro::Task<bool> PowerSyncTagsRepository::updateTag(Tag tag)
{
    const auto stored = tagById(tag.id);
    const auto label = normalizedTagLabel(tag.label);
    const QString description = tag.description.value_or(QString()).trimmed();
    // A description of exactly 500 units still passes; a rejected update changes neither memory
    // nor the table.
    if (!stored || !label || description.size() > kMaxDescriptionLength)
        co_return false;
    if (const auto sameLabel = tagByLabel(*label); sameLabel && sameLabel->id != tag.id)
        co_return false;

    // Starting from the stored tag keeps its position, whatever position the caller's copy
    // carries.
    Tag updated = *stored;
    updated.label = *label;
    updated.color = tag.color;
    updated.description = description.isEmpty() ? std::nullopt : std::optional(description);
    // An update that changes nothing counts as success, without publishing or writing.
    if (updated == *stored)
        co_return true;

    QList<Tag> next = currentTags();
    std::replace_if(
        next.begin(), next.end(), [&](const Tag &t) { return t.id == updated.id; }, updated);
    onTags(std::move(next));

    const std::shared_ptr<SyncDatabase> database = database_;
    SqlParams params { updated.label.toStdString(),
        toStoredName(updated.color).toStdString(),
        nullableText(updated.description),
        updated.id.toStdString() };
    auto pending = database->execute(kUpdateTagSql, std::move(params));
    co_await pending;
    co_return true;
}

QCoro::Task<> PowerSyncTagsRepository::deleteTag(QString id)
{
    QList<Tag> next = currentTags();
    next.removeIf([&](const Tag &tag) { return tag.id == id; });
    onTags(std::move(next));

    // Kits keep the id in their own tag lists; readers of a kit's tags skip ids without a tag.
    const std::shared_ptr<SyncDatabase> database = database_;
    SqlParams params { id.toStdString() };
    auto pending = database->execute(kDeleteTagSql, std::move(params));
    co_await pending;
}

QCoro::Task<> PowerSyncTagsRepository::reorderTags(QStringList orderedIds)
{
    const QList<TagPositionChange> changes = tagPositionsAfterReorder(currentTags(), orderedIds);
    if (changes.isEmpty())
        co_return;

    QList<Tag> next = currentTags();
    for (Tag &tag : next) {
        const auto change = std::find_if(
            changes.cbegin(), changes.cend(), [&](const auto &c) { return c.id == tag.id; });
        if (change != changes.cend())
            tag.position = change->position;
    }
    // The loop changed positions but left the tags in their old places, so the list is sorted
    // before it is published.
    onTags(sortedByPosition(std::move(next)));

    // One transaction, so that another device never sees half a reorder.
    const std::shared_ptr<SyncDatabase> database = database_;
    // Captures the changes by value, so the transaction's callback doesn't depend on this
    // coroutine's locals.
    auto writePositions = [changes](SqlTransaction &tx) {
        for (const TagPositionChange &change : changes) {
            SqlParams params { change.position, change.id.toStdString() };
            tx.execute(kUpdateTagPositionSql, params);
        }
    };
    auto pending = database->writeTransaction(std::move(writePositions));
    co_await pending;
}

} // namespace mosalo
