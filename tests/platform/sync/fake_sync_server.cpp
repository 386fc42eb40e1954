/*
 * Speaks just enough HTTP over a loopback socket to play the sync service. Each accepted socket
 * collects bytes until its request is complete, then the request is recorded and answered by path:
 * a stream that stays open, a write checkpoint, or 404. The public queues and values are read when
 * a request arrives, so a test sets them beforehand and uses send and endStream once the stream is
 * open.
 */
#include "fake_sync_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace mosalo::test {

namespace {

// Builds a whole answer with its length, and announces the close since a connection serves one
// request.
QByteArray response(int status, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status)
        + " Status\r\nContent-Type: application/json\r\n" + "Content-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

FakeSyncServer::FakeSyncServer()
    : server_(new QTcpServer(this))
{
    clock_.start();
    // Port 0 lets the system pick a free port, which endpoint() reads back, so servers in parallel
    // test runs do not collide.
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &FakeSyncServer::accept);
}

FakeSyncServer::~FakeSyncServer()
{
    if (stream_)
        stream_->abort();
}

QString FakeSyncServer::endpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort());
}

void FakeSyncServer::accept()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // The socket itself is the receiver here, so this connection survives the disconnect(this)
        // in readRequest and the socket is still freed.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeSyncServer::readRequest(QTcpSocket *socket)
{
    // A request may come in several pieces, so the bytes so far are kept on the socket and parsing
    // starts over with each piece.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    request.receivedAtMs = clock_.elapsed();
    qsizetype contentLength = 0;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "authorization")
            request.authorization = value;
        else if (name == "accept")
            request.accept = value;
        else if (name == "content-type")
            request.contentType = value;
        else if (name == "content-length")
            contentLength = value.toLongLong();
    }
    // The 4 is the blank line after the headers: with headerEnd at 120 and a content length of 30,
    // 154 bytes are needed.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return;
    const QByteArray body = buffer.mid(headerEnd + 4, contentLength);
    socket->setProperty("buffer", QByteArray());
    // Ends reading from this socket, so later bytes on it are not taken for a second request.
    socket->disconnect(this);
    request.body = parseJsonOrDiscarded(body.toStdString());

    if (request.path.startsWith("/sync/stream")) {
        streamRequests.push_back(request);
        // The request is recorded before this check, so refused ones count too. Each status serves
        // one request: with 401 and 503 queued, the third request opens a stream.
        if (!refuseStreams.empty()) {
            const int status = refuseStreams.front();
            refuseStreams.pop_front();
            socket->write(response(status, R"({"error":{"code":"PSYNC_S2103","status":401}})"));
            socket->disconnectFromHost();
            return;
        }
        // One stream is held at a time, so a reconnecting client replaces its former stream.
        if (stream_)
            stream_->abort();
        stream_ = socket;
        // No content length is given, so the body lasts until the connection closes.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n\r\n");
        Q_EMIT streamOpened();
        return;
    }
    if (request.path.startsWith("/write-checkpoint2.json")) {
        checkpointRequests.push_back(request);
        socket->write(response(200,
            writeCheckpointAnswer.value_or(
                R"({"data":{"write_checkpoint":")" + writeCheckpoint + "\"}}")));
        socket->disconnectFromHost();
        return;
    }
    socket->write(response(404, "{}"));
    socket->disconnectFromHost();
}

void FakeSyncServer::send(const Json &line)
{
    sendRaw(QByteArray::fromStdString(line.dump()));
}

void FakeSyncServer::sendRaw(const QByteArray &line)
{
    if (stream_) {
        stream_->write(line + "\n");
        stream_->flush();
    }
}

void FakeSyncServer::endStream()
{
    // Closes once pending lines are written. The pointer is cleared at once, so hasOpenStream is
    // false even while the socket is still closing.
    if (stream_)
        stream_->disconnectFromHost();
    stream_ = nullptr;
}

} // namespace mosalo::test
