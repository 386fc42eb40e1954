/*
 * Serves the sync stream and write checkpoints to signed-in accounts. A stream request is
 * authenticated, parsed into a SyncStreamRequest and handed with its responder to a
 * SyncStreamSession, which stays in sessions_ until it reports that it has finished. Signals from
 * the sync store refresh the matching sessions, and a signal from the token revocations ends those
 * whose token no longer counts. Both walks use a copy of sessions_, because a session may remove
 * itself through forget while they run.
 */
#include "sync_service_routes.h"

#include "dev_server.h"
#include "json_response.h"
#include "token_revocations.h"
#include "utils/json.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

namespace mosalo::devserver {

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

// ID tokens live an hour; a stream never counts on one for longer than a day, which also keeps
// the arithmetic of an absurd "exp" claim from overflowing.
constexpr qint64 kLongestTokenLifeSecs = 24 * 3600;

// A null `code` leaves the "code" field out altogether, as for validation errors.
Json serviceError(StatusCode status, const char *code, const char *description, const char *name)
{
    Json error = Json::object();
    if (code)
        error["code"] = code;
    error["status"] = int(status);
    error["description"] = description;
    error["name"] = name;
    return Json { { "error", error } };
}

// Separates a request that sent no credentials from one whose credentials were refused; the caller
// has already found that the token proves no account.
Json unauthorised(const QHttpServerRequest &request)
{
    if (request.value("authorization").isEmpty())
        return serviceError(StatusCode::Unauthorized,
            "PSYNC_S2106",
            "Authentication required",
            "AuthorizationError");
    return serviceError(
        StatusCode::Unauthorized, "PSYNC_S2101", "Authorization failed", "AuthorizationError");
}

Json badRequest(const std::string &description)
{
    return serviceError(StatusCode::BadRequest, nullptr, description.c_str(), "ValidationError");
}

// A bucket position: a base-10 op id as text (numbers are accepted too).
std::optional<qint64> opIdOf(const Json &value)
{
    // A negative number fails here and then fails the text test below, so it is refused like any
    // other type.
    if (value.is_number_integer() && value.get<qint64>() >= 0)
        return value.get<qint64>();
    if (!value.is_string())
        return std::nullopt;
    // "12" gives 12; "abc", "-1", an empty text and a number too large for qint64 all give no
    // position.
    bool ok = false;
    const qint64 opId = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
    return ok && opId >= 0 ? std::optional(opId) : std::nullopt;
}

// The stream request of the account `uid`, or why it cannot be served.
std::variant<SyncStreamRequest, std::string> streamRequestOf(
    const QByteArray &body, const QString &uid)
{
    // An empty body counts as {}, so a client may open a stream without naming itself or any
    // bucket.
    const Json parsed = body.trimmed().isEmpty() ? Json::object() : parseJsonOrDiscarded(body);
    if (!parsed.is_object())
        return std::string("The body must be a JSON object");
    SyncStreamRequest request;
    request.uid = uid;
    // A missing client_id and an explicit null are treated alike and leave clientId at its
    // default. For raw_data and buckets only a missing key gets the default; an explicit null is
    // refused.
    const Json clientId = parsed.value("client_id", Json());
    if (clientId.is_string())
        request.clientId = QString::fromStdString(clientId.get<std::string>());
    else if (!clientId.is_null())
        return std::string("client_id must be a text");
    const Json rawData = parsed.value("raw_data", Json(false));
    if (!rawData.is_boolean())
        return std::string("raw_data must be true or false");
    request.rawData = rawData.get<bool>();
    const Json buckets = parsed.value("buckets", Json::array());
    if (!buckets.is_array())
        return std::string("buckets must be a list");
    const std::string ownBucket = SyncStreamSession::bucketName(uid).toStdString();
    for (const Json &bucket : buckets) {
        if (!bucket.is_object() || !bucket.value("name", Json()).is_string())
            return std::string("Every bucket must have a name");
        // Checked for every bucket, even one the account does not have, so a single bad position
        // refuses the whole request. If the account's own bucket is listed twice, the last
        // position wins.
        const std::optional<qint64> after = opIdOf(bucket.value("after", Json()));
        if (!after)
            return std::string("Every bucket must have an op id in after");
        // Buckets the account does not have are left out of the checkpoint, so the client drops
        // them.
        if (bucket["name"] == ownBucket)
            request.after = *after;
    }
    return request;
}

} // namespace

