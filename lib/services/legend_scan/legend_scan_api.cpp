/*
 * Sends a JPEG to the legend-reading service, turns the reply into a LegendScanAnswer and later
 * posts what became of its rows. scan fetches the token and hands over to exchange, which fetches
 * the version, posts the picture, sorts the HTTP status and parses the body. Failures of several
 * kinds are narrowed on the way out to a LegendScanException, while reportOutcome ends its errors
 * in the log. The calls are coroutines that may outlast the object, so members are read after a
 * wait only once the object is known to exist.
 */
#include "services/legend_scan/legend_scan_api.h"

#include "build_settings.h"
#include "platform/json_reply.h"
#include "services/maker_api_request.h"
#include "utils/json.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <exception>
#include <string>
#include <utility>

namespace mosalo {

namespace {
// Both calls build on this path: scan appends its query, the outcome report appends "/<scan
// id>/outcome".
const QString kScanPath = QStringLiteral("/api/legend-scan");
} // namespace

LegendScanSettings LegendScanSettings::fromBuild()
{
    // The two time limits are not set here and keep their defaults of 60 and 20 seconds.
    LegendScanSettings settings;
    settings.apiHost = serviceAddresses().apiHost;
    settings.platform = QString::fromUtf8(build::kPlatform);
    return settings;
}

LegendScanApi::LegendScanApi(QNetworkAccessManager *network,
    TokenFunction token,
    LegendScanSettings settings,
    VersionFunction version,
    QObject *parent)
    : QObject(parent)
    , link_(network, std::move(token), std::move(version))
    , settings_(std::move(settings))
{
    // kScanPath begins with a slash, so a host kept as "host/" would give "host//api/legend-scan".
    settings_.apiHost = withoutTrailingSlashes(settings_.apiHost);
}

LegendScanApi::~LegendScanApi() = default;

QCoro::Task<LegendScanAnswer> LegendScanApi::scan(
    QByteArray jpeg, QString projectId, LegendScanSource source)
{
    // Becomes null if the object is destroyed during a wait; `this` alone could not tell.
    QPointer<LegendScanApi> self(this);
    try {
        auto asking = link_.currentToken();
        const std::optional<QString> token = co_await asking;
        if (!token)
            throw LegendScanException(LegendScanFailure::server);
        // exchange is a member call and uses link_, so it must not start on a destroyed object.
        // The exception is caught below and reaches the caller as offline.
        if (!self)
            throw NoServiceAnswer("the legend scan client was closed");
        auto exchanging = exchange(std::move(jpeg), std::move(projectId), source, *token);
        co_return co_await exchanging;
    } catch (const LegendScanException &) {
        // Must stand before the std::exception handler: LegendScanException derives from
        // std::runtime_error, so a limit or badImage would otherwise be logged and turned into
        // server.
        throw;
    } catch (const NoServiceAnswer &) {
        throw LegendScanException(LegendScanFailure::offline);
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Legend scan failed: ") + QString::fromUtf8(error.what()));
    }
    throw LegendScanException(LegendScanFailure::server);
}

QCoro::Task<LegendScanAnswer> LegendScanApi::exchange(
    QByteArray jpeg, QString projectId, LegendScanSource source, QString token)
{
    QPointer<LegendScanApi> self(this);
    auto askingVersion = link_.version();
    const QString version = co_await askingVersion;
    // The order matters: link_ is a member and may be read only when self is still set.
    if (!self || !link_.network())
        throw NoServiceAnswer("the legend scan client was closed");

    // Values are encoded one by one, so a project id "a&b" travels as "projectId=a%26b" and adds
    // no parameter. An empty id is still sent, as "projectId=".
    const QByteArray query = encodedQueryItem("projectId", projectId) + '&'
        + encodedQueryItem("source", toWireText(source)) + '&'
        + encodedQueryItem("platform", settings_.platform) + '&'
        + encodedQueryItem("version", version);
    // The last use of members; from here on the object may go while the answer is awaited.
    auto posting = postPicture(link_,
        serviceUrl(settings_.apiHost, kScanPath.toUtf8() + '?' + query),
        token,
        std::move(jpeg),
        settings_.scanTimeout);
    const ServiceAnswer answer = co_await posting;
    const int status = answer.status;
    // Only 200 goes on to parsing. A 413 becomes badImage without a log line, while a 500, or even
    // a 204, is logged and becomes server.
    switch (status) {
    case 200:
        break;
    case 400:
    case 413:
    case 415:
        throw LegendScanException(LegendScanFailure::badImage);
    case 429:
        throw LegendScanException(LegendScanFailure::limit);
    default:
        logger().w(QStringLiteral("Legend scan answered %1").arg(status));
        throw LegendScanException(LegendScanFailure::server);
    }
    try {
        const Json json = parseJsonOrDiscarded(answer.body);
        // Thrown so that text that is not JSON and JSON of the wrong shape share the handler
        // below.
        if (json.is_discarded())
            throw MalformedAnswer("the answer is not JSON: " + textExcerpt(answer.body));
        co_return LegendScanAnswer::fromJson(json);
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Legend scan answer could not be read: ")
            + QString::fromUtf8(error.what()));
    }
    throw LegendScanException(LegendScanFailure::server);
}

QCoro::Task<> LegendScanApi::reportOutcome(
    QString scanId, LegendOutcomeResult result, QList<LegendOutcomeRow> rows)
{
    QPointer<LegendScanApi> self(this);
    try {
        auto asking = link_.currentToken();
        const std::optional<QString> token = co_await asking;
        if (!token)
            co_return;
        if (!self || !link_.network())
            throw NoServiceAnswer("the legend scan client was closed");
        // Holds the link's own client until this call ends. It is declared before the reply, so
        // the reply is released first.
        const std::shared_ptr<QNetworkAccessManager> keepNetwork = link_.keepAlive();
        Json body = Json::object();
        body["result"] = toWireText(result).toStdString();
        // A reference into body, so the rows land there directly. With no rows, "rows" is still
        // sent as an empty list.
        Json &list = body["rows"] = Json::array();
        for (const LegendOutcomeRow &row : rows)
            list.push_back(row.toJson());
        // Encoding keeps the id one path segment: "a/b" becomes "a%2Fb".
        const QByteArray path
            = kScanPath.toUtf8() + '/' + QUrl::toPercentEncoding(scanId) + "/outcome";
        QNetworkRequest request(serviceUrl(settings_.apiHost, path));
        request.setRawHeader("authorization", bearerHeader(*token));
        request.setRawHeader("content-type", "application/json");
        ReplyPtr reply(link_.network()->post(request, QByteArray::fromStdString(body.dump())));
        const ReplyDeadline deadline(*reply, settings_.outcomeTimeout);
        co_await reply.get();
        const int status = finishedServiceStatus(*reply, deadline);
        if (status != 200)
            logger().w(QStringLiteral("Legend scan outcome answered %1").arg(status));
    } catch (const std::exception &error) {
        logger().w(
            QStringLiteral("Legend scan outcome was not sent: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace mosalo
