/*
 * Uploads a photo and its thumbnail to addresses issued by the API, deletes stored photos and
 * derives thumbnail addresses. An upload first requests a pair of targets, then runs both puts
 * side by side; each step passes through withNetworkRetry, which repeats it once after a
 * TransportError and gives other failures a stage. A 403 from a put starts the whole sequence
 * again with new targets. Releasing a photo uses the same token and request building but ends its
 * failures in the log. The coroutines keep references to their callers' locals and to the
 * PhotosApi across suspensions, so both must live until the task ends.
 */
#include "services/photos_api.h"

#include "platform/json_reply.h"
#include "services/photo_encoder.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>

#include <exception>
#include <memory>

namespace mosalo {

namespace {
// Stage names are reported to analytics; renaming one splits its figures.
const QString kRequestUrls = QStringLiteral("request_urls");
const QString kPut = QStringLiteral("put");
const QString kPutThumbnail = QStringLiteral("put_thumbnail");

// No answer arrived: refused connection, dropped socket, unknown host. Worth one retry.
class TransportError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The request ran out of time; a retry would likely wait as long again.
class RequestTimedOut final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QCoro::Task<int> awaitStatus(QNetworkReply *reply)
{
    co_await reply;
    const int status = httpStatusOf(*reply);
    // Any HTTP status, 404 and 500 included, counts as an answer and is left to the caller to
    // judge; only zero, meaning no status, becomes an exception.
    if (status != 0)
        co_return status;
    const auto error = reply->error();
    // Qt aborts a request whose transfer timeout has passed and may report it as cancelled, so
    // both codes count as a timeout. The distinction decides about the retry, which only a
    // TransportError gets.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw RequestTimedOut(("Request timed out: " + reply->errorString()).toStdString());
    throw TransportError(reply->errorString().toStdString());
}

// Runs a request, once more after a transport error; every failure leaves as a
// PhotoUploadException of `stage`.
template <class T>
QCoro::Task<T> withNetworkRetry(QString stage, std::function<QCoro::Task<T>()> request)
{
    // C++ allows no co_await inside a catch handler, so the handler only notes that a retry is due
    // and the second request runs after the try block.
    bool retry = false;
    try {
        // `request` may be called twice, so each call has to start a network request of its own.
        co_return co_await request();
    } catch (const PhotoUploadException &) {
        // This failure already carries its stage and status. An answer such as 500 therefore
        // passes through unchanged and is not repeated.
        throw;
    } catch (const TransportError &error) {
        logger().w(QStringLiteral("Photo %1 failed, retrying once: %2").arg(stage, error.what()));
        retry = true;
    } catch (const std::exception &error) {
        // A RequestTimedOut ends here without a second try. The status stays absent because no
        // HTTP answer was judged.
        throw PhotoUploadException(stage, std::nullopt, QString::fromUtf8(error.what()));
    }
    Q_ASSERT(retry);
    try {
        co_return co_await request();
    } catch (const PhotoUploadException &) {
        throw;
    } catch (const std::exception &error) {
        // A second TransportError is wrapped like any other failure, so at most two requests go
        // out per call.
        throw PhotoUploadException(stage, std::nullopt, QString::fromUtf8(error.what()));
    }
}

QString photosTextMember(const Json &object, const char *key)
{
    return QString::fromStdString(
        requireMember(object, key, Json::value_t::string).get<std::string>());
}

QByteArray photosBearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

QString photosNullOr(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("null"));
}
} // namespace

// Where one rendition goes: its bytes are put to `uploadUrl` with `uploadHeaders`, while the
// photo's `url` is what upload returns.
struct PhotosApi::UploadTarget {
    QString url;
    QUrl uploadUrl;
    QList<QPair<QByteArray, QByteArray>> uploadHeaders;

