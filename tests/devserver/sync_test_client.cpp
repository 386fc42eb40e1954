/*
 * Lets a test act as a sync client against a server it starts itself. Plain requests go through
 * sendRequest, which blocks until the answer is there, while NdjsonStream gathers lines as the
 * event loop runs. SyncTestServer ties both to one server, one network manager and one temporary
 * folder. Its download() runs the whole chain: open a stream, read through checkpoint_complete,
 * feed the lines to a BucketReplica and compare op ids.
 */
#include "sync_test_client.h"

#include "build_settings.h"
#include "dev_server.h"
#include "support/await_task.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

namespace mosalo::test {

namespace {

QNetworkRequest requestTo(const QUrl &url, const std::optional<QString> &token)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Without a token the header is left out altogether; an empty string would still send "Bearer
    // ".
    if (token)
        request.setRawHeader("authorization", "Bearer " + token->toUtf8());
    return request;
}

} // namespace

Json putEntry(const std::string &table, const std::string &id, const Json &data)
{
    return Json { { "op", "PUT" }, { "table", table }, { "id", id }, { "data", data } };
}

Json patchEntry(const std::string &table, const std::string &id, const Json &data)
{
    return Json { { "op", "PATCH" }, { "table", table }, { "id", id }, { "data", data } };
}

Json deleteEntry(const std::string &table, const std::string &id)
{
    return Json { { "op", "DELETE" }, { "table", table }, { "id", id } };
}

Json HttpAnswer::json() const
{
    // The last argument turns exceptions off: a body that is not JSON gives a discarded value, for
    // which is_object() and contains() are false, so signUp can test it without a try block.
    return Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

HttpAnswer sendRequest(QNetworkAccessManager &network,
    const QByteArray &method,
    const QUrl &url,
    const std::optional<QString> &token,
    const QByteArray &body)
{
    // The coroutine reaches the parameters through the closure's references, so the closure and
    // the parameters must outlive it. They do, because awaitTask is called in this same frame.
    auto exchange = [&]() -> QCoro::Task<HttpAnswer> {
        std::unique_ptr<QNetworkReply> reply(
            network.sendCustomRequest(requestTo(url, token), method, body));
        co_await reply.get();
        // The status is 0 when no HTTP answer came, as the attribute is then unset.
        co_return HttpAnswer { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->readAll() };
    };
    return awaitTask(exchange());
}

NdjsonStream::NdjsonStream(QNetworkAccessManager &network,
    const QUrl &url,
    const std::optional<QString> &token,
    const Json &request)
    : reply_(network.post(requestTo(url, token), QByteArray::fromStdString(request.dump())))
{
    connect(reply_.get(), &QNetworkReply::readyRead, this, &NdjsonStream::readLines);
}

NdjsonStream::~NdjsonStream()
{
    if (reply_)
        reply_->abort();
}

std::vector<Json> NdjsonStream::readThrough(const std::string &key, int timeoutMs)
{
    auto found = lines_.end();
    const auto lookUp = [&] {
        // Searched afresh on every poll: readLines may have grown lines_ since the last one, which
        // can invalidate older iterators.
        found = std::find_if(
            lines_.begin(), lines_.end(), [&](const Json &line) { return line.contains(key); });
        return found != lines_.end();
    };
    // qWaitFor runs the event loop, which is what lets readLines fill lines_. On a time-out the
    // lines read so far stay there.
    if (!lookUp() && !QTest::qWaitFor(lookUp, timeoutMs))
        return {};
    // With checkpoint, data, checkpoint_complete and one later line waiting, a search for
    // checkpoint_complete returns three and leaves one.
    std::vector<Json> taken(lines_.begin(), found + 1);
    lines_.erase(lines_.begin(), found + 1);
    return taken;
}

// Gives 0 until the response headers have arrived.
int NdjsonStream::status() const
{
    return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QByteArray NdjsonStream::contentType() const
{
    return reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray();
}

bool NdjsonStream::isFinished() const
{
    return reply_->isFinished();
}

void NdjsonStream::abort()
{
    reply_->abort();
}

// A chunk may end in the middle of a line, so the tail waits in pending_. After {"a":1}\n{"b" the
// first object is stored and {"b" is kept; a following :2}\n completes {"b":2}.
void NdjsonStream::readLines()
{
    pending_ += reply_->readAll();
    qsizetype end = 0;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        // A malformed line is stored as a discarded value instead of throwing; readThrough never
        // matches it.
        lines_.push_back(
            Json::parse(line.constData(), line.constData() + line.size(), nullptr, false));
    }
}

void BucketReplica::apply(const Json &line)
{
    if (!line.contains("data"))
        return;
    for (const Json &op : line["data"]["data"]) {
        const std::string key
            = op["object_type"].get<std::string>() + "/" + op["object_id"].get<std::string>();
        const auto checksum = op["checksum"].get<quint32>();
        opIds_.push_back(op["op_id"].get<std::string>());
        // The replaced op's checksum changes sums but is not lost, so checksum() stays the sum
        // over the ops applied, modulo 2^32. PUTs of 10 and 7 and a REMOVE of 5 on one row end
        // with 22 added and 0 current.
        if (const auto replaced = current_.find(key); replaced != current_.end()) {
            opChecksum_ -= replaced->second.checksum;
            addChecksum_ += replaced->second.checksum;
            current_.erase(replaced);
        }
        if (op["op"] == "REMOVE") {
            addChecksum_ += checksum;
        } else {
            const Json &data = op["data"];
            // Data comes as JSON text or as an object; parsing the text here makes rows() alike
            // for both.
            current_[key] = CurrentOp { checksum,
                data.is_string() ? Json::parse(data.get<std::string>()) : data };
            opChecksum_ += checksum;
        }
    }
}

std::map<std::string, Json> BucketReplica::rows() const
{
    std::map<std::string, Json> rows;
    for (const auto &[key, op] : current_)
        rows[key] = op.data;
    return rows;
}

} // namespace mosalo::test

