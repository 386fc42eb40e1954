/*
 * Fetches the features document over HTTP, keeps a copy on disk and answers feature queries from
 * the copy in memory. initialize prefers the stored file and refreshes behind it; without one it
 * waits for the network. Both routes check the document with parseDocument and hand it to adopt,
 * which sets the features that evaluate, value and isOn read.
 */
#include "platform/features_client.h"

#include "platform/feature_evaluator.h"
#include "platform/json_reply.h"
#include "utils/logger.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QUrl>

#include <memory>

namespace mosalo {

namespace {
// The file name is read back by later runs; renaming it loses the stored document once.
const QString kCacheFileName = QStringLiteral("features.json");

Json parseDocument(const QByteArray &body)
{
    Json document = parseJsonOrDiscarded(body);
    if (document.is_discarded())
        throw MalformedAnswer("Features document is not readable JSON");
    // Called for its check alone: adopt indexes "features" directly and relies on the member being
    // there.
    [[maybe_unused]] const Json &features
        = requireMember(document, "features", Json::value_t::object);
    return document;
}
} // namespace

FeaturesClient::FeaturesClient(QNetworkAccessManager *network,
    FeaturesClientSettings settings,
    Json attributes,
    QObject *parent)
    : QObject(parent)
    , network_(network)
    , settings_(std::move(settings))
    , attributes_(std::move(attributes))
{
}

FeaturesClient::~FeaturesClient() = default;

QString FeaturesClient::cacheFilePath() const
{
    return QDir(settings_.cacheFolder).filePath(kCacheFileName);
}

// With a stored document this finishes without waiting for the network, and a failed refresh is
// only logged. Without one, the failure of refresh reaches the caller.
QCoro::Task<> FeaturesClient::initialize()
{
    if (loadStored()) {
        refreshInBackground();
        co_return;
    }
    co_await refresh();
}

QCoro::Task<> FeaturesClient::refresh()
{
    // The client may be destroyed while the request is awaited, so members are touched again only
    // after this pointer has been checked.
    QPointer<FeaturesClient> self(this);
    QByteArray body;
    Json document;
    try {
        body = co_await fetchDocument();
        document = parseDocument(body);
    } catch (const std::exception &error) {
        throw FeaturesUnavailable(error.what());
    }
    if (!self)
        co_return;
    // Stored even when the features are unchanged. The signal comes last, when file and memory are
    // both up to date.
    store(body);
    if (adopt(document))
        Q_EMIT featuresChanged();
}

// initialize drops the returned task, so an exception leaving here would reach nobody; it is
// caught and logged instead.
QCoro::Task<> FeaturesClient::refreshInBackground()
{
    QPointer<FeaturesClient> self(this);
    try {
        co_await refresh();
    } catch (const std::exception &error) {
        if (self)
            logger().w(QStringLiteral("Features document not refreshed, keeping the stored one: %1")
                           .arg(error.what()));
    }
}

QCoro::Task<QByteArray> FeaturesClient::fetchDocument()
{
    if (!network_)
        throw FeaturesUnavailable("No network access");
    // Percent-encoding keeps a "/" or "?" in the key from changing the shape of the URL.
    QUrl url(settings_.apiHost + QStringLiteral("/api/features/")
        + QString::fromUtf8(QUrl::toPercentEncoding(settings_.clientKey)));
    QNetworkRequest request(url);
    request.setTransferTimeout(settings_.timeoutMs);
    request.setRawHeader("accept", "application/json");
    ReplyPtr reply(network_->get(request));
    co_await reply.get();
    const int status = httpStatusOf(*reply);
    // A failure without an HTTP status is reported by its network error text; other answers are
    // judged by their status below.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        throw FeaturesUnavailable(reply->errorString().toStdString());
    if (status != 200)
        throw FeaturesUnavailable("Features document answered " + std::to_string(status));
    const Json body = readJsonBody(*reply);
    co_return QByteArray::fromStdString(body.dump());
}

bool FeaturesClient::loadStored()
{
    QFile file(cacheFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        // The result of adopt is ignored, so loading the stored copy emits no featuresChanged.
        adopt(parseDocument(file.readAll()));
        return true;
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("Stored features document ignored: %1").arg(error.what()));
        return false;
    }
}

void FeaturesClient::store(const QByteArray &document) const
{
    if (settings_.cacheFolder.isEmpty())
        return;
    QDir().mkpath(settings_.cacheFolder);
    // QSaveFile replaces the old file only on commit, so a failed or short write leaves the
    // previous document in place.
    QSaveFile file(cacheFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size()
        || !file.commit())
        logger().w(QStringLiteral("Features document not stored: %1").arg(file.errorString()));
}

// Returns whether the features changed. Other members of the document are not compared, and the
// first document counts as a change.
bool FeaturesClient::adopt(const Json &document)
{
    const Json &features = document["features"];
    if (features_ && *features_ == features)
        return false;
    features_ = features;
    return true;
}

features::FeatureResult FeaturesClient::evaluate(const QString &key) const
{
    // Before a document is adopted the value is null and there are no exposures, so isOn answers
    // false.
    if (!features_)
        return {};
    return features::evaluateFeature(*features_, key.toStdString(), attributes_);
}

Json FeaturesClient::value(const QString &key) const
{
    return evaluate(key).value;
}

bool FeaturesClient::isOn(const QString &key) const
{
    return features::isTruthy(value(key));
}

} // namespace mosalo
