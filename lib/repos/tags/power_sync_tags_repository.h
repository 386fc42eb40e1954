#pragma once

#include "repos/tags/tags_repository.h"

#include <memory>
#include <optional>

namespace mosalo {
class SqlWatch;
class SyncDatabase;

// The account's tags in the synchronised `tags` table. Changes are published from memory first
// and then written; the table watch then publishes what the table holds, so a failed write is
// undone on screen by the next delivery.
class PowerSyncTagsRepository final : public TagsRepository {
    Q_OBJECT
public:
    explicit PowerSyncTagsRepository(
        std::shared_ptr<SyncDatabase> database, QObject *parent = nullptr);
    ~PowerSyncTagsRepository() override;

    QCoro::Task<std::optional<Tag>> createTag(QString label, TagColor color) override;
    QCoro::Task<bool> updateTag(Tag tag) override;
    QCoro::Task<> deleteTag(QString id) override;
    QCoro::Task<> reorderTags(QStringList orderedIds) override;

    // Cancels the table watch, then ends the stream.
    void close() override;

private:
    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<SqlWatch> watch_;
    // The place given to the last tag made here. The table's watch can deliver a list from
    // before that tag's row was written; the next tag still goes after it.
    std::optional<double> lastCreatedPosition_;
};

} // namespace mosalo
