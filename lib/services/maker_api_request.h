#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace mosalo {
class ReplyDeadline;

// Pieces shared by the clients that post a picture to one of the maker's web services.

// No answer arrived whole: a refused or broken connection, an input/output error, the time limit.
class NoServiceAnswer final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a client of one of the maker's web services sends with: the network client, the signed-in
// account's ID token and the application's version.
class MakerApiLink final {
public:
    // The signed-in account's ID token; none when nobody is signed in.
    using TokenFunction = std::function<QCoro::Task<std::optional<QString>>()>;
    // The application's version text as the maker's API is told it.
    using VersionFunction = std::function<QCoro::Task<QString>()>;

    // `network` is the client to send with (it must outlive every call); when null the link makes
    // its own, which calls still running keep alive (keepAlive()). `version` defaults to
    // clientAppVersion().
    MakerApiLink(QNetworkAccessManager *network, TokenFunction token, VersionFunction version);

    // The token, or none when nobody is signed in or no source was given.
    [[nodiscard]] QCoro::Task<std::optional<QString>> currentToken() const;
    [[nodiscard]] QCoro::Task<QString> version() const;
    // Null once a client given by the caller has gone.
    [[nodiscard]] QNetworkAccessManager *network() const { return network_.data(); }
    // Held by a call under way, so that the link's own client outlives the link.
    [[nodiscard]] std::shared_ptr<QNetworkAccessManager> keepAlive() const { return ownNetwork_; }

private:
    QPointer<QNetworkAccessManager> network_;
    std::shared_ptr<QNetworkAccessManager> ownNetwork_;
    TokenFunction token_;
    VersionFunction version_;
};

// `host` without trailing slashes.
[[nodiscard]] QString withoutTrailingSlashes(QString host);

// "Bearer <token>".
[[nodiscard]] QByteArray bearerHeader(const QString &token);

// One query parameter "name=value", the value percent-encoded so that "+", "&" and "=" stay
// themselves.
[[nodiscard]] QByteArray encodedQueryItem(const char *name, const QString &value);

// An address from a host and an already encoded path and query: the encoding is kept as it is,
// so that a "%2F" inside a path segment stays one segment.
[[nodiscard]] QUrl serviceUrl(const QString &apiHost, const QByteArray &pathAndQuery);

// A finished answer of one of the services.
struct ServiceAnswer {
    int status = 0;
    QByteArray body;
};

// Posts the JPEG `jpeg` to `url` with `token` as bearer, the whole exchange limited to `limit`.
// Throws NoServiceAnswer when the link's client has gone or no answer arrived whole in time.
[[nodiscard]] QCoro::Task<ServiceAnswer> postPicture(const MakerApiLink &link,
    QUrl url,
    QString token,
    QByteArray jpeg,
    std::chrono::milliseconds limit);

// The answer's status once the reply has ended. Throws NoServiceAnswer when the time ran out, no
// HTTP status arrived, or the transfer broke off after the status.
[[nodiscard]] int finishedServiceStatus(const QNetworkReply &reply, const ReplyDeadline &deadline);

} // namespace mosalo
