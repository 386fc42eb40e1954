#include "services/legend_scan/legend_scan_api.h"

#include "build_settings.h"
#include "platform/json_reply.h"
#include "services/client_identification.h"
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
const QString kScanPath = QStringLiteral("/api/legend-scan");

// No answer arrived whole: refused or broken connection, input/output error, time limit.
class NoAnswer final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

// One query parameter, its value percent-encoded so that "+", "&" and "=" stay themselves.
QByteArray queryItem(const char *name, const QString &value)
{
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

// An address from a host and an already encoded path and query: the encoding is kept as it is,
// so that a "%2F" inside a path segment stays one segment.
QUrl encodedUrl(const QString &apiHost, const QByteArray &pathAndQuery)
{
    return QUrl::fromEncoded(apiHost.toUtf8() + pathAndQuery, QUrl::StrictMode);
}

// The answer's status once the reply has ended. NoAnswer when the time ran out, no HTTP status
// arrived, or the transfer broke off after the status.
int finishedStatus(const QNetworkReply &reply, const ReplyDeadline &deadline)
{
    if (deadline.passed())
        throw NoAnswer("no answer in time");
    const int status = httpStatusOf(reply);
    if (status == 0 || reply.error() != QNetworkReply::NoError) {
        // A status with an error is still an answer unless the transfer itself failed.
        const auto error = reply.error();
        const bool transport
            = error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
        if (status == 0 || transport)
            throw NoAnswer(reply.errorString().toStdString());
    }
    return status;
}
} // namespace

LegendScanSettings LegendScanSettings::fromBuild()
{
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
    , network_(network)
    , token_(std::move(token))
    , settings_(std::move(settings))
    , version_(std::move(version))
{
    if (!network_) {
        ownNetwork_ = std::make_unique<QNetworkAccessManager>();
        network_ = ownNetwork_.get();
    }
    if (!version_)
        version_ = [] { return clientAppVersion(); };
    while (settings_.apiHost.endsWith(QLatin1Char('/')))
        settings_.apiHost.chop(1);
}

LegendScanApi::~LegendScanApi() = default;

QCoro::Task<std::optional<QString>> LegendScanApi::currentToken() const
{
    if (!token_)
        co_return std::nullopt;
    auto asking = token_(); // named: GCC 12 mishandles temporaries of awaited expressions
    co_return co_await asking;
}

QCoro::Task<LegendScanAnswer> LegendScanApi::scan(
    QByteArray jpeg, QString projectId, LegendScanSource source)
{
    QPointer<LegendScanApi> self(this);
    try {
        auto asking = currentToken();
        const std::optional<QString> token = co_await asking;
        if (!token)
            throw LegendScanException(LegendScanFailure::server);
        if (!self)
            throw NoAnswer("the legend scan client was closed");
        auto exchanging = exchange(std::move(jpeg), std::move(projectId), source, *token);
        co_return co_await exchanging;
    } catch (const LegendScanException &) {
        throw;
    } catch (const NoAnswer &) {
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
    auto askingVersion = version_();
    const QString version = co_await askingVersion;
    if (!self || !network_)
        throw NoAnswer("the legend scan client was closed");

    const QByteArray query = queryItem("projectId", projectId) + '&'
        + queryItem("source", toWireText(source)) + '&' + queryItem("platform", settings_.platform)
        + '&' + queryItem("version", version);
    QNetworkRequest request(encodedUrl(settings_.apiHost, kScanPath.toUtf8() + '?' + query));
    request.setRawHeader("authorization", bearer(token));
    request.setRawHeader("content-type", "image/jpeg");
    ReplyPtr reply(network_->post(request, jpeg));
    const ReplyDeadline deadline(*reply, settings_.scanTimeout);
    co_await reply.get();
    const int status = finishedStatus(*reply, deadline);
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
        const QByteArray body = reply->readAll();
        const Json json = parseJsonOrDiscarded(body);
        if (json.is_discarded())
            throw MalformedAnswer("the answer is not JSON: " + textExcerpt(body));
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
        auto asking = currentToken();
        const std::optional<QString> token = co_await asking;
        if (!token)
            co_return;
        if (!self || !network_)
            throw NoAnswer("the legend scan client was closed");
        Json body = Json::object();
        body["result"] = toWireText(result).toStdString();
        Json &list = body["rows"] = Json::array();
        for (const LegendOutcomeRow &row : rows)
            list.push_back(row.toJson());
        const QByteArray path
            = kScanPath.toUtf8() + '/' + QUrl::toPercentEncoding(scanId) + "/outcome";
        QNetworkRequest request(encodedUrl(settings_.apiHost, path));
        request.setRawHeader("authorization", bearer(*token));
        request.setRawHeader("content-type", "application/json");
        ReplyPtr reply(network_->post(request, QByteArray::fromStdString(body.dump())));
        const ReplyDeadline deadline(*reply, settings_.outcomeTimeout);
        co_await reply.get();
        const int status = finishedStatus(*reply, deadline);
        if (status != 200)
            logger().w(QStringLiteral("Legend scan outcome answered %1").arg(status));
    } catch (const std::exception &error) {
        logger().w(
            QStringLiteral("Legend scan outcome was not sent: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace mosalo
