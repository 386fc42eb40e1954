/*
 * Supplies what a picture request needs and judges how it ended. A caller first awaits the token
 * and version from MakerApiLink, then passes the link to postPicture, which sends and waits.
 * finishedServiceStatus separates a service's answer, including an HTTP refusal, from a
 * NoServiceAnswer.
 */
#include "services/maker_api_request.h"

#include "platform/json_reply.h"
#include "services/client_identification.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <string>
#include <utility>

namespace mosalo {

MakerApiLink::MakerApiLink(
    QNetworkAccessManager *network, TokenFunction token, VersionFunction version)
    : network_(network)
    , token_(std::move(token))
    , version_(std::move(version))
{
    if (!network_) {
        // Deleted later: the last call to hold it may end inside one of its replies' signals.
        ownNetwork_ = std::shared_ptr<QNetworkAccessManager>(
            new QNetworkAccessManager, [](QNetworkAccessManager *own) { own->deleteLater(); });
        network_ = ownNetwork_.get();
    }
    // version_ is thus always callable and version() needs no test; token_ may stay empty, which
    // currentToken() treats as signed out.
    if (!version_)
        version_ = [] { return clientAppVersion(); };
}

QCoro::Task<std::optional<QString>> MakerApiLink::currentToken() const
{
    if (!token_)
        co_return std::nullopt;
    auto asking = token_(); // named: GCC 12 mishandles temporaries of awaited expressions
    co_return co_await asking;
}

QCoro::Task<QString> MakerApiLink::version() const
{
    auto asking = version_();
    co_return co_await asking;
}

QString withoutTrailingSlashes(QString host)
{
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

QByteArray bearerHeader(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

QByteArray encodedQueryItem(const char *name, const QString &value)
{
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

QUrl serviceUrl(const QString &apiHost, const QByteArray &pathAndQuery)
{
    // StrictMode rejects a malformed address, where Qt's default mode would try to repair its
    // encoding.
    return QUrl::fromEncoded(apiHost.toUtf8() + pathAndQuery, QUrl::StrictMode);
}

QCoro::Task<ServiceAnswer> postPicture(const MakerApiLink &link,
    QUrl url,
    QString token,
    QByteArray jpeg,
    std::chrono::milliseconds limit)
{
    // Read before the first wait: the link's owner may go while the answer is awaited.
    QNetworkAccessManager *network = link.network();
    // Null when the caller supplied the client, who must then keep it alive.
    const std::shared_ptr<QNetworkAccessManager> keepNetwork = link.keepAlive();
    if (!network)
        throw NoServiceAnswer("the client was closed");
    QNetworkRequest request(url);
    request.setRawHeader("authorization", bearerHeader(token));
    request.setRawHeader("content-type", "image/jpeg");
    ReplyPtr reply(network->post(request, jpeg));
    const ReplyDeadline deadline(*reply, limit);
    co_await reply.get();
    const int status = finishedServiceStatus(*reply, deadline);
    co_return ServiceAnswer { status, reply->readAll() };
}

int finishedServiceStatus(const QNetworkReply &reply, const ReplyDeadline &deadline)
{
    // Tested first, so running out of time is reported as such whatever state the reply is in.
    if (deadline.passed())
        throw NoServiceAnswer("no answer in time");
    const int status = httpStatusOf(reply);
    if (status == 0 || reply.error() != QNetworkReply::NoError) {
        // A status with an error is still an answer unless the transfer itself failed.
        const auto error = reply.error();
        // Qt numbers connection and proxy errors below ContentAccessDenied (201) and those derived
        // from an HTTP status from there up. A 404 carries ContentNotFoundError (203) and its
        // status is returned; a connection closed after a 200 carries RemoteHostClosedError (2)
        // and throws, since the body may be cut short.
        const bool transport
            = error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
        if (status == 0 || transport)
            throw NoServiceAnswer(reply.errorString().toStdString());
    }
    return status;
}

} // namespace mosalo
