#pragma once

#include "platform/sync/sync_types.h"

#include <QNetworkRequest>

#include <memory>
#include <optional>

namespace mosalo {

// The credentials of the last fetchCredentials() call, shared by the download stream and the
// upload loop. They are fetched again after invalidate() and when fewer than 30 s remain.
class SyncCredentialsCache final {
public:
    explicit SyncCredentialsCache(std::shared_ptr<SyncBackendConnector> connector);

    // Absent when nobody is signed in; throws when fetching fails or the endpoint is not an
    // http(s) address with a host.
    QCoro::Task<std::optional<SyncCredentials>> credentials();
    void invalidate() { cached_.reset(); }

    // A request to `path` under the endpoint with the token and the JSON headers.
    static QNetworkRequest request(const SyncCredentials &credentials, const QString &path);

private:
    std::shared_ptr<SyncBackendConnector> connector_;
    std::optional<SyncCredentials> cached_;
};

} // namespace mosalo
