#pragma once

#include "sync_store.h"
#include "utils/json_fwd.h"

#include <QDeadlineTimer>
#include <QHttpServerResponder>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QTcpSocket;
class QTimer;

namespace mosalo::devserver {

struct SyncStreamSettings {
    std::chrono::milliseconds keepaliveInterval { 20000 };
    // A token that carries no expiry of its own counts as valid this long after its stream opens.
    std::chrono::milliseconds tokenLifetime { std::chrono::hours(1) };
    // An extra keepalive this long before the token ends, so that the client fetches a new one.
    std::chrono::milliseconds expiryWarning { 20000 };
};

// What a client asked for when it opened its stream.
struct SyncStreamRequest {
    QString uid;
    std::optional<QString> clientId;
    bool rawData = false;
    // The last op id the client holds of the account's bucket.
    qint64 after = 0;
    QDeadlineTimer tokenDeadline;
    // When the stream's token was issued (seconds since the epoch), to tell whether a later
    // password change revoked it.
    qint64 tokenIssuedAtSecs = 0;
};

// One open download stream: a chunked NDJSON response that stays open, sending the account's
// checkpoints, ops and keepalives until the client goes away or its token ends. It never writes
// to a socket that is gone; it says `finished` once, and its owner then deletes it.
class SyncStreamSession final : public QObject {
    Q_OBJECT
public:
    SyncStreamSession(SyncStore &store,
        QHttpServerResponder &&responder,
        SyncStreamRequest request,
        const SyncStreamSettings &settings,
        QObject *parent = nullptr);
    ~SyncStreamSession() override;

    [[nodiscard]] const QString &uid() const { return request_.uid; }
    [[nodiscard]] const std::optional<QString> &clientId() const { return request_.clientId; }
    [[nodiscard]] qint64 tokenIssuedAtSecs() const { return request_.tokenIssuedAtSecs; }
    // The bucket that holds every row of the account `uid`.
    [[nodiscard]] static QString bucketName(const QString &uid);

    // Sends the response head and the first checkpoint with the ops after the client's.
    void start();
    // Sends a checkpoint diff and the new ops when the account's data or this client's write
    // checkpoint moved since the last checkpoint.
    void refresh();
    // Tells the client that its token has ended and closes the stream, as when the token runs
    // out; for a token revoked before its end.
    void endAsTokenEnded();

Q_SIGNALS:
    void finished();

private:
    void sendCheckpoint(bool isFirst);
    void sendOps(qint64 after, qint64 upTo);
    void sendKeepalive();
    bool writeLine(const Json &line);
    [[nodiscard]] bool isWritable() const;
    void finish();

    SyncStore &store_;
    QHttpServerResponder responder_;
    QPointer<QTcpSocket> socket_;
    SyncStreamRequest request_;
    QString bucket_;
    QTimer *keepalive_ = nullptr;
    QTimer *expiryWarning_ = nullptr;
    QTimer *expiry_ = nullptr;
    // What the last checkpoint line told the client; ops up to sentOpId_ have been sent.
    SyncBucketState sentState_;
    std::optional<qint64> sentWriteCheckpoint_;
    qint64 sentOpId_ = 0;
    bool isFinished_ = false;
};

} // namespace mosalo::devserver
