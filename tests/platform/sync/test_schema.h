#pragma once

#include "platform/sync/sync_types.h"

namespace mosalo::test {

// A small schema for the sync client's tests: a kits-like table with text, integer and real
// columns (an update records the previous value of its notes), a second synchronised table and
// a local-only one.
inline SyncSchema syncTestSchema()
{
    return SyncSchema { {
        SyncTable { QStringLiteral("projects"),
            { { QStringLiteral("name"), SyncColumnType::text },
                { QStringLiteral("count"), SyncColumnType::integer },
                { QStringLiteral("price"), SyncColumnType::real },
                { QStringLiteral("notes"), SyncColumnType::text } },
            false,
            {},
            { QStringLiteral("notes") } },
        SyncTable { QStringLiteral("tags"),
            { { QStringLiteral("label"), SyncColumnType::text },
                { QStringLiteral("position"), SyncColumnType::real } },
            false },
        SyncTable {
            QStringLiteral("drafts"), { { QStringLiteral("body"), SyncColumnType::text } }, true },
    } };
}

} // namespace mosalo::test
