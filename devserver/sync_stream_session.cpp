/*
 * Streams an account's ops to one client as JSON lines over a chunked HTTP response. After start()
 * has sent the head, sendCheckpoint() compares the store with what was last sent and writes a
 * checkpoint line, the ops up to it and a completion line; refresh() repeats this for later
 * changes. Output after the head goes through writeLine(), which finishes the session when the
 * socket is gone. Timers send keepalives and end the stream with its token. The endings meet in
 * finish(), which emits its signal once.
 */
#include "sync_stream_session.h"

#include "utils/json.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <string_view>

namespace mosalo::devserver {

namespace {

// Ops per data line; a long history goes out as several lines with "has_more".
constexpr int kOpsPerLine = 200;
// Bucket priorities run from 0 (first) to 3; the account's one bucket has no reason to be early.
constexpr int kBucketPriority = 3;

// Op ids travel as text because a JSON reader that uses doubles loses precision above 2^53.
std::string opIdText(qint64 opId)
{
    return std::to_string(opId);
}

Json opJson(const SyncOp &op, bool rawData)
{
    Json json { { "op_id", opIdText(op.opId) },
        { "op", op.isRemove ? "REMOVE" : "PUT" },
        { "object_type", op.table.toStdString() },
        { "object_id", op.rowId.toStdString() } };
    if (!op.isRemove) {
        // Raw clients get the row as one JSON string, the others as a nested object.
        if (rawData)
            json["data"] = op.data.toStdString();
        else
            json["data"] = parseJsonOrDiscarded(op.data);
        // The store writes only text it has parsed; should a row not read all the same, it goes
        // as its text rather than as a line that is not JSON.
        if (json["data"].is_discarded())
            json["data"] = op.data.toStdString();
    }
    json["checksum"] = op.checksum;
    return json;
}

// One chunk of a chunked HTTP/1.1 body.
QByteArray chunk(const QByteArray &data)
{
    // The size is in hexadecimal: 26 bytes are announced as "1a". Empty data would produce the
    // chunk that ends the body; writeLine() always adds a newline, so it never passes any.
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

// Only prepares the session; nothing is sent and no timer runs before start(). The socket is taken
// from the moved responder_, so that member must stay declared before socket_, as request_ must
// before bucket_ and sentOpId_.
SyncStreamSession::SyncStreamSession(SyncStore &store,
    QHttpServerResponder &&responder,
    SyncStreamRequest request,
    const SyncStreamSettings &settings,
    QObject *parent)
    : QObject(parent)
    , store_(store)
    , responder_(std::move(responder))
    , socket_(responder_.socket())
    , request_(std::move(request))
    , bucket_(bucketName(request_.uid))
    , keepalive_(new QTimer(this))
    , expiryWarning_(new QTimer(this))
    , expiry_(new QTimer(this))
    , sentOpId_(request_.after)
{
    keepalive_->setInterval(settings.keepaliveInterval);
    connect(keepalive_, &QTimer::timeout, this, &SyncStreamSession::sendKeepalive);

    const auto untilExpiry = std::chrono::milliseconds(request_.tokenDeadline.remainingTime());
    expiry_->setSingleShot(true);
    expiry_->setInterval(std::max(untilExpiry, std::chrono::milliseconds(0)));
    connect(expiry_, &QTimer::timeout, this, &SyncStreamSession::endAsTokenEnded);
    expiryWarning_->setSingleShot(true);
    // With 60 s left and a 20 s warning this is 40 s; with 15 s left it is clamped to 0, and
    // start() then leaves the timer off.
    expiryWarning_->setInterval(
        std::max(untilExpiry - settings.expiryWarning, std::chrono::milliseconds(0)));
    connect(expiryWarning_, &QTimer::timeout, this, &SyncStreamSession::sendKeepalive);

    if (socket_)
        connect(socket_, &QTcpSocket::disconnected, this, &SyncStreamSession::finish);
}

SyncStreamSession::~SyncStreamSession()
{
    // Ends the response cleanly when the service shuts down with the stream still open.
    if (isWritable()) {
        // Closing can emit `disconnected` at once, which would run finish() and signal the owner
        // from a session being destroyed.
        disconnect(socket_, nullptr, this, nullptr);
        responder_.writeBody(QByteArrayLiteral("0\r\n\r\n"));
        socket_->disconnectFromHost();
    }
}

QString SyncStreamSession::bucketName(const QString &uid)
{
    // The uid is written as a JSON string, quotes and escapes included: abc gives user["abc"].
    return QStringLiteral("user[%1]").arg(QString::fromStdString(Json(uid.toStdString()).dump()));
}

void SyncStreamSession::start()
{
    if (!isWritable()) {
        // `finished` can be emitted from inside start(), so the owner has to connect to it
        // beforehand.
        finish();
        return;
    }
    responder_.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    responder_.writeHeader(
        QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-ndjson"));
    responder_.writeHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    responder_.writeHeader(QByteArrayLiteral("Transfer-Encoding"), QByteArrayLiteral("chunked"));
    sendCheckpoint(true);
    keepalive_->start();
    expiry_->start();
    if (expiryWarning_->interval() > 0)
        expiryWarning_->start();
}

void SyncStreamSession::refresh()
{
    if (!isFinished_)
        sendCheckpoint(false);
}

void SyncStreamSession::sendCheckpoint(bool isFirst)
{
    // This snapshot fixes what the whole round covers: the ops sent and the completion line stop
    // at its lastOpId, and later ops wait for the next refresh().
    const SyncBucketState state = store_.bucketState(request_.uid);
    const std::optional<qint64> writeCheckpoint = request_.clientId
        ? store_.writeCheckpoint(request_.uid, *request_.clientId)
        : std::nullopt;
    if (!isFirst && state == sentState_ && writeCheckpoint == sentWriteCheckpoint_)
        return;

    const Json bucket { { "bucket", bucket_.toStdString() },
        { "checksum", state.checksum },
        { "count", state.count },
        { "priority", kBucketPriority } };
    Json checkpoint { { "last_op_id", opIdText(state.lastOpId) } };
    if (writeCheckpoint)
        checkpoint["write_checkpoint"] = opIdText(*writeCheckpoint);
    if (isFirst) {
        checkpoint["buckets"] = Json::array({ bucket });
    } else {
        // When only the write checkpoint moved, the diff names no changed bucket.
        checkpoint["updated_buckets"]
            = state == sentState_ ? Json::array() : Json::array({ bucket });
        checkpoint["removed_buckets"] = Json::array();
    }
    if (!writeLine(Json { { isFirst ? "checkpoint" : "checkpoint_diff", checkpoint } }))
        return;
    // Remembered only once the line was written; refresh() compares against these values.
    sentState_ = state;
    sentWriteCheckpoint_ = writeCheckpoint;

    sendOps(sentOpId_, state.lastOpId);
    // A client may have opened with an op id above the account's last one; the position never
    // moves back.
    sentOpId_ = std::max(sentOpId_, state.lastOpId);
    writeLine(Json { { "checkpoint_complete", { { "last_op_id", opIdText(state.lastOpId) } } } });
}

void SyncStreamSession::sendOps(qint64 after, qint64 upTo)
{
    while (after < upTo) {
        const std::vector<SyncOp> ops = store_.ops(request_.uid, after, upTo, kOpsPerLine);
        if (ops.empty())
            return;
        Json data = Json::array();
        for (const SyncOp &op : ops)
            data.push_back(opJson(op, request_.rawData));
        const qint64 nextAfter = ops.back().opId;
        // 450 new ops go out as 200, 200 and 50, with has_more true, true and false. A full page
        // that ends exactly at upTo also gives false.
        const bool hasMore = int(ops.size()) == kOpsPerLine && nextAfter < upTo;
        if (!writeLine(Json { { "data",
                { { "bucket", bucket_.toStdString() },
                    { "data", std::move(data) },
                    { "has_more", hasMore },
                    { "after", opIdText(after) },
                    { "next_after", opIdText(nextAfter) } } } }))
            return;
        after = nextAfter;
    }
}

void SyncStreamSession::sendKeepalive()
{
    // Rounded up: 0 tells the client that its token has ended.
    const qint64 remainingMs = std::max<qint64>(request_.tokenDeadline.remainingTime(), 0);
    // 19001 ms gives 20 and 1 ms gives 1.
    writeLine(Json { { "token_expires_in", (remainingMs + 999) / 1000 } });
}

void SyncStreamSession::endAsTokenEnded()
{
    if (isFinished_)
        return;
    writeLine(Json { { "token_expires_in", 0 } });
    // Checked again because the line above may have found the socket gone. The zero-length chunk
    // ends the body before the connection closes.
    if (isWritable()) {
        responder_.writeBody(QByteArrayLiteral("0\r\n\r\n"));
        socket_->disconnectFromHost();
    }
    // Does nothing if closing the socket has already led to finish() through `disconnected`.
    finish();
}

// Sends one line, newline included, as one chunk. False means that the session has finished and
// the caller must stop sending.
bool SyncStreamSession::writeLine(const Json &line)
{
    if (!isWritable()) {
        finish();
        return false;
    }
    responder_.writeBody(chunk(QByteArray::fromStdString(line.dump()) + '\n'));
    return true;
}

bool SyncStreamSession::isWritable() const
{
    // The QPointer turns null when the socket is deleted, and a socket that is closing no longer
    // counts as connected.
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void SyncStreamSession::finish()
{
    if (isFinished_)
        return;
    // Set before the signal, so a call that comes back in from a slot returns at once.
    isFinished_ = true;
    keepalive_->stop();
    expiryWarning_->stop();
    expiry_->stop();
    Q_EMIT finished();
}

} // namespace mosalo::devserver