    static UploadTarget fromJson(const Json &json)
    {
        UploadTarget target;
        target.url = photosTextMember(json, "url");
        // Strict parsing leaves the address invalid instead of repairing it. The relative check
        // also refuses a text like "/bucket/a", which parses but has no scheme to send a request
        // with.
        target.uploadUrl = QUrl(photosTextMember(json, "uploadUrl"), QUrl::StrictMode);
        if (!target.uploadUrl.isValid() || target.uploadUrl.isRelative())
            throw MalformedAnswer("Answer holds no absolute address in uploadUrl");
        const Json &headers = requireMember(json, "uploadHeaders", Json::value_t::object);
        for (const auto &[name, value] : headers.items()) {
            // A JSON number such as 5 is refused rather than converted to text; the message names
            // the JSON type and the header.
            if (!value.is_string())
                throw MalformedAnswer("Answer holds a " + std::string(value.type_name())
                    + " in upload header " + name);
            target.uploadHeaders.append({ QByteArray::fromStdString(name),
                QByteArray::fromStdString(value.get<std::string>()) });
        }
        return target;
    }
};

// Both targets are read from one answer, so they are replaced together when upload asks again.
struct PhotosApi::UploadTargets {
    UploadTarget photo;
    UploadTarget thumbnail;
};

// The base class is initialised before the members, so the message is built from `stage` and
// `cause` before they are moved away.
PhotoUploadException::PhotoUploadException(
    QString stage, std::optional<int> statusCode, std::optional<QString> cause)
    : std::runtime_error(QStringLiteral("PhotoUploadException(%1, status: %2, cause: %3)")
                             .arg(stage,
                                 statusCode ? QString::number(*statusCode) : QStringLiteral("null"),
                                 photosNullOr(cause))
                             .toStdString())
    , stage_(std::move(stage))
    , statusCode_(statusCode)
    , cause_(std::move(cause))
{
}

QString PhotoUploadException::toString() const
{
    return QString::fromStdString(what());
}

PhotosApi::PhotosApi(QNetworkAccessManager *network,
    Settings settings,
    TokenFunction token,
    ClientHeadersFunction clientHeaders)
    : network_(network)
    , settings_(std::move(settings))
    , token_(std::move(token))
    , clientHeaders_(std::move(clientHeaders))
{
}

QCoro::Task<std::optional<QString>> PhotosApi::currentToken() const
{
    // Without a token function the account counts as signed out.
    if (!token_)
        co_return std::nullopt;
    auto asking = token_();
    co_return co_await asking;
}

QNetworkRequest PhotosApi::apiRequest(const QString &path, const QString &token) const
{
    // The QPointer turns null once the manager is destroyed. During an upload this error takes the
    // same retry and wrapping as a lost connection; releasePhoto logs it.
    if (!network_)
        throw TransportError("No network access");
    QNetworkRequest request { QUrl(settings_.apiHost + path) };
    request.setTransferTimeout(settings_.requestTimeoutMs);
    request.setRawHeader("authorization", photosBearer(token));
    request.setRawHeader("content-type", "application/json");
    return request;
}

// The renditions are taken by value, so this coroutine owns them and the references given to both
// attempts stay valid.
QCoro::Task<QString> PhotosApi::upload(PhotoRenditions renditions, Progress onProgress)
{
    bool retry = false;
    try {
        co_return co_await uploadOnce(renditions, onProgress);
    } catch (const PhotoUploadException &error) {
        // Only a 403 from a put leads to a second attempt: 403 at "put_thumbnail" does, while 403
        // at "request_urls", 500 at "put" or a failure without a status is rethrown.
        if (error.statusCode() != 403 || error.stage() == kRequestUrls)
            throw;
        logger().w(QStringLiteral("Photo upload URL rejected, requesting new ones: %1")
                       .arg(error.toString()));
        retry = true;
    }
    Q_ASSERT(retry);
    // Both renditions are sent again, even if only one was refused, and progress starts over from
    // zero. A failure of this attempt, another 403 included, reaches the caller.
    co_return co_await uploadOnce(renditions, onProgress);
}

