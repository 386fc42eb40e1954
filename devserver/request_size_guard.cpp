#include "request_size_guard.h"

#include "json_response.h"
#include "utils/json.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QHttpServerRouterRule>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <optional>

#include <sys/socket.h>

namespace mosalo::devserver {

namespace {

// A request head larger than this is left to the HTTP server, which refuses it.
constexpr qsizetype kMaxHeadBytes = 96 * 1024;
// How long a refused connection's further bytes are read and dropped before it is closed.
constexpr int kDrainMs = 2000;

Json oversizedBody(qint64 limit)
{
    return Json { { "error",
        { { "status", 413 },
            { "message",
                "The request body is larger than " + std::to_string(limit) + " bytes" } } } };
}

// Whether the body of `request`, or the size it announced, is larger than its route takes.
bool isOversized(const QHttpServerRequest &request)
{
    const qint64 limit = maxBodyBytes(request);
    if (request.body().size() > limit)
        return true;
    bool isNumber = false;
    const qint64 announced = request.value("content-length").trimmed().toLongLong(&isNumber);
    return isNumber && announced > limit;
}

// A rule that matches any oversized request, whatever its path and method, and no other.
class RequestSizeGuard final : public QHttpServerRouterRule {
public:
    using QHttpServerRouterRule::QHttpServerRouterRule;

protected:
    bool matches(const QHttpServerRequest &request, QRegularExpressionMatch *) const override
    {
        return isOversized(request);
    }
};

// Follows one connection's requests through their heads and bodies by peeking at each arrival
// before the HTTP server reads it, and refuses the connection when a body is too large.
class ConnectionWatch final : public QObject {
public:
    explicit ConnectionWatch(QTcpSocket *socket)
        : QObject(socket)
        , socket_(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionWatch::arrived);
    }

private:
    enum class Stage { head, body, chunkSize, chunkData, chunkEnd, trailer, ignored };

    void arrived()
    {
        const QByteArray bytes = socket_->peek(socket_->bytesAvailable());
        qsizetype at = 0;
        while (at < bytes.size() && stage_ != Stage::ignored) {
            if (!step(bytes, at)) {
                refuse();
                return;
            }
        }
    }

    // Takes what the current stage needs from `bytes` at `at`; false when the request is too
    // large.
    bool step(const QByteArray &bytes, qsizetype &at)
    {
        switch (stage_) {
        case Stage::head:
        case Stage::chunkSize:
        case Stage::trailer: {
            const qsizetype end = bytes.indexOf('\n', at);
            const qsizetype taken = end < 0 ? bytes.size() : end + 1;
            line_ += bytes.mid(at, taken - at);
            headBytes_ += taken - at;
            at = taken;
            if (headBytes_ > kMaxHeadBytes) {
                stage_ = Stage::ignored;
                return true;
            }
            if (end < 0)
                return true;
            return lineEnded(line_.trimmed());
        }
        case Stage::body:
        case Stage::chunkData: {
            const qsizetype taken = qMin<qint64>(left_, bytes.size() - at);
            at += taken;
            left_ -= taken;
            if (left_ == 0)
                stage_ = stage_ == Stage::body ? Stage::head : Stage::chunkEnd;
            return true;
        }
        case Stage::chunkEnd: {
            // The line break after a chunk's data.
            const qsizetype end = bytes.indexOf('\n', at);
            at = end < 0 ? bytes.size() : end + 1;
            if (end >= 0)
                stage_ = Stage::chunkSize;
            return true;
        }
        case Stage::ignored:
            at = bytes.size();
            return true;
        }
        return true;
    }

    // One whole line of the head, a chunk's size or a trailer, trimmed.
    bool lineEnded(const QByteArray &line)
    {
        line_.clear();
        switch (stage_) {
        case Stage::head:
            if (!line.isEmpty()) {
                head_.append(line);
                return true;
            }
            if (head_.isEmpty())
                return true; // blank lines between requests
            return headEnded();
        case Stage::chunkSize: {
            bool isNumber = false;
            const qint64 size = line.split(';').constFirst().trimmed().toLongLong(&isNumber, 16);
            if (!isNumber || size < 0) {
                stage_ = Stage::ignored; // the HTTP server refuses it
                return true;
            }
            received_ += size;
            headBytes_ = 0;
            if (received_ > limit_)
                return false;
            left_ = size;
            stage_ = size == 0 ? Stage::trailer : (size > 0 ? Stage::chunkData : Stage::chunkEnd);
            return true;
        }
        case Stage::trailer:
            if (line.isEmpty()) {
                stage_ = Stage::head;
                headBytes_ = 0;
            }
            return true;
        default:
            return true;
        }
    }

