#pragma once

#include "sync_stream_session.h"

#include <QObject>

#include <optional>
#include <vector>

class QHttpServerRequest;
class QHttpServerResponse;

namespace mosalo::devserver {

class DevServer;

// The stand-in sync service: POST /sync/sync/stream opens an account's download stream, and
// GET /sync/write-checkpoint2.json records a client's write checkpoint. It keeps the open streams
// and tells those of an account when the account's data or a client's write checkpoint moved.
class SyncServiceRoutes final : public QObject {
    Q_OBJECT
public:
    explicit SyncServiceRoutes(DevServer &server, QObject *parent = nullptr);
    ~SyncServiceRoutes() override;

    // Applies to streams opened afterwards.
    void setStreamSettings(const SyncStreamSettings &settings) { settings_ = settings; }
    [[nodiscard]] int openStreamCount() const { return int(sessions_.size()); }

    // When the token of an "authorization" header ends: an ID token is a JWT whose payload
    // carries "exp"; a token without one counts as valid for `fallback` from now. It reads only
    // the expiry of a token that has already been checked.
    [[nodiscard]] static QDeadlineTimer tokenDeadline(
        const QByteArray &authorization, std::chrono::milliseconds fallback);

private:
    void openStream(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    QHttpServerResponse recordWriteCheckpoint(const QHttpServerRequest &request);
    void refreshStreams(const QString &uid, const std::optional<QString> &clientId);
    // Ends the account's streams whose token no longer counts (a password change or deletion).
    void endRevokedStreams(const QString &uid);
    void forget(SyncStreamSession *session);

    DevServer &server_;
    SyncStreamSettings settings_;
    // Children of this object; a finished session is removed here and deleted later.
    std::vector<SyncStreamSession *> sessions_;
};

} // namespace mosalo::devserver
