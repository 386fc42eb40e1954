/*
 * Keeps one HTTP stream to the sync service open and turns its newline-separated JSON into stored
 * ops, checked checkpoints and published rows. Bytes pass from readAvailable() into a line queue,
 * pump() hands the lines one by one to handleLine(), and a finished checkpoint goes through
 * completeCheckpoint() to tryPublish(). Failures and normal ends meet in endStream(), which resets
 * the stream state and, unless the client was stopped, arms the timer that runs connectStream()
 * again. Every co_await can outlast the stream or the object, so coroutines carry a generation
 * number and a QPointer and check what they rely on after resuming. Publishing is tied to the
 * stored data and not to a stream, so it can finish after the stream is gone.
 */
#include "platform/sync/sync_stream_client.h"

#include "platform/sync/bucket_storage.h"
#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/sync_credentials_cache.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace mosalo {

namespace {

using namespace std::chrono_literals;
using sync_protocol::Checkpoint;

// A keepalive with less time left than this makes us fetch a fresh token and reconnect.
constexpr double kRefreshTokenBelowSecs = 30;

// UTC with milliseconds, in the format tryPublish() parses back, so the text handed to storage and
// the time in the status agree.
std::string syncTimeText()
{
    return appClock().now().toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// A named constant rather than a temporary: both branches of the conditional in handleLine() are
// then const lvalues, and a missing last_op_id reaches opIdFrom() as a default-constructed Json.
const Json kNoValue;

} // namespace

// Only prepares the timers, which are children of this object and die with it. Nothing connects
// until start().
SyncStreamClient::SyncStreamClient(
    SqliteSyncDatabase *database, std::shared_ptr<SyncCredentialsCache> credentials)
    : database_(database)
    , credentials_(std::move(credentials))
    , idle_(new QTimer(this))
    , reconnect_(new QTimer(this))
{
    // Runs from the moment of the request and is restarted by every arrival of bytes, so it fires
    // only after a full interval of silence.
    idle_->setSingleShot(true);
    idle_->setInterval(database->options().streamIdleTimeout);
    connect(idle_, &QTimer::timeout, this, [this] {
        logger().w("The sync stream sent nothing for too long; reconnecting");
        endStream(QStringLiteral("The sync stream stopped sending"),
            database_->options().retryDelay,
            false);
    });
    reconnect_->setSingleShot(true);
    // Reads generation_ when the timer fires, not when it is armed, so the attempt carries the
    // current number and passes the check in connectStream().
    connect(reconnect_, &QTimer::timeout, this, [this] { connectStream(generation_); });
}

SyncStreamClient::~SyncStreamClient()
{
    // abort() emits finished() synchronously; without the disconnect first, streamFinished() would
    // run on an object that is being destroyed.
    if (reply_) {
        disconnect(reply_, nullptr, this, nullptr);
        reply_->abort();
        reply_->deleteLater();
    }
}

void SyncStreamClient::start()
{
    stopped_ = false;
    // A connectStream() still waiting for credentials or the database sees the new number and
    // gives up, so it cannot open a second request.
    ++generation_;
    connectStream(generation_);
}

void SyncStreamClient::stop()
{
    // Must be set before endStream(), which otherwise arms the reconnect timer. With it set,
    // endStream() also leaves the status alone, hence the update below. A withheld checkpoint
    // survives and can still be published by uploadQueueDrained().
    stopped_ = true;
    endStream(std::nullopt, 0ms, false);
    database_->changeStatus([](SyncStatus &status) {
        status.connected = false;
        status.connecting = false;
        status.downloading = false;
    });
}

void SyncStreamClient::uploadQueueDrained()
{
    if (pendingPublish_)
        tryPublish(generation_);
}

// Asks for credentials, then for the last stored op of each bucket, and posts the request that
// resumes from there. Both waits are followed by the same check, since stop(), start() or
// destruction may have happened meanwhile. Every failure goes to endStream(), so a later attempt
// follows.
QCoro::Task<> SyncStreamClient::connectStream(quint64 generation)
{
    if (stopped_ || generation != generation_)
        co_return;
    QPointer<SyncStreamClient> self(this);
    auto *database = database_;
    // The copy in the coroutine frame keeps the cache alive while its credentials() is awaited,
    // even if this client is destroyed.
    auto credentialsCache = credentials_;
    database->changeStatus([](SyncStatus &status) { status.connecting = true; });
    std::optional<SyncCredentials> credentials;
    std::vector<BucketStorage::BucketState> buckets;
    try {
        credentials = co_await credentialsCache->credentials();
        if (!self || generation != generation_)
            co_return;
        // Treated as a temporary state: the timer asks again after the retry delay, so a later
        // sign-in is noticed without a call to start().
        if (!credentials) {
            endStream(QStringLiteral("Nobody is signed in"), database->options().retryDelay, false);
            co_return;
        }
        // Through the writer, so that ops of an earlier stream still being stored are counted.
        buckets = co_await database->write<std::vector<BucketStorage::BucketState>>(
            &BucketStorage::bucketStates);
    } catch (const std::exception &error) {
        if (self && generation == generation_) {
            logger().w(std::string("Could not start the sync stream: ") + error.what());
            endStream(QString::fromUtf8(error.what()), database->options().retryDelay, false);
        }
        co_return;
    }
    if (!self || generation != generation_)
        co_return;

    // Starts as an explicit array so that a database without buckets sends [] and not null. Op ids
    // go out as text: a bucket "b" stored up to op 42 becomes {"name": "b", "after": "42"}.
    Json after = Json::array();
    for (const auto &bucket : buckets)
        after.push_back({ { "name", bucket.name }, { "after", std::to_string(bucket.lastOp) } });
    const Json body = { { "buckets", after },
        { "include_checksum", true },
        { "raw_data", true },
        { "client_id", database->clientId().toStdString() },
        { "parameters", Json::object() } };
    QNetworkRequest request
        = SyncCredentialsCache::request(*credentials, QStringLiteral("/sync/stream"));
    request.setRawHeader("Accept", "application/x-ndjson");
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Leftovers of an earlier stream must not be joined to the first bytes of this one, and
    // sawFirstLine_ must be false for the status to become connected again.
    buffer_.clear();
    lines_.clear();
    finished_ = false;
    sawFirstLine_ = false;
    reply_ = database->network()->post(request, QByteArray::fromStdString(body.dump()));
    connect(reply_, &QNetworkReply::readyRead, this, &SyncStreamClient::readAvailable);
    connect(reply_, &QNetworkReply::finished, this, &SyncStreamClient::streamFinished);
    // Started before any answer, so a service that accepts the request and never replies is also
    // given up.
    idle_->start();
}

// Cuts the received bytes into lines and keeps an incomplete tail for the next call. For example,
// {"a":1}, CR LF, an empty line and then {"b" queue the one line {"a":1} and leave {"b" in
// buffer_.
void SyncStreamClient::readAvailable()
{
    if (!reply_)
        return;
    idle_->start();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return; // the answer is an error; streamFinished() reads it
    buffer_ += reply_->readAll();
    qsizetype start = 0;
    while (true) {
        const qsizetype end = buffer_.indexOf('\n', start);
        if (end < 0)
            break;
        QByteArray line = buffer_.mid(start, end - start).trimmed();
        if (!line.isEmpty())
            lines_.push_back(std::move(line));
        start = end + 1;
    }
    buffer_.remove(0, start);
    // A pump that is already running, perhaps waiting for a write, takes the new lines from the
    // queue itself; a second one would handle lines out of order.
    if (!pumping_ && !lines_.empty())
        pump(generation_);
}

// Reached only when the reply ends by itself, because endStream() and the destructor disconnect it
// before aborting.
void SyncStreamClient::streamFinished()
{
    if (!reply_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto retryDelay = database_->options().retryDelay;
    // The last argument of endStream() drops the cached credentials, so the next attempt does not
    // present the refused token again.
    if (status == 401) {
        const std::string body = textExcerpt(reply_->readAll());
        logger().w("The sync service refused the token; fetching new credentials: " + body);
        endStream(QStringLiteral("sync/stream responded 401: ") + QString::fromStdString(body),
            retryDelay,
            true);
        return;
    }
    if (status != 200 || reply_->error() != QNetworkReply::NoError) {
        // The status is 0 when no HTTP answer arrived, and can be 200 when the connection broke
        // midway; in both cases only the network error text tells what happened.
        const QString error = status != 0 && status != 200
            ? QStringLiteral("sync/stream responded %1: %2")
                  .arg(status)
                  .arg(QString::fromStdString(textExcerpt(reply_->readAll())))
            : reply_->errorString();
        logger().w("The sync stream failed: " + error);
        endStream(error, retryDelay, false);
        return;
    }
    // Takes bytes not yet read. A last line without a newline stays in buffer_ after that and is
    // queued here as a complete line.
    readAvailable();
    if (!buffer_.trimmed().isEmpty()) {
        lines_.push_back(buffer_.trimmed());
        buffer_.clear();
    }
    // Set after the last line is queued, so a running pump() sees it once the queue is empty.
    // Otherwise pump() is called even with nothing queued, since it is what ends the stream and
    // schedules the next.
    finished_ = true;
    if (!pumping_)
        pump(generation_);
}

QCoro::Task<> SyncStreamClient::pump(quint64 generation)
{
    if (pumping_)
        co_return;
    pumping_ = true;
    QPointer<SyncStreamClient> self(this);
    while (!lines_.empty()) {
        // Moved out of the queue before it is handled, because handling it may call endStream(),
        // which clears lines_.
        QByteArray line = std::move(lines_.front());
        lines_.pop_front();
        co_await handleLine(std::move(line), generation);
        // Leaves pumping_ as it is: endStream() has already reset it, and a pump of the next
        // stream may have set it since.
        if (!self || generation != generation_)
            co_return;
    }
    pumping_ = false;
    if (finished_) {
        logger().d("The sync stream ended; reconnecting");
        endStream(std::nullopt, database_->options().retryDelay, false);
    }
}

// Acts on one line and waits for its write, so the next line meets the stored result of this one.
// Errors are not passed to the caller; they end the stream, and pump() notices the changed
// generation.
QCoro::Task<> SyncStreamClient::handleLine(QByteArray line, quint64 generation)
{
    QPointer<SyncStreamClient> self(this);
    auto *database = database_;
    const Json json = parseJsonOrDiscarded(line);
    if (json.is_discarded() || !json.is_object()) {
        // Skipping it would leave its ops out, so the checksums would fail and the bucket would
        // be downloaded again at once, over and over. The error shows, and the next stream
        // starts after the usual back-off.
        logger().w("The sync stream sent a line that is not a JSON object; reconnecting: "
            + textExcerpt(line));
        endStream(QStringLiteral("The sync stream sent a line that is not a JSON object"),
            database->options().retryDelay,
            false);
        co_return;
    }
    // Connected means that a JSON object arrived, of whatever kind, not merely that the request
    // was answered.
    if (!sawFirstLine_) {
        sawFirstLine_ = true;
        database->changeStatus([](SyncStatus &status) {
            status.connected = true;
            status.connecting = false;
            status.downloadError.reset();
        });
        database->nudgeUpload();
    }
    try {
        if (json.contains("checkpoint")) {
            Checkpoint checkpoint = sync_protocol::checkpointFrom(json.at("checkpoint"));
            // From here until the new checkpoint completes there is nothing to publish: the
            // withheld one no longer matches the ops being stored.
            target_ = checkpoint;
            pendingPublish_.reset();
            // Made, then awaited: see SyncDatabase::writeTransaction.
            auto pending = database->write<void>([checkpoint](SqliteConnection &db) {
                BucketStorage::deleteBuckets(db, BucketStorage::bucketsNotIn(db, checkpoint));
            });
            co_await pending;
        } else if (json.contains("checkpoint_diff")) {
            // A diff holds only changes, so it needs a checkpoint to be applied to.
            if (!target_) {
                logger().w(
                    "The sync stream sent a checkpoint_diff before a checkpoint; reconnecting");
                endStream(QStringLiteral("checkpoint_diff without a checkpoint"),
                    database->options().retryDelay,
                    false);
                co_return;
            }
            std::vector<std::string> removed;
            target_ = sync_protocol::applyDiff(*target_, json.at("checkpoint_diff"), removed);
            pendingPublish_.reset();
            if (!removed.empty()) {
                // Made, then awaited: see SyncDatabase::writeTransaction.
                auto pending = database->write<void>(
                    [removed](SqliteConnection &db) { BucketStorage::deleteBuckets(db, removed); });
                co_await pending;
            }
        } else if (json.contains("data")) {
            const auto data = sync_protocol::bucketDataFrom(json.at("data"));
            database->changeStatus([](SyncStatus &status) { status.downloading = true; });
            // Made, then awaited: see SyncDatabase::writeTransaction.
            auto pending = database->write<void>(
                [data](SqliteConnection &db) { BucketStorage::saveData(db, data); });
            co_await pending;
        } else if (json.contains("checkpoint_complete")) {
            const Json &complete = json.at("checkpoint_complete");
            const qint64 lastOpId = sync_protocol::opIdFrom(
                complete.is_object() && complete.contains("last_op_id") ? complete.at("last_op_id")
                                                                        : kNoValue,
                "last_op_id");
            // With a target at op 120, a line naming 118 is skipped and the stream goes on; only
            // the current target may be verified and published.
            if (!target_ || target_->lastOpId != lastOpId) {
                logger().w("Ignoring a checkpoint_complete that names another checkpoint: "
                    + std::to_string(lastOpId));
                co_return;
            }
            co_await completeCheckpoint(*target_, generation);
        } else if (json.contains("token_expires_in")) {
            const Json &value = json.at("token_expires_in");
            // 0, a negative or a non-number counts as expired: new credentials after the retry
            // delay. 20 is below the limit of 30: new credentials at once. 30 or 3600 is a plain
            // keepalive, used to nudge the upload.
            const double seconds = value.is_number() ? value.get<double>() : 0;
            if (seconds <= 0) {
                logger().i("The sync token has expired; reconnecting with new credentials");
                endStream(std::nullopt, database->options().retryDelay, true);
            } else if (seconds < kRefreshTokenBelowSecs) {
                logger().i("The sync token expires soon; reconnecting with new credentials");
                endStream(std::nullopt, 0ms, true);
            } else {
                database->nudgeUpload();
            }
        } else if (json.contains("partial_checkpoint_complete")) {
            logger().d("Ignoring a partial_checkpoint_complete line");
        } else {
            logger().i("Ignoring an unknown sync line: " + jsonExcerpt(json));
        }
    } catch (const std::invalid_argument &error) {
        // Handled like a line that is not JSON: its ops cannot be left out.
        if (self && generation == generation_) {
            logger().w(std::string("The sync stream sent a malformed line; reconnecting: ")
                + error.what() + ": " + jsonExcerpt(json));
            endStream(QStringLiteral("The sync stream sent a malformed line: ")
                    + QString::fromUtf8(error.what()),
                database->options().retryDelay,
                false);
        }
    } catch (const std::exception &error) {
        // Checked because the failed write may belong to a stream already replaced; ending the
        // stream then would cut off its successor.
        if (self && generation == generation_) {
            logger().w(std::string("Storing the downloaded data failed: ") + error.what());
            endStream(QString::fromUtf8(error.what()), database->options().retryDelay, false);
        }
    }
}

// Verifies and marks the checkpoint in one write. If one of three buckets fails, only that bucket
// is deleted, nothing is marked complete, and the stream restarts; the other two resume from their
// last op.
QCoro::Task<> SyncStreamClient::completeCheckpoint(Checkpoint checkpoint, quint64 generation)
{
    QPointer<SyncStreamClient> self(this);
    auto *database = database_;
    // Made, then awaited: see SyncDatabase::writeTransaction.
    auto pending = database->write<std::vector<std::string>>([checkpoint](SqliteConnection &db) {
        auto failed = BucketStorage::failedBuckets(db, checkpoint);
        if (!failed.empty()) {
            // The next stream downloads these buckets from the start again. Local changes
            // are in the upload queue, which this does not touch.
            BucketStorage::deleteBuckets(db, failed);
            return failed;
        }
        BucketStorage::markComplete(db, checkpoint);
        return failed;
    });
    const auto failed = co_await pending;
    if (!self || generation != generation_)
        co_return;
    if (!failed.empty()) {
        std::string names;
        for (const auto &name : failed)
            names += (names.empty() ? "" : ", ") + name;
        logger().w("Checksum mismatch; downloading these buckets again: " + names);
        endStream(QStringLiteral("Checksum mismatch in ") + QString::fromStdString(names),
            database->options().checksumRetryDelay,
            false);
        co_return;
    }
    // The only place that sets it, so tryPublish() sees only checkpoints whose buckets passed
    // verification.
    pendingPublish_ = checkpoint;
    co_await tryPublish(generation);
}

QCoro::Task<> SyncStreamClient::tryPublish(quint64 generation)
{
    // A new stream does not cancel publishing, as it works on data already stored.
    Q_UNUSED(generation);
    // One publish at a time; a checkpoint completed meanwhile is tried right after.
    if (!pendingPublish_ || publishing_)
        co_return;
    publishing_ = true;
    QPointer<SyncStreamClient> self(this);
    auto *database = database_;
    const BucketStorage &storage = database->bucketStorage();
    while (pendingPublish_) {
        // A copy to compare with after the wait, when pendingPublish_ may have been reset or
        // replaced.
        const Checkpoint attempted = *pendingPublish_;
        const std::string syncedAt = syncTimeText();
        // The number of rows set aside, once published.
        std::optional<qint64> published;
        std::optional<QString> failure;
        try {
            // Made, then awaited: see SyncDatabase::writeTransaction.
            auto pending = database->write<std::optional<qint64>>(
                [&storage, syncedAt](SqliteConnection &db) -> std::optional<qint64> {
                    // Downloads wait for an empty upload queue, so a local edit is never
                    // overwritten.
                    if (!BucketStorage::canPublish(db))
                        return std::nullopt;
                    return storage.publish(db, syncedAt);
                });
            published = co_await pending;
        } catch (const std::exception &error) {
            failure = QStringLiteral("Publishing the downloaded data failed: ")
                + QString::fromUtf8(error.what());
        }
        if (!self)
            co_return;
        if (failure) {
            // Kept for the next checkpoint or the next empty upload queue.
            logger().w(*failure);
            database->changeStatus([&](SyncStatus &status) { status.downloadError = failure; });
            break;
        }
        // The checkpoint stays in pendingPublish_, and uploadQueueDrained() or the next completed
        // checkpoint tries again.
        if (!published) {
            logger().d("Keeping the checkpoint until the uploads are acknowledged");
            break;
        }
        // If checkpoint 130 completed while 120 was being published, 130 stays pending and the
        // loop goes round once more.
        if (pendingPublish_ == attempted)
            pendingPublish_.reset();
        const QDateTime syncedTime
            = QDateTime::fromString(QString::fromStdString(syncedAt), Qt::ISODateWithMs);
        database->changeStatus([&](SyncStatus &status) {
            status.downloading = false;
            status.lastSyncedAt = syncedTime;
            status.hasSynced = true;
            status.downloadError.reset();
            status.setAsideRows = database->countSetAsideRows(*published);
        });
    }
    publishing_ = false;
}

// The generation is raised first, which makes suspended coroutines of this stream stop when they
// resume. pumping_ is cleared even if the old pump is still waiting, so that the next stream can
// start its own. pendingPublish_ is kept, since a verified checkpoint does not depend on the
// connection.
void SyncStreamClient::endStream(
    std::optional<QString> error, std::chrono::milliseconds delay, bool invalidateCredentials)
{
    ++generation_;
    pumping_ = false;
    finished_ = false;
    lines_.clear();
    buffer_.clear();
    idle_->stop();
    reconnect_->stop();
    if (reply_) {
        // Disconnected first because abort() emits finished() at once, which would lead through
        // streamFinished() back into this function.
        disconnect(reply_, nullptr, this, nullptr);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    if (invalidateCredentials)
        credentials_->invalidate();
    if (stopped_)
        return;
    database_->changeStatus([&](SyncStatus &status) {
        status.connected = false;
        status.connecting = false;
        status.downloading = false;
        // Without a new error the previous one stays visible until a stream delivers its first
        // line or a publish succeeds.
        if (error)
            status.downloadError = *error;
    });
    // Even a delay of 0 ms goes through the event loop, so the new attempt starts after the
    // current caller has returned or suspended.
    reconnect_->start(delay);
}

} // namespace mosalo