namespace mosalo::test {

QByteArray nestedLists(int depth)
{
    // A depth of 3 gives "[[[]]]": the innermost list is empty and counts as a level.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

SyncTestServer::SyncTestServer()
{
    // The interactive hashing cost would make every sign-up of a test slow.
    qputenv("MOSALO_DEVSERVER_FAST_PASSWORD_HASHING", "1");
    start();
}

QString SyncTestServer::dataFolder() const
{
    return dir_.filePath(QStringLiteral("data"));
}

HttpAnswer SyncTestServer::send(const QByteArray &method,
    const QString &path,
    const std::optional<QString> &token,
    const QByteArray &body)
{
    return sendRequest(network_, method, QUrl(server_->baseUrl() + path), token, body);
}

QString SyncTestServer::authPath(const QString &operation)
{
    // Only the path of the configured URL is kept, so that send() can put the test server's
    // address in front.
    return QUrl(QString::fromUtf8(build::kAuthServiceUrl)).path() + operation
        + QStringLiteral("?key=test-key");
}

QString SyncTestServer::tokenPath()
{
    return QUrl(QString::fromUtf8(build::kAuthTokenUrl)).path() + QStringLiteral("v1/token")
        + QStringLiteral("?key=test-key");
}

SyncTestServer::Account SyncTestServer::signUp(const QString &email, const QString &password)
{
    const Json request { { "email", email.toStdString() },
        { "password", password.toStdString() },
        { "returnSecureToken", true } };
    const Json reply = send("POST",
        authPath(QStringLiteral("v1/accounts:signUp")),
        std::nullopt,
        QByteArray::fromStdString(request.dump()))
                           .json();
    if (!reply.is_object() || !reply.contains("localId"))
        return {};
    return { QString::fromStdString(reply["localId"].get<std::string>()),
        QString::fromStdString(reply["idToken"].get<std::string>()),
        QString::fromStdString(reply["refreshToken"].get<std::string>()) };
}

// Defined here because the header only forward-declares DevServer, which unique_ptr needs complete
// to delete. Members go in reverse order, so the server ends before its folder is removed.
SyncTestServer::~SyncTestServer() = default;

QString SyncTestServer::tokenFor(const QString &uid) const
{
    return server_->auth().tokenFor(uid);
}

void SyncTestServer::restart()
{
    // The old server must be gone before the new one opens the same folder. References obtained
    // from server() dangle after this.
    server_.reset();
    start();
}

void SyncTestServer::start()
{
    server_ = std::make_unique<devserver::DevServer>(dataFolder());
    server_->listen();
}

HttpAnswer SyncTestServer::upload(const QString &uid, const Json &batch)
{
    return uploadBody(tokenFor(uid), QByteArray::fromStdString(Json { { "batch", batch } }.dump()));
}

HttpAnswer SyncTestServer::uploadBody(const std::optional<QString> &token, const QByteArray &body)
{
    return sendRequest(
        network_, "POST", QUrl(server_->baseUrl() + "/api/sync/upload"), token, body);
}

HttpAnswer SyncTestServer::writeCheckpoint(
    const std::optional<QString> &token, const QString &clientId)
{
    QUrl url(server_->baseUrl() + "/sync/write-checkpoint2.json");
    // Encoding keeps the id one value: "a&b" is sent as "a%26b".
    url.setQuery(QStringLiteral("client_id=") + QUrl::toPercentEncoding(clientId));
    return sendRequest(network_, "GET", url, token);
}

std::unique_ptr<NdjsonStream> SyncTestServer::openStream(
    const std::optional<QString> &token, const Json &request)
{
    return std::make_unique<NdjsonStream>(
        network_, QUrl(server_->baseUrl() + "/sync/sync/stream"), token, request);
}

SyncTestServer::Download SyncTestServer::download(const QString &uid, const Json &request)
{
    Download download;
    const auto stream = openStream(tokenFor(uid), request);
    const std::vector<Json> lines = stream->readThrough("checkpoint_complete");
    if (lines.empty() || !lines.front().contains("checkpoint"))
        return download;
    download.checkpoint = lines.front()["checkpoint"];
    for (const Json &line : lines)
        download.replica.apply(line);
    // False if the completed checkpoint names another op id than the first line did.
    download.isComplete
        = lines.back()["checkpoint_complete"]["last_op_id"] == download.checkpoint["last_op_id"];
    return download;
}

} // namespace mosalo::test
