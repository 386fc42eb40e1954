#pragma once

#include "platform/sync/sync_types.h"

#include <QObject>

#include <memory>

class QTimer;

namespace mosalo {

class SqliteSyncDatabase;
class SyncCredentialsCache;

// Hands the upload queue to the connector, one uploadData call at a time, while the queue is
// not empty; backs off after a failure or a batch that was not completed. When the queue is
// empty it asks the service for a write checkpoint, so that the download can publish once the
// service has our writes.
class SyncUploadLoop final : public QObject {
    Q_OBJECT
public:
    SyncUploadLoop(SqliteSyncDatabase *database,
        std::shared_ptr<SyncBackendConnector> connector,
        std::shared_ptr<SyncCredentialsCache> credentials);
    ~SyncUploadLoop() override;

    // Starts a cycle soon (throttled).
    void trigger();
    void stop();

private:
    QCoro::Task<> cycle();
    QCoro::Task<> requestWriteCheckpoint();

    SqliteSyncDatabase *database_ = nullptr;
    std::shared_ptr<SyncBackendConnector> connector_;
    std::shared_ptr<SyncCredentialsCache> credentials_;
    QTimer *throttle_ = nullptr;
    bool running_ = false;
    bool again_ = false;
    bool stopped_ = false;
};

} // namespace mosalo
