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

#include <memory>
#include <string>

namespace mosalo {

namespace {

constexpr int kUnauthorized = 401;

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

Json changeJson(const CrudEntry &entry)
{
    Json change = Json::object();
    change["op"] = opName(entry.op);
    change["table"] = entry.table.toStdString();
    change["id"] = entry.id.toStdString();
    if (entry.opData)
        change["data"] = *entry.opData;
    return change;
}

QByteArray batchBody(const CrudBatch &batch)
{
    Json changes = Json::array();
    for (const CrudEntry &entry : batch.crud)
        changes.push_back(changeJson(entry));
    Json body = Json::object();
    body["batch"] = std::move(changes);
    return QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The service's answer, shortened for the log.
QString jsonText(const Json &value)
{
    return QString::fromStdString(jsonExcerpt(value, 2000));
}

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
    for (;;) {
        const std::optional<CrudBatch> batch = co_await database.getCrudBatch(kBatchSize);
        if (!batch || batch->crud.empty())
            co_return;
        co_await uploadBatch(*batch);
        co_await batch->complete(std::nullopt);
    }
}

QCoro::Task<> MosaSyncConnector::uploadBatch(const CrudBatch &batch)
{
    const QByteArray body = batchBody(batch);
    Answer answer = co_await post(body, (co_await pinnedUserToken(false)).token);
    // A token the service no longer accepts (revoked, clock skew) is renewed once at once
    // rather than failing the batch until the cached token expires.
    if (answer.status == kUnauthorized)
        answer = co_await post(body, (co_await pinnedUserToken(true)).token);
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
        const QString message = QStringLiteral("sync/upload entry errors: ") + jsonText(*errors);
        logger().e(message);
        CrashReporter::instance().recordError(
            message, QString(), QStringLiteral("PowerSync upload entries rejected by the server"));
    }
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
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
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
