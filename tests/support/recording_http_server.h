#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QList>
#include <QString>

namespace mosalo::test {

// A loopback HTTP server that answers every request to one path with a chosen status and body
// and records what it received, for answers the stand-in never gives. Areas that use it link
// Qt6::HttpServer (mosalo_devserver brings it).
class RecordingHttpServer final {
public:
    struct Request {
        QByteArray method;
        QByteArray body;
        QHash<QByteArray, QByteArray> headers;
    };

    explicit RecordingHttpServer(const QString &path)
    {
        http_.route(path, [this](const QHttpServerRequest &request) {
            Request recorded;
            recorded.body = request.body();
            for (const auto &[name, value] : request.headers())
                recorded.headers.insert(name.toLower(), value);
            recorded.method = methodName(request.method());
            requests.append(recorded);
            QHttpServerResponse response(
                contentType, body, static_cast<QHttpServerResponse::StatusCode>(status));
            return response;
        });
        port_ = http_.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(port_);
    }
    [[nodiscard]] bool isListening() const { return port_ != 0; }

    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body = "{}";
    QList<Request> requests;

private:
    static QByteArray methodName(QHttpServerRequest::Method method)
    {
        switch (method) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        default:
            return "OTHER";
        }
    }

    QHttpServer http_;
    quint16 port_ = 0;
};

} // namespace mosalo::test
