#pragma once

#include "platform/sync/sync_protocol.h"
#include "platform/sync/sync_types.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QNetworkReply;
class QTimer;

namespace mosalo {

class SqliteSyncDatabase;
class SyncCredentialsCache;

// The download side: keeps one streaming request to the sync service open, stores the ops it
// brings, validates checkpoints and publishes them into the tables when the upload queue is
// empty and the service has acknowledged our writes. Reconnects after every end of the stream.
// Lines are handled one after the other, each through the writer.
class SyncStreamClient final : public QObject {
    Q_OBJECT
public:
    SyncStreamClient(
        SqliteSyncDatabase *database, std::shared_ptr<SyncCredentialsCache> credentials);
    ~SyncStreamClient() override;

    void start();
    void stop();
    // The upload queue became empty: a withheld checkpoint may be published now.
    void uploadQueueDrained();

private:
    QCoro::Task<> connectStream(quint64 generation);
    void readAvailable();
    void streamFinished();
    QCoro::Task<> pump(quint64 generation);
    QCoro::Task<> handleLine(QByteArray line, quint64 generation);
    QCoro::Task<> completeCheckpoint(sync_protocol::Checkpoint checkpoint, quint64 generation);
    QCoro::Task<> tryPublish(quint64 generation);
    // Drops the stream and reconnects after `delay`; `error` goes into the status when set.
    void endStream(
        std::optional<QString> error, std::chrono::milliseconds delay, bool invalidateCredentials);

    SqliteSyncDatabase *database_ = nullptr;
    std::shared_ptr<SyncCredentialsCache> credentials_;
    // Bumped whenever a stream ends: coroutines of an older stream stop at their next step.
    quint64 generation_ = 0;
    QPointer<QNetworkReply> reply_;
    QByteArray buffer_;
    std::deque<QByteArray> lines_;
    bool pumping_ = false;
    bool publishing_ = false;
    bool finished_ = false;
    bool sawFirstLine_ = false;
    bool stopped_ = true;
    std::optional<sync_protocol::Checkpoint> target_;
    // Validated, but withheld until the uploads are done.
    std::optional<sync_protocol::Checkpoint> pendingPublish_;
    QTimer *idle_ = nullptr;
    QTimer *reconnect_ = nullptr;
};

} // namespace mosalo
