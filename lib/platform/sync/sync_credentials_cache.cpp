/*
 * Hands out the sync service's credentials, from memory while they stay usable and otherwise
 * through the connector, and builds requests that carry them. A caller awaits the credentials
 * first, then passes them with a path to the request builder, which reads no cache state.
 */
#include "platform/sync/sync_credentials_cache.h"

#include "utils/clock.h"

#include <QUrl>

namespace mosalo {

namespace {

constexpr qint64 kRefreshBeforeExpirySecs = 30;

} // namespace

SyncCredentialsCache::SyncCredentialsCache(std::shared_ptr<SyncBackendConnector> connector)
    : connector_(std::move(connector))
{
}

QCoro::Task<std::optional<SyncCredentials>> SyncCredentialsCache::credentials()
{
    // With 29 s left the entry is dropped, with exactly 30 s it is still served. Credentials
    // without an expiry stay until invalidate().
    if (cached_ && cached_->expiresAt
        && appClock().now().secsTo(*cached_->expiresAt) < kRefreshBeforeExpirySecs)
        cached_.reset();
    // A copy: this QCoro moves a returned member out, which would empty the cache.
    if (cached_) {
        std::optional<SyncCredentials> copy = cached_;
        co_return copy;
    }
    auto connector = connector_;
    std::optional<SyncCredentials> fetched = co_await connector->fetchCredentials();
    if (!fetched)
        co_return std::nullopt;
    while (fetched->endpoint.endsWith(QLatin1Char('/')))
        fetched->endpoint.chop(1);
    const QUrl url(fetched->endpoint);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw SqlError(
            "The sync endpoint is not an http(s) address: " + fetched->endpoint.toStdString());
    // Stored only after the checks, so a refused endpoint is never served from the cache.
    cached_ = fetched;
    co_return fetched;
}

QNetworkRequest SyncCredentialsCache::request(
    const SyncCredentials &credentials, const QString &path)
{
    QNetworkRequest request(QUrl(credentials.endpoint + path));
    request.setRawHeader("Authorization", "Token " + credentials.token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("x-user-agent", "mosalo-sync/1");
    return request;
}

} // namespace mosalo
