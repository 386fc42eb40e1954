/*
 * Posts one picture to the kit-check service and reduces every failure to a KitCheckException.
 * check() obtains the account's token and translates exceptions; exchange() builds the address,
 * sends the picture, sorts the status codes and parses the answer. Both guard against the client
 * being destroyed while they wait, and a check cut off that way ends as offline.
 */
#include "services/kit_check/kit_check_api.h"

#include "platform/json_reply.h"
#include "services/client_identification.h"
#include "services/maker_api_request.h"
#include "utils/json.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace mosalo {

namespace {
const QByteArray kKitCheckPath = QByteArrayLiteral("/api/kit-check");
} // namespace

// The time limit keeps its default of 20000 ms.
KitCheckSettings KitCheckSettings::fromBuild()
{
    KitCheckSettings settings;
    settings.apiHost = serviceAddresses().apiHost;
    settings.platform = clientPlatform();
    return settings;
}

KitCheckApi::KitCheckApi(QNetworkAccessManager *network,
    TokenFunction token,
    KitCheckSettings settings,
    VersionFunction version,
    QObject *parent)
    : QObject(parent)
    , link_(network, std::move(token), std::move(version))
    , settings_(std::move(settings))
{
    settings_.apiHost = withoutTrailingSlashes(settings_.apiHost);
}

KitCheckApi::~KitCheckApi() = default;

QCoro::Task<KitCheckAnswer> KitCheckApi::check(
    QByteArray jpeg, KitCheckSource source, KitCheckOptions options)
{
    QPointer<KitCheckApi> self(this);
    try {
        auto asking = link_.currentToken();
        const std::optional<QString> token = co_await asking;
        // Without a token the check ends before the picture is sent; the handler just below passes
        // this exception on unchanged.
        if (!token)
            throw KitCheckException(KitCheckFailure::unavailable);
        if (!self)
            throw NoServiceAnswer("the kit check client was closed");
        auto exchanging = exchange(std::move(jpeg), source, std::move(options), *token);
        co_return co_await exchanging;
    } catch (const KitCheckException &) {
        // This handler and the next stand before the general one, so that a failure already
        // classified is neither logged here nor turned into unavailable.
        throw;
    } catch (const NoServiceAnswer &) {
        throw KitCheckException(KitCheckFailure::offline);
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Kit check failed: ") + QString::fromUtf8(error.what()));
    }
    // Reached only after the general handler has logged an unexpected error.
    throw KitCheckException(KitCheckFailure::unavailable);
}

QCoro::Task<KitCheckAnswer> KitCheckApi::exchange(
    QByteArray jpeg, KitCheckSource source, KitCheckOptions options, QString token)
{
    QPointer<KitCheckApi> self(this);
    // The items are joined in a fixed order: source, then exclude and parent when given, then
    // platform and version.
    QByteArray query = encodedQueryItem("source", toWireText(source));
    if (options.excludeProjectId)
        query += '&' + encodedQueryItem("exclude", *options.excludeProjectId);
    if (options.parentCheckId)
        query += '&' + encodedQueryItem("parent", *options.parentCheckId);
    query += '&' + encodedQueryItem("platform", settings_.platform);
    auto askingVersion = link_.version();
    const QString version = co_await askingVersion;
    // settings_ is read again below for the host and the time limit, so the client must still
    // exist after this wait.
    if (!self)
        throw NoServiceAnswer("the kit check client was closed");
    query += '&' + encodedQueryItem("version", version);
    auto posting = postPicture(link_,
        serviceUrl(settings_.apiHost, kKitCheckPath + '?' + query),
        token,
        std::move(jpeg),
        settings_.timeout);
    // From here on only the local answer is used, no member, which is why no further test of self
    // follows.
    const ServiceAnswer answer = co_await posting;
    const int status = answer.status;
    switch (status) {
    case 200:
        break;
    case 400:
    case 413:
    case 415:
        throw KitCheckException(KitCheckFailure::badImage);
    case 429:
        throw KitCheckException(KitCheckFailure::tooMany);
    // 401 and the 5xx codes land here, as does a success code other than 200, such as 204.
    default:
        logger().w(QStringLiteral("Kit check answered %1").arg(status));
        throw KitCheckException(KitCheckFailure::unavailable);
    }
    // Errors in reading the answer are caught here and logged with their own text; check() then
    // just passes on the KitCheckException thrown at the end.
    try {
        const Json json = parseJsonOrDiscarded(answer.body);
        if (json.is_discarded())
            throw MalformedAnswer("the answer is not JSON: " + textExcerpt(answer.body));
        co_return KitCheckAnswer::fromJson(json);
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Kit check answer could not be read: ")
            + QString::fromUtf8(error.what()));
    }
    throw KitCheckException(KitCheckFailure::unavailable);
}

} // namespace mosalo
