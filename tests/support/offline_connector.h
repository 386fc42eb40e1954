#pragma once

#include "platform/sync/sync_database.h"
#include "platform/sync/sync_types.h"

#include <optional>

namespace mosalo::test {

// The sync connection of an account that never downloads: each queued change is taken at once,
// as a service that stored it would, so the upload loop never waits to try again.
class OfflineConnector final : public SyncBackendConnector {
public:
    QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> uploadData(SyncDatabase &database) override
    {
        auto batch = co_await database.getCrudBatch(100);
        if (batch)
            co_await batch->complete(std::nullopt);
    }
};

} // namespace mosalo::test
