/*
 * Keeps one program per user by exchanging one line over a local socket. A later start's
 * handOver() connects, sends its link and a newline, and waits for kTaken; the running program's
 * accept() reads that line, answers, and emits linkReceived, or showRequested when the line is
 * empty. listen() calls handOver() itself to tell a leftover socket file from a live program
 * before it removes the file.
 */
#include "single_instance.h"

#include "utils/logger.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace mosalo {

namespace {

// A link is a short address; a longer message is no start of this program.
constexpr qint64 kMaxMessageBytes = 16 * 1024;
// How long a connected start may take to send its message.
constexpr int kMessageWaitMs = 5000;
const QByteArray kTaken = QByteArrayLiteral("taken\n");

} // namespace

QString programInstanceName()
{
    // The runtime folder is the user's own (0700); without one, the temporary folder with the
    // user's id in the name.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("mosalo.instance"));
    return QDir::temp().filePath(QStringLiteral("mosalo-%1.instance").arg(::getuid()));
}

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , name_(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    close();
}

HandOver SingleInstance::handOver(
    const std::optional<QString> &link, std::chrono::milliseconds wait) const
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    // The wait applies to each blocking step, so the whole call can last several times as long.
    const int waitMs = int(wait.count());
    if (!socket.waitForConnected(waitMs))
        return HandOver::noneRunning;
    // No link becomes an empty line, which the receiver takes as the wish to be shown.
    socket.write(link.value_or(QString()).toUtf8() + '\n');
    if (!socket.waitForBytesWritten(waitMs)) {
        logger().w(QStringLiteral("The running program took no link: ") + socket.errorString());
        return HandOver::unanswered;
    }
    QByteArray answer;
    // The socket is a stream, so the answer may come in pieces: after "tak", at most 3 more of the
    // 6 bytes are read. A newline, 6 bytes, a timeout or a disconnect ends the loop, and the
    // comparison below decides.
    while (!answer.endsWith('\n') && answer.size() < kTaken.size()) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(waitMs))
            break;
        answer += socket.read(kTaken.size() - answer.size());
    }
    if (answer != kTaken) {
        logger().w(QStringLiteral("The running program did not confirm the link"));
        return HandOver::unanswered;
    }
    return HandOver::taken;
}

bool SingleInstance::listen()
{
    if (server_)
        return true;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name_)) {
        // A socket file nobody answers on is what a program that ended without closing left.
        if (server->serverError() == QAbstractSocket::AddressInUseError
            && handOver(std::nullopt, std::chrono::milliseconds(500)) == HandOver::noneRunning) {
            QLocalServer::removeServer(name_);
            server->listen(name_);
        }
    }
    if (!server->isListening()) {
        logger().w(
            QStringLiteral("Other starts cannot reach this program: ") + server->errorString());
        delete server;
        return false;
    }
    // Set only once listening, so a failed listen() leaves nothing behind and can be called again.
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::close()
{
    if (!server_)
        return;
    server_->close();
    delete server_;
    server_ = nullptr;
}

bool SingleInstance::isListening() const
{
    return server_ && server_->isListening();
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        // The server is the parent of its pending sockets; moving them here lets an exchange
        // finish after close() has deleted the server.
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A start that sends nothing in time is dropped.
        QTimer::singleShot(kMessageWaitMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // More data may arrive after the line was handled; the mark keeps each connection to
            // one answer and one signal.
            if (socket->property("done").toBool())
                return;
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessageBytes)
                    socket->abort();
                return;
            }
            socket->setProperty("done", true);
            const QString link = QString::fromUtf8(socket->readLine(kMaxMessageBytes)).trimmed();
            socket->write(kTaken);
            // Bytes still waiting to be written go out before the socket closes, so the answer is
            // not cut off.
            socket->disconnectFromServer();
            if (link.isEmpty())
                Q_EMIT showRequested();
            else
                Q_EMIT linkReceived(link);
        });
    }
}

} // namespace mosalo