// The route handlers keep `this`, so this object must live for as long as the server can dispatch
// requests to them. The signal connections use it as receiver and end with it.
SyncServiceRoutes::SyncServiceRoutes(DevServer &server, QObject *parent)
    : QObject(parent)
    , server_(server)
{
    server_.http().route(QStringLiteral("/sync/sync/stream"),
        QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            openStream(request, std::move(responder));
        });
    server_.http().route(QStringLiteral("/sync/write-checkpoint2.json"),
        QHttpServerRequest::Method::Get,
        [this](const QHttpServerRequest &request) { return recordWriteCheckpoint(request); });
    // Changed data concerns all of the account's streams, so no client id narrows the refresh; a
    // write checkpoint below concerns only the client that asked for it.
    connect(&server_.syncStore(), &SyncStore::accountChanged, this, [this](const QString &uid) {
        refreshStreams(uid, std::nullopt);
    });
    connect(&server_.syncStore(),
        &SyncStore::writeCheckpointRecorded,
        this,
        [this](const QString &uid, const QString &clientId) { refreshStreams(uid, clientId); });
    connect(&server_.auth().revocations(),
        &TokenRevocations::tokensRevoked,
        this,
        &SyncServiceRoutes::endRevokedStreams);
}

// Emptying sessions_ first means that a finished signal sent during the deletion finds nothing in
// forget, which therefore does not schedule a second deletion.
SyncServiceRoutes::~SyncServiceRoutes()
{
    // The sessions end their responses while the sockets still exist.
    for (SyncStreamSession *session : std::exchange(sessions_, {}))
        delete session;
}