    bool headEnded()
    {
        const QList<QByteArray> requestLine = head_.constFirst().split(' ');
        const QByteArray method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        limit_ = maxBodyBytes(method, QUrl(QString::fromLatin1(target)).path());
        std::optional<qint64> announced;
        bool chunked = false;
        for (qsizetype i = 1; i < head_.size(); ++i) {
            const QByteArray &field = head_.at(i);
            const qsizetype colon = field.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = field.left(colon).trimmed().toLower();
            const QByteArray value = field.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool isNumber = false;
                const qint64 length = value.toLongLong(&isNumber);
                announced = isNumber ? std::optional(length) : std::nullopt;
            } else if (name == "transfer-encoding") {
                chunked = value.toLower().contains("chunked");
            }
        }
        head_.clear();
        headBytes_ = 0;
        received_ = 0;
        if (chunked) {
            stage_ = Stage::chunkSize;
            return true;
        }
        if (announced && *announced > limit_)
            return false;
        left_ = announced.value_or(0);
        stage_ = left_ > 0 ? Stage::body : Stage::head;
        return true;
    }

    // Answers 413 and closes the connection; the HTTP server reads nothing more of it.
    void refuse()
    {
        stage_ = Stage::ignored;
        QObject::disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
        if (socket_->isTransactionStarted())
            socket_->commitTransaction();
        socket_->readAll();
        const QByteArray body = QByteArray::fromStdString(oversizedBody(limit_).dump());
        socket_->write("HTTP/1.1 413 Payload Too Large\r\n"
                       "Content-Type: application/json\r\n"
                       "Connection: close\r\n"
                       "Content-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // What the client still sends is dropped, never kept, until it stops or the time is up;
        // closing at once could reset the connection before the client reads the answer.
        connect(socket_, &QTcpSocket::readyRead, this, [this] { socket_->readAll(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
            if (socket_->bytesToWrite() == 0)
                ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
        });
        QTimer::singleShot(kDrainMs, this, [socket = QPointer<QTcpSocket>(socket_)] {
            if (socket)
                socket->abort();
        });
    }

    QTcpSocket *socket_;
    Stage stage_ = Stage::head;
    QByteArray line_;
    QList<QByteArray> head_;
    // The bytes of the head (or the chunk lines) read so far.
    qint64 headBytes_ = 0;
    qint64 limit_ = kMaxJsonBodyBytes;
    qint64 left_ = 0;
    qint64 received_ = 0;
};

} // namespace

qint64 maxBodyBytes(const QByteArray &method, const QString &path)
{
    if (method == "PUT" && path.startsWith(QLatin1String("/photos/")))
        return kMaxPhotoBodyBytes;
    if (method == "POST"
        && (path == QLatin1String("/api/legend-scan") || path == QLatin1String("/api/kit-check")))
        return kMaxPhotoBodyBytes;
    return kMaxJsonBodyBytes;
}

qint64 maxBodyBytes(const QHttpServerRequest &request)
{
    QByteArray method;
    if (request.method() == QHttpServerRequest::Method::Put)
        method = "PUT";
    else if (request.method() == QHttpServerRequest::Method::Post)
        method = "POST";
    return maxBodyBytes(method, request.url().path());
}

void RequestSizeGuardServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // Connected before the HTTP server takes the socket, so the watch sees each arrival first.
    new ConnectionWatch(socket);
    addPendingConnection(socket);
}

void addRequestSizeGuard(QHttpServer &http)
{
    // The pattern is never used: the rule matches by size alone.
    http.route<RequestSizeGuard>(QStringLiteral("/"), [](const QHttpServerRequest &request) {
        return jsonResponse(oversizedBody(maxBodyBytes(request)),
            QHttpServerResponder::StatusCode::PayloadTooLarge);
    });
}

} // namespace mosalo::devserver
