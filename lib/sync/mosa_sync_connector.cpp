#include "sync/mosa_sync_connector.h"

#include "platform/auth/auth_client.h"
#include "platform/json_reply.h"
#include "platform/sync/sync_database.h"
#include "services/client_identification.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mosalo {

namespace {

constexpr int kUnauthorized = 401;
constexpr int kPayloadTooLarge = 413;

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

const char *opName(CrudOp op)
{
    switch (op) {
    case CrudOp::put:
        return "PUT";
    case CrudOp::patch:
        return "PATCH";
    case CrudOp::remove:
        return "DELETE";
    }
    return "PUT";
}

std::string jsonText(const std::string &text)
{
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One change as the body lists it: "op", "table", "id", for puts and patches "data", and for a
// patch that changed a list column "old", its previous values, in that order. Written straight
// into text, so a row's data is not copied on the way.
std::string changeText(const CrudEntry &entry)
{
    std::string text = R"({"op":")";
    text += opName(entry.op);
    text += R"(","table":)";
    text += jsonText(entry.table.toStdString());
    text += R"(,"id":)";
    text += jsonText(entry.id.toStdString());
    if (entry.opData) {
        text += R"(,"data":)";
        text += entry.opData->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    if (entry.previousValues) {
        text += R"(,"old":)";
        text += entry.previousValues->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    text += '}';
    return text;
}

constexpr std::string_view kBodyStart = R"({"batch":[)";
constexpr std::string_view kBodyEnd = "]}";

// How many of the leading changes fit in a body of `maxBytes`; at least one, which then goes on
// its own however large it is.
std::size_t changesThatFit(const std::vector<std::string> &changes, qsizetype maxBytes)
{
    auto bytes = static_cast<qsizetype>(kBodyStart.size() + kBodyEnd.size());
    std::size_t count = 0;
    for (const std::string &change : changes) {
        bytes += static_cast<qsizetype>(change.size()) + (count > 0 ? 1 : 0);
        if (count > 0 && bytes > maxBytes)
            break;
        ++count;
    }
    return count;
}

// The body {"batch":[…]} of the first `count` changes.
QByteArray batchBody(const std::vector<std::string> &changes, std::size_t count)
{
    qsizetype size = static_cast<qsizetype>(kBodyStart.size() + kBodyEnd.size());
    for (std::size_t i = 0; i < count; ++i)
        size += static_cast<qsizetype>(changes[i].size()) + 1;
    QByteArray body;
    body.reserve(size);
    body.append(kBodyStart.data(), static_cast<qsizetype>(kBodyStart.size()));
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            body.append(',');
        body.append(changes[i].data(), static_cast<qsizetype>(changes[i].size()));
    }
    body.append(kBodyEnd.data(), static_cast<qsizetype>(kBodyEnd.size()));
    return body;
}

// The service's answer, shortened for the log.
QString answerText(const Json &value)
{
    return QString::fromStdString(jsonExcerpt(value, 2000));
}

const QString kRejectedReason = QStringLiteral("PowerSync upload entries rejected by the server");

} // namespace

struct MosaSyncConnector::Answer {
    int status = 0;
    QByteArray body;
};

SyncUploadError::SyncUploadError(const QString &message, std::optional<int> status)
    : std::runtime_error(message.toStdString())
    , status_(status)
{
}

MosaSyncConnector::Options MosaSyncConnector::defaultOptions()
{
    return { serviceAddresses().apiHost, serviceAddresses().syncServiceUrl };
}

MosaSyncConnector::MosaSyncConnector(QString uid, AuthClient &auth, Options options)
    : uid_(std::move(uid))
    , auth_(&auth)
    , options_(std::move(options))
{
}

void MosaSyncConnector::requirePinnedUser() const
{
    const std::optional<AuthUser> user = auth_ ? auth_->currentUser() : std::nullopt;
    if (!user || user->uid != uid_)
        throw std::runtime_error("Auth user changed under the sync connector");
}

// The sign-in client hands out the token of whoever is signed in now, so the user is checked
// again once the token has arrived: the account may have changed while it was being fetched.
QCoro::Task<IdTokenResult> MosaSyncConnector::pinnedUserToken(bool forceRefresh)
{
    requirePinnedUser();
    const std::optional<IdTokenResult> result = co_await auth_->idTokenResult(forceRefresh);
    requirePinnedUser();
    if (!result || result->token.isEmpty())
        throw std::runtime_error("No Firebase ID token available");
    co_return *result;
}

QCoro::Task<std::optional<SyncCredentials>> MosaSyncConnector::fetchCredentials()
{
    const IdTokenResult result = co_await pinnedUserToken(false);
    co_return SyncCredentials { withoutTrailingSlash(options_.syncServiceUrl),
        result.token,
        result.expirationTime.isValid() ? std::optional(result.expirationTime) : std::nullopt };
}

