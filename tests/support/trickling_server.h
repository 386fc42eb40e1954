#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace mosalo::test {

// A loopback server that starts a 200 answer at once, then sends its body one byte every 20 ms:
// 2000 blanks and `answer` only at the very end, after 40 s. Never silent long enough for an
// idle time-out, so only a limit on the whole request ends the wait in time.
class TricklingServer final : public QObject {
public:
    explicit TricklingServer(QByteArray answer)
        : body_(QByteArray(2000, ' ') + answer)
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [socket, body = body_] {
                    socket->readAll();
                    if (socket->property("answering").toBool())
                        return;
                    socket->setProperty("answering", true);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n");
                    auto *drip = new QTimer(socket);
                    connect(drip, &QTimer::timeout, socket, [socket, body, sent = 0]() mutable {
                        if (sent < body.size())
                            socket->write(body.mid(sent++, 1));
                    });
                    drip->start(20);
                });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] quint16 port() const { return server_.serverPort(); }
    [[nodiscard]] QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(port());
    }

private:
    QByteArray body_;
    QTcpServer server_;
};

} // namespace mosalo::test
