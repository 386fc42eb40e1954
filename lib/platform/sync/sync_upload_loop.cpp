/*
 * Sends the writes queued in ps_crud through a connector and, once the queue is empty, fetches a
 * write checkpoint and stores it in the $local bucket row. trigger() starts a single-shot timer
 * whose timeout starts the coroutine cycle(), which alternates between reading the first queue id
 * and calling uploadData, then awaits requestWriteCheckpoint(). The loop object may be destroyed
 * while a coroutine waits, so the coroutines hold a QPointer to it and copy what they need into
 * locals. The flags are plain bools without a lock, so everything has to run on one thread.
 */
#include "platform/sync/sync_upload_loop.h"

#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/sync_credentials_cache.h"
#include "platform/sync/sync_protocol.h"
#include "platform/sync/sync_schema_sql.h"
#include "utils/logger.h"

#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <coroutine>

namespace mosalo {

namespace {

std::optional<qint64> firstQueuedId(SqliteConnection &db)
{
    const SqlRows rows = db.query("SELECT id FROM ps_crud ORDER BY id LIMIT 1");
    if (rows.empty())
        return std::nullopt;
    return rows[0].at("id").get<qint64>();
}

// Waits until a reply has finished or is deleted unfinished, as when the database's network
// access manager goes with the database. Unlike a queued wake-up addressed to the reply, which
// is dropped when the reply goes first, this always resumes the waiting coroutine.
class ReplyEnd final {
public:
    explicit ReplyEnd(QNetworkReply *reply)
        : reply_(reply)
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return !reply_ || reply_->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        const auto resume = [this, waiting] {
            // Both connections go first, because finished() and destroyed() can both arrive and a
            // coroutine must not be resumed twice. resume() may also end this object's life, so
            // its members cannot be used after that call.
            QObject::disconnect(finished_);
            QObject::disconnect(destroyed_);
            waiting.resume();
        };
        finished_ = QObject::connect(reply_, &QNetworkReply::finished, resume);
        destroyed_ = QObject::connect(reply_, &QObject::destroyed, resume);
    }

    void await_resume() const noexcept { }

private:
    QPointer<QNetworkReply> reply_;
    QMetaObject::Connection finished_;
    QMetaObject::Connection destroyed_;
};

} // namespace

SyncUploadLoop::SyncUploadLoop(SqliteSyncDatabase *database,
    std::shared_ptr<SyncBackendConnector> connector,
    std::shared_ptr<SyncCredentialsCache> credentials)
    : database_(database)
    , connector_(std::move(connector))
    , credentials_(std::move(credentials))
    , throttle_(new QTimer(this))
{
    throttle_->setSingleShot(true);
    throttle_->setInterval(database->options().uploadThrottle);
    connect(throttle_, &QTimer::timeout, this, [this] { cycle(); });
}

SyncUploadLoop::~SyncUploadLoop() = default;

void SyncUploadLoop::trigger()
{
    if (stopped_)
        return;
    if (running_) {
        // The running cycle may already have found the queue empty and be waiting for its
        // checkpoint; the flag makes it read the queue once more before it ends.
        again_ = true;
        return;
    }
    // An active timer is not restarted, so a steady stream of triggers cannot keep pushing the
    // cycle back.
    if (!throttle_->isActive())
        throttle_->start();
}

void SyncUploadLoop::stop()
{
    stopped_ = true;
    throttle_->stop();
}

QCoro::Task<> SyncUploadLoop::cycle()
{
    if (running_ || stopped_)
        co_return;
    running_ = true;
    QPointer<SyncUploadLoop> self(this);
    // Held here so that a connector dropped by a disconnect lives until its call returns.
    auto connector = connector_;
    auto *database = database_;
    const auto retryDelay = database->options().retryDelay;
    do {
        again_ = false;
        std::optional<qint64> firstBeforeCall;
        while (!stopped_) {
            std::optional<qint64> first;
            try {
                first = co_await database->read<std::optional<qint64>>(firstQueuedId);
            } catch (const std::exception &error) {
                if (self)
                    logger().w(std::string("Could not read the upload queue: ") + error.what());
                break;
            }
            if (!self || stopped_)
                co_return;
            if (!first) {
                // Failures in there are caught and logged, so the queue is reported as drained
                // even when no checkpoint was stored.
                co_await requestWriteCheckpoint();
                if (!self || stopped_)
                    co_return;
                database->uploadQueueDrained();
                break;
            }
            // Progress is judged by the first id. With 5, 6 and 7 queued, a call that completes 5
            // and 6 leaves 7 first and the next call follows at once; if 5 is still first, the
            // loop waits for retryDelay. The reset below lets the next round call uploadData again
            // instead of only waiting once more.
            if (firstBeforeCall && *firstBeforeCall == *first) {
                logger().w("The upload connector returned without completing the batch that "
                           "starts at queue entry "
                    + std::to_string(*first));
                firstBeforeCall.reset();
                co_await QCoro::sleepFor(retryDelay);
                if (!self)
                    co_return;
                continue;
            }
            database->changeStatus([](SyncStatus &status) { status.uploading = true; });
            // Carries the message out of the handler, because C++ allows no co_await inside a
            // catch block and the retry delay has to be awaited.
            std::optional<QString> failure;
            try {
                co_await connector->uploadData(*database);
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            }
            // Only destruction ends the cycle here: after a mere stop() the status must still be
            // updated, or uploading would stay true.
            if (!self)
                co_return;
            if (!failure) {
                firstBeforeCall = first;
                database->changeStatus([](SyncStatus &status) {
                    status.uploading = false;
                    status.uploadError.reset();
                });
                continue;
            }
            logger().w("Uploading the queued changes failed: " + *failure);
            database->changeStatus([&](SyncStatus &status) {
                status.uploading = false;
                status.uploadError = failure;
            });
            firstBeforeCall.reset();
            co_await QCoro::sleepFor(retryDelay);
            if (!self)
                co_return;
        }
    } while (again_ && !stopped_);
    running_ = false;
}

