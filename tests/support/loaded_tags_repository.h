#pragma once

#include "repos/tags/power_sync_tags_repository.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace mosalo::test {

// The account's tags repository once its first list came from the database: a tag created
// before that could be replaced on screen by the table's first, older result.
[[nodiscard]] inline std::unique_ptr<PowerSyncTagsRepository> loadedTagsRepository(
    std::shared_ptr<SyncDatabase> database)
{
    auto tags = std::make_unique<PowerSyncTagsRepository>(std::move(database));
    QSignalSpy loaded(&tags->tagsStream(), &ReplayingValueBase::changed);
    if (!QTest::qWaitFor([&] { return !loaded.isEmpty(); }))
        return nullptr;
    return tags;
}

} // namespace mosalo::test