QCoro::Task<> MosaSyncConnector::uploadData(SyncDatabase &database)
{
    requirePinnedUser();
    qsizetype maxBytes = std::max<qsizetype>(options_.maxBatchBytes, 1);
    for (;;) {
        std::optional<CrudBatch> batch = co_await database.getCrudBatch(kBatchSize);
        if (!batch || batch->crud.empty())
            co_return;
        std::vector<std::string> changes;
        changes.reserve(batch->crud.size());
        for (const CrudEntry &entry : batch->crud)
            changes.push_back(changeText(entry));
        const std::size_t count = changesThatFit(changes, maxBytes);
        if (count < batch->crud.size()) {
            // A batch completes the queue up to its last change: the queue hands out the
            // changes that fit as a batch of their own.
            const qint64 last = batch->crud[count - 1].clientId;
            batch = co_await database.getCrudBatch(static_cast<int>(count));
            if (!batch || batch->crud.size() != count || batch->crud.back().clientId != last)
                continue; // the queue changed meanwhile (cleared): look at it again
        }
        const QByteArray body = batchBody(changes, count);
        if (!co_await uploadBatch(body)) {
            if (count > 1) {
                // The service takes less than we thought: cut again, in halves.
                maxBytes = std::max<qsizetype>(body.size() / 2, 1);
                continue;
            }
            // One change the service will never take: it leaves the queue so that the rest
            // goes on, and the person is told through the status.
            const CrudEntry &refused = batch->crud.front();
            const QString message
                = QStringLiteral("sync/upload refused the change of %1 %2 as too large (%3 bytes)")
                      .arg(refused.table, refused.id)
                      .arg(body.size());
            logger().e(message);
            CrashReporter::instance().recordError(message, QString(), kRejectedReason);
            database.reportRefusedUpload({ refused.table,
                refused.id,
                QStringLiteral("too large: %1 bytes").arg(body.size()) });
        }
        co_await batch->complete(std::nullopt);
    }
}

QCoro::Task<bool> MosaSyncConnector::uploadBatch(const QByteArray &body)
{
    Answer answer = co_await post(body, (co_await pinnedUserToken(false)).token);
    // A token the service no longer accepts (revoked, clock skew) is renewed once at once
    // rather than failing the batch until the cached token expires.
    if (answer.status == kUnauthorized)
        answer = co_await post(body, (co_await pinnedUserToken(true)).token);
    if (answer.status == kPayloadTooLarge)
        co_return false;
    if (answer.status < 200 || answer.status > 299) {
        throw SyncUploadError(QStringLiteral("sync/upload responded %1: %2")
                                  .arg(answer.status)
                                  .arg(QString::fromUtf8(answer.body)),
            answer.status);
    }

    const Json reply = parseJsonOrDiscarded(answer.body.toStdString());
    if (reply.is_discarded() || !reply.is_object()) {
        throw SyncUploadError(
            QStringLiteral("sync/upload answered with a body that is not a JSON object: %1")
                .arg(QString::fromUtf8(answer.body.left(200))),
            answer.status);
    }
    const auto errors = reply.find("errors");
    if (errors != reply.end() && errors->is_array() && !errors->empty()) {
        // Rejected changes are completed with the rest so that one bad row cannot block the
        // queue for good; the log line and the report are all that is left of them.
        const QString message = QStringLiteral("sync/upload entry errors: ") + answerText(*errors);
        logger().e(message);
        CrashReporter::instance().recordError(message, QString(), kRejectedReason);
    }
    co_return true;
}

QCoro::Task<MosaSyncConnector::Answer> MosaSyncConnector::post(
    const QByteArray &body, const QString &token)
{
    const std::shared_ptr<const ClientHeaderMap> clientHeaderMap = co_await clientHeaders();
    QNetworkRequest request(
        QUrl(withoutTrailingSlash(options_.apiHost) + QStringLiteral("/api/sync/upload")));
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("authorization", ("Bearer " + token).toUtf8());
    for (const auto &[name, value] : *clientHeaderMap)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    QNetworkAccessManager network;
    ReplyPtr reply(network.post(request, body));
    const ReplyDeadline deadline(*reply, options_.uploadTimeout);
    co_await reply.get();

    if (deadline.passed()) {
        throw SyncUploadError(QStringLiteral("sync/upload did not answer within %1 ms")
                                  .arg(options_.uploadTimeout.count()));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw SyncUploadError(QStringLiteral("sync/upload failed: ") + reply->errorString());
    co_return Answer { status.toInt(), reply->readAll() };
}

} // namespace mosalo
