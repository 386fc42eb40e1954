#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QtGlobal>

class QHttpServer;
class QHttpServerRequest;
class QString;

namespace mosalo::devserver {

// The largest request body a route of the stand-in reads. Its JSON requests are small; only the
// photo storage, the legend reader and the kit check take more, a photo of up to
// kMaxPhotoBodyBytes.
inline constexpr qint64 kMaxJsonBodyBytes = 1024 * 1024;
inline constexpr qint64 kMaxPhotoBodyBytes = 8 * 1024 * 1024;

// The largest body a request with this method ("PUT") and path takes.
[[nodiscard]] qint64 maxBodyBytes(const QByteArray &method, const QString &path);
[[nodiscard]] qint64 maxBodyBytes(const QHttpServerRequest &request);

// The stand-in's listening socket. It watches every connection's bytes as they arrive, ahead
// of the HTTP server, and answers a request whose announced Content-Length is larger than its
// route takes with 413 as soon as its head has arrived, before any of its body is read; a body
// without an announced length (chunked) is refused as soon as it passes the limit. A refused
// connection gets {"error": {"status": 413, "message": …}} and "Connection: close", the HTTP
// server never sees the request, and what the client still sends is read and dropped for a
// moment, so that it can read the answer, before the connection is closed. (QHttpServer hands
// a request to its routes only once the whole body is in memory.)
class RequestSizeGuardServer final : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};

// Answers every request whose body, or announced Content-Length, is larger than its route takes
// with the same 413 before any route sees it, for a request that reached the HTTP server by
// another way than RequestSizeGuardServer. It is the first rule of the router, which tries its
// rules in the order they were added, so it must be added before every route.
void addRequestSizeGuard(QHttpServer &http);

} // namespace mosalo::devserver