// Reads "exp" straight from the token's middle part without checking the signature, so call it
// only for a header that claimsOf has accepted. A token with 600 seconds left gives a deadline
// 600000 ms away.
QDeadlineTimer SyncServiceRoutes::tokenDeadline(
    const QByteArray &authorization, std::chrono::milliseconds fallback)
{
    const QList<QByteArray> words = authorization.split(' ');
    const QList<QByteArray> parts = words.size() == 2 ? words[1].split('.') : QList<QByteArray>();
    if (parts.size() == 3) {
        const QByteArray payload = QByteArray::fromBase64(
            parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const Json claims = parseJsonOrDiscarded(payload);
        const auto exp = claims.is_object() ? claims.find("exp") : claims.end();
        if (exp != claims.end() && exp->is_number_integer()) {
            const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
            const qint64 latestSecs = nowMs / 1000 + kLongestTokenLifeSecs;
            // An unsigned claim too large for qint64 is beyond the latest end as well.
            const qint64 expSecs
                = exp->is_number_unsigned() && exp->get<quint64>() > quint64(latestSecs)
                ? latestSecs
                : std::clamp<qint64>(exp->get<qint64>(), 0, latestSecs);
            // The floor of 0 matters: QDeadlineTimer takes -1 as "never expires", so a token that
            // ran out one millisecond ago could otherwise keep its stream open without end.
            return QDeadlineTimer(std::max<qint64>(expSecs * 1000 - nowMs, 0));
        }
    }
    // Reached by tokens without an integer "exp", such as those of tokenFor(uid).
    return QDeadlineTimer(fallback);
}

void SyncServiceRoutes::openStream(
    const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // The token is checked before the body is parsed, so a caller without an account learns
    // nothing about its body. The responder is used once: for an error reply here, or moved into
    // the session.
    const std::optional<TokenClaims> claims = server_.auth().claimsOf(request);
    if (!claims) {
        writeJson(responder, unauthorised(request), StatusCode::Unauthorized);
        return;
    }
    auto parsed = streamRequestOf(request.body(), claims->uid);
    if (const auto *problem = std::get_if<std::string>(&parsed)) {
        writeJson(responder, badRequest(*problem), StatusCode::BadRequest);
        return;
    }
    auto streamRequest = std::get<SyncStreamRequest>(std::move(parsed));
    streamRequest.tokenDeadline
        = tokenDeadline(request.value("authorization"), settings_.tokenLifetime);
    // Kept so that endRevokedStreams can judge this stream again after a later password change.
    streamRequest.tokenIssuedAtSecs = claims->issuedAtSecs;
    auto *session = new SyncStreamSession(
        server_.syncStore(), std::move(responder), std::move(streamRequest), settings_, this);
    // Listed and connected before start, so a session that finishes while starting is still found
    // and removed by forget.
    sessions_.push_back(session);
    connect(session, &SyncStreamSession::finished, this, [this, session] { forget(session); });
    session->start();
}

QHttpServerResponse SyncServiceRoutes::recordWriteCheckpoint(const QHttpServerRequest &request)
{
    const std::optional<QString> uid = server_.auth().userIdOf(request);
    if (!uid)
        return jsonResponse(unauthorised(request), StatusCode::Unauthorized);
    // Fully decoded, because refreshStreams compares this id for equality with the client_id from
    // the stream's JSON body, which carries no percent encoding.
    const QString clientId
        = request.query().queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded);
    if (clientId.isEmpty())
        return jsonResponse(badRequest("client_id is required"), StatusCode::BadRequest);
    // This method does not refresh streams itself; that follows from the store's
    // writeCheckpointRecorded signal, connected in the constructor.
    const std::optional<qint64> opId = server_.syncStore().recordWriteCheckpoint(*uid, clientId);
    if (!opId)
        return jsonResponse(serviceError(StatusCode::InternalServerError,
                                nullptr,
                                "The write checkpoint could not be stored",
                                "InternalError"),
            StatusCode::InternalServerError);
    // The op id is sent as text, so 42 becomes "42", a form opIdOf reads too.
    return jsonResponse(Json { { "data", { { "write_checkpoint", std::to_string(*opId) } } } });
}

void SyncServiceRoutes::refreshStreams(const QString &uid, const std::optional<QString> &clientId)
{
    // A session that finds its socket gone while refreshing leaves sessions_, so walk a copy;
    // it is deleted only later.
    const std::vector<SyncStreamSession *> sessions = sessions_;
    for (SyncStreamSession *session : sessions) {
        if (session->uid() == uid && (!clientId || session->clientId() == clientId))
            session->refresh();
    }
}

void SyncServiceRoutes::endRevokedStreams(const QString &uid)
{
    // Ending a session takes it out of sessions_, so walk a copy.
    const std::vector<SyncStreamSession *> sessions = sessions_;
    for (SyncStreamSession *session : sessions) {
        // The signal names only the account, so each stream is judged by its own token's issue
        // time: one opened with a token issued since the password change goes on.
        if (session->uid() == uid && server_.auth().revocationOf(uid, session->tokenIssuedAtSecs()))
            session->endAsTokenEnded();
    }
}

// A second call for the same session finds nothing and returns, so deletion is scheduled once. It
// has to be deleteLater, since this runs inside the session's own finished signal and the
// session's code continues afterwards.
void SyncServiceRoutes::forget(SyncStreamSession *session)
{
    const auto found = std::find(sessions_.begin(), sessions_.end(), session);
    if (found == sessions_.end())
        return;
    sessions_.erase(found);
    session->deleteLater();
}

} // namespace mosalo::devserver