QCoro::Task<QString> PhotosApi::uploadOnce(
    const PhotoRenditions &renditions, const Progress &onProgress)
{
    const UploadTargets targets = co_await requestUploadTargets(renditions);
    const double total = double(renditions.photo.size() + renditions.thumbnail.size());
    qint64 photoSent = 0;
    qint64 thumbnailSent = 0;
    auto report = [&] {
        // The check of `total` avoids a division by zero when both renditions are empty. With 900
        // and 100 bytes, of which 450 and 100 are sent, the report is 550 / 1000 = 0.55.
        if (onProgress && total > 0)
            onProgress(double(photoSent + thumbnailSent) / total);
    };
    std::exception_ptr firstFailure;
    auto sending = [&](const UploadTarget &target,
                       const QByteArray &bytes,
                       const QString &stage,
                       qint64 &sent) -> QCoro::Task<> {
        // Nothing may be thrown out of here: an exception from the first co_await below would end
        // uploadOnce while the other put still uses its targets and counters by reference.
        try {
            std::function<void(qint64)> onSent = [&](qint64 count) {
                // The count is a running total, so it is assigned and not added; a retried put
                // then simply counts from the beginning again.
                sent = count;
                report();
            };
            co_await put(target, bytes, stage, onSent);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    };
    // Both renditions leave at the same time; each owns its own count.
    auto photo = sending(targets.photo, renditions.photo, kPut, photoSent);
    auto thumbnail = sending(targets.thumbnail, renditions.thumbnail, kPutThumbnail, thumbnailSent);
    // A QCoro task starts running when it is created, so awaiting the photo first does not hold
    // the thumbnail back. Both must have ended before this frame and its locals go.
    co_await photo;
    co_await thumbnail;
    // If both puts fail, only the earlier failure leaves, and its stage and status decide whether
    // upload asks for new addresses.
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    co_return targets.photo.url;
}

QCoro::Task<PhotosApi::UploadTargets> PhotosApi::requestUploadTargets(
    const PhotoRenditions &renditions)
{
    // Named, not a temporary of the awaited expression: GCC 12 destroys those twice.
    std::function<QCoro::Task<UploadTargets>()> request
        = [&]() { return sendUploadTargetsRequest(renditions); };
    co_return co_await withNetworkRetry<UploadTargets>(kRequestUrls, request);
}

QCoro::Task<PhotosApi::UploadTargets> PhotosApi::sendUploadTargetsRequest(
    const PhotoRenditions &renditions)
{
    auto asking = currentToken(); // named: GCC 12 mishandles temporaries of awaited expressions
    const std::optional<QString> token = co_await asking;
    // Thrown as PhotoUploadException so that withNetworkRetry passes it on at once instead of
    // asking again.
    if (!token)
        throw PhotoUploadException(kRequestUrls, std::nullopt, QStringLiteral("signed out"));
    QNetworkRequest request = apiRequest(QStringLiteral("/api/photos/uploads"), *token);
    if (clientHeaders_) {
        auto askingHeaders = clientHeaders_();
        const std::shared_ptr<const ClientHeaderMap> headers = co_await askingHeaders;
        // setRawHeader replaces a header of the same name, so a client header would win over one
        // set by apiRequest.
        for (const auto &[name, value] : *headers)
            request.setRawHeader(name.toUtf8(), value.toUtf8());
    }
    Json body = Json::object();
    body["contentType"] = renditions.contentType.toStdString();
    body["size"] = renditions.photo.size();
    body["thumbnailSize"] = renditions.thumbnail.size();
    ReplyPtr reply(network_->post(request, QByteArray::fromStdString(body.dump())));
    const int status = co_await awaitStatus(reply.get());
    if (status != 200)
        throw PhotoUploadException(kRequestUrls, status, std::nullopt);
    try {
        const Json answer = readJsonBody(*reply);
        co_return UploadTargets { UploadTarget::fromJson(
                                      requireMember(answer, "photo", Json::value_t::object)),
            UploadTarget::fromJson(requireMember(answer, "thumbnail", Json::value_t::object)) };
    } catch (const std::exception &error) {
        // An unreadable answer keeps status 200 and gets the reading error as its cause. It is not
        // retried, since the server did answer.
        throw PhotoUploadException(kRequestUrls, 200, QString::fromUtf8(error.what()));
    }
}

QCoro::Task<int> PhotosApi::put(
    const UploadTarget &target, QByteArray bytes, QString stage, std::function<void(qint64)> onSent)
{
    // The lambda refers to this frame's parameters, which live until the awaited retry has ended.
    // QByteArray shares its data, so passing `bytes` on for each attempt does not duplicate them.
    std::function<QCoro::Task<int>()> request
        = [&]() { return sendPut(target, bytes, stage, onSent); };
    co_return co_await withNetworkRetry<int>(stage, request);
}

QCoro::Task<int> PhotosApi::sendPut(
    const UploadTarget &target, QByteArray bytes, QString stage, std::function<void(qint64)> onSent)
{
    if (!network_)
        throw TransportError("No network access");
    // This request is built without apiRequest, so the account's token and the client headers are
    // not added; it carries the headers issued with the address.
    QNetworkRequest request(target.uploadUrl);
    request.setTransferTimeout(settings_.putTimeoutMs);
    for (const auto &[name, value] : target.uploadHeaders)
        request.setRawHeader(name, value);
    // Set after the issued headers, so the real size replaces any content length among them.
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    // The buffer shares the bytes, so the body is streamed without a second copy.
    auto *body = new QBuffer();
    body->setData(bytes);
    body->open(QIODevice::ReadOnly);
    ReplyPtr reply(network_->put(request, body));
    body->setParent(reply.get()); // the reply may read from it until it is deleted
    QObject::connect(
        reply.get(), &QNetworkReply::uploadProgress, reply.get(), [onSent](qint64 sent, qint64) {
            // A signal of zero bytes is dropped, which leaves the last count in place.
            if (sent > 0)
                onSent(sent);
        });
    const int status = co_await awaitStatus(reply.get());
    if (status != 200)
        throw PhotoUploadException(stage, status, std::nullopt);
    // Completes the count even if the last progress signal stopped short of the full size.
    onSent(bytes.size());
    co_return status;
}

QCoro::Task<> PhotosApi::releasePhoto(QString url)
{
    // There is no retry here: a lost connection, a timeout or a failing token function ends in the
    // handler below, and the task still finishes normally.
    try {
        auto asking = currentToken();
        const std::optional<QString> token = co_await asking;
        if (!token) {
            logger().w(QStringLiteral("Photo release skipped while signed out: %1").arg(url));
            co_return;
        }
        const QNetworkRequest request = apiRequest(QStringLiteral("/api/photos"), *token);
        Json body = Json::object();
        body["url"] = url.toStdString();
        // The photo is named in a JSON body, which QNetworkAccessManager::deleteResource in its
        // plain form does not carry, hence the custom verb.
        ReplyPtr reply(
            network_->sendCustomRequest(request, "DELETE", QByteArray::fromStdString(body.dump())));
        const int status = co_await awaitStatus(reply.get());
        // Any success is done; 400 means the API no longer knows the photo.
        if ((status >= 200 && status < 300) || status == 400)
            co_return;
        if (status == 403)
            logger().w(QStringLiteral("Photo release refused, another account owns %1").arg(url));
        else
            logger().e(QStringLiteral("Photo release answered %1 for %2").arg(status).arg(url));
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Photo release failed for %1: %2").arg(url, error.what()));
    }
}

QString thumbnailUrlFor(const QString &url, const QString &photoHost)
{
    // The closing slash makes the comparison end at the host's full name, so a longer host that
    // merely begins with the same text does not match.
    const QString base
        = photoHost.endsWith(QLatin1Char('/')) ? photoHost : photoHost + QLatin1Char('/');
    if (!url.startsWith(base))
        return url;
    // The path runs from the first "/" after the authority to the query or fragment.
    const qsizetype authority = url.indexOf(QStringLiteral("://"));
    // Adding 3 skips "://"; otherwise the search would stop at the slashes of the scheme.
    const qsizetype pathStart = url.indexOf(QLatin1Char('/'), authority < 0 ? 0 : authority + 3);
    if (pathStart < 0)
        return url;
    qsizetype pathEnd = url.size();
    // The nearer of the two marks ends the path, so a dot in the query or fragment is not taken
    // for the extension.
    for (const QChar end : { QLatin1Char('?'), QLatin1Char('#') }) {
        const qsizetype at = url.indexOf(end, pathStart);
        if (at >= 0 && at < pathEnd)
            pathEnd = at;
    }
    const QString path = url.mid(pathStart, pathEnd - pathStart);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Only a dot in the last segment starts an extension. In "/v1.2/photo" the last dot is at 3
    // and the last slash at 5, so the address is returned unchanged.
    if (dot < 0 || slash > dot)
        return url;
    QString result = url;
    // `dot` counts from the start of the path, hence the sum. The path "/a/b.jpg" has its dot at 4
    // and becomes "/a/b_t.jpg"; a query after it is kept.
    result.insert(pathStart + dot, QStringLiteral("_t"));
    return result;
}

QString thumbnailUrlFor(const QString &url)
{
    return thumbnailUrlFor(url, serviceAddresses().photoHost);
}

} // namespace mosalo