QCoro::Task<> SyncUploadLoop::requestWriteCheckpoint()
{
    QPointer<SyncUploadLoop> self(this);
    auto *database = database_;
    auto credentialsCache = credentials_;
    try {
        struct LocalState {
            bool needsCheckpoint = false;
            qint64 sequence = 0;
        };
        // Made, then awaited: see SyncDatabase::writeTransaction.
        auto pending = database->read<LocalState>([](SqliteConnection &db) {
            LocalState result;
            const SqlRows local
                = db.query("SELECT target_op FROM ps_buckets WHERE name = '$local'");
            result.needsCheckpoint
                = !local.empty() && local[0].at("target_op").get<qint64>() == sync_sql::kMaxOpId;
            // SQLite keeps the highest AUTOINCREMENT id handed out here even after the rows are
            // deleted, so the number still shows earlier writes when the queue is empty. No row
            // means no insert yet, hence 0.
            const SqlRows sequence
                = db.query("SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'");
            if (!sequence.empty())
                result.sequence = sequence[0].at("seq").get<qint64>();
            return result;
        });
        const LocalState state = co_await pending;
        if (!self || !state.needsCheckpoint)
            co_return;
        const auto credentials = co_await credentialsCache->credentials();
        if (!self || !credentials)
            co_return;
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), database->clientId());
        QNetworkRequest request = SyncCredentialsCache::request(
            *credentials, QStringLiteral("/write-checkpoint2.json"));
        QUrl url = request.url();
        url.setQuery(query);
        request.setUrl(url);
        // Qt clears QPointers before it emits destroyed(), so a reply that was deleted while we
        // waited reads as null below.
        const QPointer<QNetworkReply> reply = database->network()->get(request);
        co_await ReplyEnd(reply);
        if (!reply)
            co_return; // deleted with its database
        // Comes before the check of self so that the reply is released even if the loop is gone.
        // The deletion waits for the event loop and nothing is awaited before readAll(), so the
        // reply can still be read below.
        reply->deleteLater();
        if (!self)
            co_return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        if (status == 401)
            credentialsCache->invalidate();
        // Without an HTTP answer, as after a connection error, the status attribute is empty and
        // reads as 0, which also fails here.
        if (status < 200 || status > 299) {
            logger().w("The write checkpoint request failed: " + std::to_string(status) + " "
                + reply->errorString().toStdString());
            co_return;
        }
        const Json answer = parseJsonOrDiscarded(body);
        const Json *value = nullptr;
        if (answer.is_object() && answer.contains("data") && answer.at("data").is_object()
            && answer.at("data").contains("write_checkpoint"))
            value = &answer.at("data").at("write_checkpoint");
        if (!value) {
            logger().w("The write checkpoint answer has no write_checkpoint: " + textExcerpt(body));
            co_return;
        }
        const qint64 checkpoint = sync_protocol::opIdFrom(*value, "write_checkpoint");
        const qint64 sequence = state.sequence;
        // Made, then awaited: see SyncDatabase::writeTransaction.
        auto storing = database->write<void>([checkpoint, sequence](SqliteConnection &db) {
            // A write queued while we asked would not be covered by this checkpoint.
            const SqlRows seq = db.query("SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'");
            const qint64 now = seq.empty() ? 0 : seq[0].at("seq").get<qint64>();
            // Both tests are needed: a write queued and already uploaded leaves the table empty
            // but moves the sequence, say from 7 to 8. In that case target_op is left as it was,
            // and a later pass can ask again.
            if (now != sequence || !db.query("SELECT 1 FROM ps_crud LIMIT 1").empty())
                return;
            db.query("UPDATE ps_buckets SET target_op = ? WHERE name = '$local'", { checkpoint });
        });
        co_await storing;
    } catch (const std::exception &error) {
        if (self)
            logger().w(std::string("Could not get a write checkpoint: ") + error.what());
    }
}

} // namespace mosalo
