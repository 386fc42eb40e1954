#pragma once

#include "utils/json.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <deque>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace mosalo::test {

// A scripted stand-in of the sync service on a free loopback port: it keeps each
// POST /sync/stream open and sends the lines a test gives it, answers
// GET /write-checkpoint2.json with a chosen checkpoint, and records every request.
class FakeSyncServer final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path; // with the query
        QByteArray authorization;
        QByteArray accept;
        QByteArray contentType;
        Json body;
        qint64 receivedAtMs = 0; // on the server's own monotonic clock
    };

    FakeSyncServer();
    ~FakeSyncServer() override;

    [[nodiscard]] QString endpoint() const;

    void send(const Json &line);
    void sendRaw(const QByteArray &line);
    void endStream();
    [[nodiscard]] bool hasOpenStream() const { return !stream_.isNull(); }

    std::vector<Request> streamRequests;
    std::vector<Request> checkpointRequests;
    // Statuses to answer the next stream requests with instead of opening a stream.
    std::deque<int> refuseStreams;
    QByteArray writeCheckpoint = "1";
    // When set, the whole body of the write checkpoint answers instead.
    std::optional<QByteArray> writeCheckpointAnswer;

Q_SIGNALS:
    void streamOpened();

private:
    void accept();
    void readRequest(QTcpSocket *socket);

    QTcpServer *server_ = nullptr;
    QPointer<QTcpSocket> stream_;
    QElapsedTimer clock_;
};

} // namespace mosalo::test
