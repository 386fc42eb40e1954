/*
 * Runs SqliteSyncDatabase against a local fake sync server and checks the whole path from stream
 * line to stored row. A test opens a database in a temporary directory, connects it through a
 * scripted connector, then sends a checkpoint or diff, data lines and a completion line. Results
 * are read back from the views, the internal ps_ tables, the sync status, the captured log and the
 * requests the server recorded. A checkpoint is published when the checksums of a bucket's ops add
 * up, modulo 2^32, to the number announced for that bucket, so the sums in the tests have to be
 * kept in step with their ops.
 */
#include "fake_sync_server.h"
#include "platform/sync/sqlite_sync_database.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "test_schema.h"

#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

// Hands out "token-1", "token-2", … and uploads by completing whole batches, unless told to
// fail.
class ScriptedConnector final : public SyncBackendConnector {
public:
    // Copied into the credentials at each fetch, so it has to be set before the database connects.
    QString endpoint;
    // Also numbers the tokens: a request that carries "token-2" proves that credentials were
    // fetched a second time.
    int fetches = 0;
    int uploadCalls = 0;
    // Makes uploadData throw before it touches the queue, so the local changes stay queued for a
    // later attempt.
    bool failUploads = false;
    // When false, uploadData returns normally but leaves its batch in the queue, which is a
    // different case from a thrown error.
    bool completeBatches = true;
    std::vector<CrudEntry> uploaded;

    QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override
    {
        ++fetches;
        SyncCredentials credentials;
        credentials.endpoint = endpoint;
        credentials.token = QString("token-") + QString::number(fetches);
        co_return credentials;
    }

    QCoro::Task<> uploadData(SyncDatabase &database) override
    {
        // Counted before anything can fail, so refused and uncompleted calls are included.
        ++uploadCalls;
        if (failUploads)
            throw std::runtime_error("offline");
        auto batch = co_await database.getCrudBatch(100);
        // An empty queue gives no batch, and then there is nothing to complete.
        if (!batch || !completeBatches)
            co_return;
        for (const auto &entry : batch->crud)
            uploaded.push_back(entry);
        // Passes no write checkpoint along; the tests then expect the client to ask the server for
        // one.
        co_await batch->complete(std::nullopt);
    }
};

// Announces the full list of buckets. Checksums are passed as Json so that a test can choose the
// number form, and the write checkpoint is left out entirely unless one is given.
Json checkpointLine(qint64 lastOp,
    const std::vector<std::pair<std::string, Json>> &buckets,
    std::optional<std::string> writeCheckpoint = std::nullopt)
{
    // An explicit array, because a default Json is null and an empty bucket list must be sent as
    // [].
    Json list = Json::array();
    for (const auto &[name, checksum] : buckets)
        list.push_back({ { "bucket", name }, { "checksum", checksum }, { "count", 1 } });
    Json body = { { "last_op_id", std::to_string(lastOp) }, { "buckets", list } };
    if (writeCheckpoint)
        body["write_checkpoint"] = *writeCheckpoint;
    return { { "checkpoint", body } };
}

// Names just the buckets that change; the others keep their state. A checksum here is the bucket's
// new total, not the amount added: a bucket at 6 that gets two ops of 1 is announced with 8.
Json diffLine(qint64 lastOp,
    const std::vector<std::pair<std::string, Json>> &updated,
    const std::vector<std::string> &removed = {},
    std::optional<std::string> writeCheckpoint = std::nullopt)
{
    Json list = Json::array();
    for (const auto &[name, checksum] : updated)
        list.push_back({ { "bucket", name }, { "checksum", checksum } });
    Json body = { { "last_op_id", std::to_string(lastOp) },
        { "updated_buckets", list },
        { "removed_buckets", removed } };
    if (writeCheckpoint)
        body["write_checkpoint"] = *writeCheckpoint;
    return { { "checkpoint_diff", body } };
}

// Sends the row as JSON text inside a string, matching the raw_data flag of the stream request.
// The checksum is not computed from the row: a test may pick any number as long as the bucket's
// total agrees.
Json putOp(
    qint64 opId, const std::string &type, const std::string &id, const Json &row, Json checksum)
{
    return { { "op_id", std::to_string(opId) },
        { "op", "PUT" },
        { "object_type", type },
        { "object_id", id },
        { "data", row.dump() },
        { "checksum", checksum } };
}

// A PUT whose row is the given text, whatever it holds.
Json rawPutOp(qint64 opId, const std::string &type, const std::string &id, const QByteArray &data)
{
    // Dumping the op escapes the text as a JSON string, so the line around it stays valid even
    // when the row is broken. With a checksum of 1 per op, the total for a bucket is simply its
    // number of ops.
    return { { "op_id", std::to_string(opId) },
        { "op", "PUT" },
        { "object_type", type },
        { "object_id", id },
        { "data", data.toStdString() },
        { "checksum", 1 } };
}

// `depth` nested lists.
QByteArray nested(int depth)
{
    // For example, nested(2) is [[]], so the text is twice as long as it is deep.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Carries no row, but its checksum still counts towards the bucket's total.
Json removeOp(qint64 opId, const std::string &type, const std::string &id, Json checksum)
{
    return { { "op_id", std::to_string(opId) },
        { "op", "REMOVE" },
        { "object_type", type },
        { "object_id", id },
        { "checksum", checksum } };
}

Json dataLine(const std::string &bucket, const std::vector<Json> &ops)
{
    return { { "data", { { "bucket", bucket }, { "data", ops }, { "has_more", false } } } };
}

// Ends the checkpoint announced before it, so the tests pass the same last op id as in the
// checkpoint or diff line.
Json completeLine(qint64 lastOp)
{
    return { { "checkpoint_complete", { { "last_op_id", std::to_string(lastOp) } } } };
}

} // namespace

// Each test gets its own directory, server, connector and database from init(). The database works
// asynchronously, so effects of server lines are awaited with QTRY_ macros, and plain checks
// follow once such a wait has shown that the lines were handled.
class SyncStreamClientTest : public QObject {
    Q_OBJECT
private:
    // Holds the database file, so it has to outlive db_ and is released last in cleanup().
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::FakeSyncServer> server_;
    // Shared with the database, which lets a test flip the connector's flags while the sync is
    // running.
    std::shared_ptr<ScriptedConnector> connector_;
    std::unique_ptr<SqliteSyncDatabase> db_;

    // Handed over when a database is constructed. A test that changes an option has to close db_
    // and open it again for the change to count.
    SqliteSyncOptions options_;

    // Uses the same file name each time, so a second open() within a test finds what the first
    // database stored.
    std::unique_ptr<SqliteSyncDatabase> open()
    {
        auto db = std::make_unique<SqliteSyncDatabase>(
            dir_->filePath(QStringLiteral("powersync-u1.db")), test::syncTestSchema(), options_);
        awaitTask(db->initialize());
        return db;
    }

    // Also waits until the server holds the stream open, since lines sent before that would have
    // no stream to go to.
    void connectStream()
    {
        awaitTask(db_->connectSync(connector_));
        QTRY_VERIFY(server_->hasOpenStream());
    }

    // Sorted by id, so that tests can compare the whole list without depending on storage order.
    std::vector<std::string> idsOf(const QString &table)
    {
        std::vector<std::string> ids;
        // Every column, so that each stored row is read through the view.
        for (const auto &row :
            awaitTask(db_->getAll(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table))))
            ids.push_back(row.at("id").get<std::string>());
        return ids;
    }

    std::vector<std::string> tagIds() { return idsOf(QStringLiteral("tags")); }

    // The rows set aside: "type/id" → row.
    std::map<std::string, SqlRow> setAsideRows()
    {
        std::map<std::string, SqlRow> rows;
        for (const auto &row :
            awaitTask(db_->getAll(QStringLiteral("SELECT * FROM ps_set_aside_rows"))))
            rows.emplace(
                row.at("row_type").get<std::string>() + "/" + row.at("row_id").get<std::string>(),
                row);
        return rows;
    }

    // The kits table gets an index over a column, as the application's does: storing a row
    // then reads it with SQLite's JSON functions.
    void reopenWithIndexedKits()
    {
        SyncSchema schema = test::syncTestSchema();
        schema.tables.front().indexes
            = { { QStringLiteral("count"), { QStringLiteral("count") } } };
        // Closed first because the new database is built on the same file before the assignment
        // destroys the old object.
        awaitTask(db_->close());
        db_ = std::make_unique<SqliteSyncDatabase>(
            dir_->filePath(QStringLiteral("powersync-u1.db")), std::move(schema), options_);
        awaitTask(db_->initialize());
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        options_ = SqliteSyncOptions {};
        // Short waits keep retries within the time the QTRY_ macros allow. Tests that measure a
        // back-off set a longer one and reopen.
        options_.retryDelay = 50ms;
        options_.checksumRetryDelay = 10ms;
        options_.uploadThrottle = 1ms;
        server_ = std::make_unique<test::FakeSyncServer>();
        connector_ = std::make_shared<ScriptedConnector>();
        // The server has to exist by now, as it decides the endpoint.
        connector_->endpoint = server_->endpoint();
        db_ = open();
    }

    void cleanup()
    {
        // db_ may be null if init() or a reopening test stopped halfway. Closing is awaited while
        // the server and the directory still exist.
        if (db_)
            awaitTask(db_->close());
        // Released in the order of use: the database first, then the connector and the server it
        // talked to, and the directory with the file at the end.
        db_.reset();
        connector_.reset();
        server_.reset();
        dir_.reset();
    }

    void asksForTheStreamWithTokenAndBucketStates()
    {
        connectStream();
        const auto &request = server_->streamRequests.at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.authorization, QByteArray("Token token-1"));
        QCOMPARE(request.accept, QByteArray("application/x-ndjson"));
        QCOMPARE(request.contentType, QByteArray("application/json"));
        // Compares the whole body, so an additional or missing field fails as well. Nothing is
        // stored yet, hence the empty bucket list.
        QVERIFY(request.body
            == Json({ { "buckets", Json::array() },
                { "include_checksum", true },
                { "raw_data", true },
                { "client_id", db_->clientId().toStdString() },
                { "parameters", Json::object() } }));
        // No line has been sent so far, and an open request alone does not yet count as connected.
        QTRY_VERIFY(db_->currentStatus().connecting);

        // Once data has arrived, a new stream continues every bucket after its last op.
        server_->send(checkpointLine(3, { { "b1", 10 } }));
        server_->send(dataLine("b1", { putOp(3, "tags", "t1", { { "label", "x" } }, 10) }));
        server_->send(completeLine(3));
        QTRY_COMPARE(tagIds(), std::vector<std::string> { "t1" });
        QVERIFY(db_->currentStatus().connected);
        // Ending the stream makes the client reconnect by itself; the second request then has to
        // resume b1 after op 3.
        server_->endStream();
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QVERIFY(server_->streamRequests[1].body.at("buckets")
            == Json::parse(R"([{"name":"b1","after":"3"}])"));
    }

    void appliesPutThenRemoveAndNeverQueuesDownloadedRows()
    {
        auto watch = db_->watch(QStringLiteral("SELECT id, label, position FROM tags"));
        std::vector<SqlRows> deliveries;
        connect(watch.get(), &SqlWatch::resultsChanged, this, [&](const SqlRows &rows) {
            deliveries.push_back(rows);
        });
        // The watch delivers its first result, an empty one, before any sync. Waiting for it also
        // makes deliveries.back() valid from here on.
        QTRY_COMPARE(deliveries.size(), size_t(1));
        // The status is known to be false, which differs from the empty optional.
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(false));

        connectStream();
        // The sum is unsigned 32-bit arithmetic and wraps: 0xfffffff0 + 0x20 = 0x10. The client
        // has to wrap its own sum in the same way to accept the checkpoint.
        server_->send(checkpointLine(2, { { "b1", 0xfffffff0u + 0x20u } }));
        server_->send(dataLine("b1",
            { putOp(1, "tags", "t1", { { "label", "x" }, { "position", 2.5 } }, 0xfffffff0u),
                putOp(2, "unknown_type", "u1", { { "a", 1 } }, 0x20) }));
        server_->send(completeLine(2));
        QTRY_VERIFY(!deliveries.back().empty());
        QVERIFY(deliveries.back().at(0)
            == Json({ { "id", "t1" }, { "label", "x" }, { "position", 2.5 } }));
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(true));
        QVERIFY(db_->currentStatus().lastSyncedAt.has_value());
        const SqlRow untyped = awaitTask(
            db_->get(QStringLiteral("SELECT data FROM ps_untyped WHERE type = 'unknown_type'")));
        // Compares with a JSON string, not an object: a row of a type outside the schema is kept
        // as the text that arrived.
        QVERIFY(untyped.at("data") == Json(R"({"a":1})"));

        // The REMOVE's checksum arrives as a negative 32-bit number.
        server_->send(diffLine(3, { { "b1", 0x10u + 0xD5000000u } }));
        // 0xD5000000 - 2^32 is -721420288. Read back as unsigned and added to the 0x10 from
        // before, it gives the announced 0xD5000010.
        server_->send(
            dataLine("b1", { removeOp(3, "tags", "t1", qint64(0xD5000000LL) - 0x100000000LL) }));
        server_->send(completeLine(3));
        QTRY_VERIFY(deliveries.back().empty());
        // Storing and removing downloaded rows must not look like local edits, or the client would
        // upload the server's own data.
        QCOMPARE(awaitTask(db_->uploadQueueCount()), qint64(0));
    }

    void clearDropsEveryEarlierRowOfTheBucket()
    {
        connectStream();
        server_->send(checkpointLine(2, { { "b1", 3 } }));
        server_->send(dataLine("b1",
            { putOp(1, "tags", "t1", { { "label", "a" } }, 1),
                putOp(2, "tags", "t2", { { "label", "b" } }, 2) }));
        server_->send(completeLine(2));
        QTRY_COMPARE(tagIds(), (std::vector<std::string> { "t1", "t2" }));

        // The CLEAR's 7 takes the place of the earlier 1 + 2, so the new total is 7 + 4 = 11 and
        // not 14.
        server_->send(diffLine(4, { { "b1", 7 + 4 } }));
        // The checksum 4.0 is a whole float on purpose and has to count as 4.
        server_->send(dataLine("b1",
            { Json { { "op_id", "3" }, { "op", "CLEAR" }, { "checksum", 7 } },
                putOp(4, "tags", "t3", { { "label", "c" } }, 4.0) }));
        server_->send(completeLine(4));
        QTRY_COMPARE(tagIds(), std::vector<std::string> { "t3" });
    }

    void removedBucketTakesItsRowsAlong()
    {
        connectStream();
        server_->send(checkpointLine(2, { { "b1", 1 }, { "b2", 2 } }));
        server_->send(dataLine("b1", { putOp(1, "tags", "t1", { { "label", "a" } }, 1) }));
        server_->send(dataLine("b2", { putOp(2, "tags", "t2", { { "label", "b" } }, 2) }));
        server_->send(completeLine(2));
        QTRY_COMPARE(tagIds(), (std::vector<std::string> { "t1", "t2" }));
        // Lists no updated bucket: b1 is unchanged and keeps its row without being mentioned,
        // while b2 goes without a single REMOVE op.
        server_->send(diffLine(3, {}, { "b2" }));
        server_->send(completeLine(3));
        QTRY_COMPARE(tagIds(), std::vector<std::string> { "t1" });
    }

    void checksumMismatchDownloadsTheBucketAgain()
    {
        test::LogCapture log;
        connectStream();
        // Announces 99 while the one op below carries 10, so the totals cannot agree.
        server_->send(checkpointLine(1, { { "b1", 99 } }));
        server_->send(dataLine("b1", { putOp(1, "tags", "t1", { { "label", "wrong" } }, 10) }));
        server_->send(completeLine(1));
        // The client drops the stream on its own; the server did not end it.
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QTRY_VERIFY(server_->hasOpenStream());
        // The bucket was forgotten, so the new stream starts it from the beginning.
        QVERIFY(server_->streamRequests[1].body.at("buckets") == Json::array());
        // The row from the failed checkpoint must never have become visible.
        QVERIFY(tagIds().empty());
        QCOMPARE(
            log.count(test::LogCapture::Level::warning, QStringLiteral("Checksum mismatch")), 1);

        // A new stream begins with a full checkpoint, as the forgotten bucket leaves no state a
        // diff could build on.
        server_->send(checkpointLine(1, { { "b1", 99 } }));
        server_->send(dataLine("b1", { putOp(1, "tags", "t1", { { "label", "right" } }, 99) }));
        server_->send(completeLine(1));
        QTRY_COMPARE(tagIds(), std::vector<std::string> { "t1" });
    }

    void withholdsCheckpointUntilUploadsAreAcknowledged()
    {
        test::LogCapture log;
        // Written before connecting, so that the upload queue is not empty when the first
        // checkpoint arrives.
        awaitTask(
            db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('local', 'mine')")));
        // Has to be set before connecting, or the first upload could go through and nothing would
        // hold the checkpoint back.
        connector_->failUploads = true;
        connectStream();
        QTRY_VERIFY(db_->currentStatus().uploadError.has_value());

        server_->send(checkpointLine(1, { { "b1", 10 } }));
        server_->send(dataLine("b1", { putOp(1, "tags", "s1", { { "label", "server" } }, 10) }));
        server_->send(completeLine(1));
        // A withheld checkpoint changes no row, so the log message is what tells the test that the
        // completion line was handled.
        QTRY_VERIFY(
            log.count(test::LogCapture::Level::debug, QStringLiteral("Keeping the checkpoint"))
            >= 1);
        // s1 has been downloaded but must not show while the local change is still waiting.
        QCOMPARE(tagIds(), std::vector<std::string> { "local" });

        // The upload goes through; the service's write checkpoint is 5, but the stream has not
        // confirmed it yet, so the checkpoint stays withheld.
        server_->writeCheckpoint = "5";
        // Switched on after the server's answer is in place. No new edit is needed, because the
        // client retries the failed upload by itself.
        connector_->failUploads = false;
        QTRY_COMPARE(server_->checkpointRequests.size(), size_t(1));
        QTRY_COMPARE(awaitTask(db_->uploadQueueCount()), qint64(0));
        const auto &request = server_->checkpointRequests[0];
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, "/write-checkpoint2.json?client_id=" + db_->clientId().toUtf8());
        // Still the first token: a failed upload is no reason to fetch new credentials.
        QCOMPARE(request.authorization, QByteArray("Token token-1"));
        QCOMPARE(connector_->uploaded.size(), size_t(1));
        // The second message shows that the checkpoint was looked at again after the upload and
        // still held back, now because the stream has not yet confirmed write checkpoint 5.
        QTRY_VERIFY(
            log.count(test::LogCapture::Level::debug, QStringLiteral("Keeping the checkpoint"))
            >= 2);
        QCOMPARE(tagIds(), std::vector<std::string> { "local" });
        QVERIFY(!db_->currentStatus().uploadError.has_value());

        // A checkpoint that carries our write checkpoint publishes the server's rows.
        server_->send(diffLine(2, { { "b1", 10 + 7 } }, {}, "5"));
        // The local row comes back as a server op, and its 7 brings b1 from 10 to the announced
        // 17.
        server_->send(dataLine("b1", { putOp(2, "tags", "local", { { "label", "mine" } }, 7) }));
        server_->send(completeLine(2));
        // s1 was not sent again: its op was kept from the withheld checkpoint and is published
        // together with this one.
        QTRY_COMPARE(tagIds(), (std::vector<std::string> { "local", "s1" }));
    }

    void unreadableWriteCheckpointAnswerIsLoggedAndLeftUnused_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not JSON") << QByteArray("oops");
        QTest::newRow("nested 100,000 deep")
            << R"({"data":{"write_checkpoint":)" + nested(100000) + "}}";
        // Well-formed JSON, but with a list where the op id belongs.
        QTest::newRow("op id that is a list")
            << R"({"data":{"write_checkpoint":)" + nested(100) + "}}";
    }

    void unreadableWriteCheckpointAnswerIsLoggedAndLeftUnused()
    {
        QFETCH(QByteArray, answer);
        test::LogCapture log;
        // Reads the op the client is waiting for on behalf of its own uploads, kept in ps_buckets
        // under the name $local.
        const auto localTarget = [this] {
            return awaitTask(
                db_->get(QStringLiteral("SELECT target_op FROM ps_buckets WHERE name = '$local'")))
                .at("target_op")
                .get<qint64>();
        };
        // Replaces the server's whole answer with these bytes, so that even text that is not JSON
        // can be sent.
        server_->writeCheckpointAnswer = answer;
        awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('a', 'x')")));
        connectStream();
        QTRY_COMPARE(server_->checkpointRequests.size(), size_t(1));
        QTRY_VERIFY(
            log.count(test::LogCapture::Level::warning, QStringLiteral("write checkpoint")) == 1);
        // 2^63 - 1, the largest qint64: the target is still open and nothing from the unreadable
        // answer has slipped in.
        QCOMPARE(localTarget(), qint64(9223372036854775807LL));
        // One of the answers is over 200,000 characters long, so the bound shows that no log line
        // quotes it in full.
        for (const QString &text : log.allLines())
            QVERIFY(text.size() <= 600);

        // The next upload asks again, and a readable answer is taken.
        server_->writeCheckpointAnswer.reset();
        server_->writeCheckpoint = "7";
        // The first insert has already left the queue, so a fresh change is needed to start
        // another upload.
        awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('b', 'y')")));
        QTRY_COMPARE(server_->checkpointRequests.size(), size_t(2));
        // The server sees the request before the client has dealt with the answer, hence a second
        // wait.
        QTRY_COMPARE(localTarget(), qint64(7));
    }

    void uncompletedBatchIsRetriedAfterABackOff()
    {
        test::LogCapture log;
        // Longer than usual, so that a loop without a pause would make clearly more calls than one
        // with it. The option takes effect through the reopening below.
        options_.retryDelay = 200ms;
        awaitTask(db_->close());
        db_ = open();
        connector_->completeBatches = false;
        awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('t', 'x')")));
        connectStream();
        QTRY_VERIFY(
            log.count(test::LogCapture::Level::warning, QStringLiteral("without completing")) >= 1);
        // Base for the count below: one back-off lies between two warnings, which means one
        // further call, and the allowed second one leaves room for the delay with which the test
        // notices.
        const int callsAtFirstWarning = connector_->uploadCalls;
        QTRY_VERIFY_WITH_TIMEOUT(
            log.count(test::LogCapture::Level::warning, QStringLiteral("without completing")) >= 2,
            5000);
        // One more call per back-off, not a busy loop.
        QVERIFY2(connector_->uploadCalls - callsAtFirstWarning <= 2,
            qPrintable(QString::number(connector_->uploadCalls)));
        // The batch was never completed, so its entry has to be still in the queue after all
        // attempts.
        QCOMPARE(awaitTask(db_->uploadQueueCount()), qint64(1));
    }

    void silentStreamCountsAsDead()
    {
        // The server sends nothing at all in this test, so this timeout is what ends the first
        // stream.
        options_.streamIdleTimeout = 150ms;
        awaitTask(db_->close());
        db_ = open();
        connectStream();
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        // Checked once the second request is in, so the error has to outlast the reconnect itself.
        QCOMPARE(db_->currentStatus().downloadError,
            std::optional<QString>(QStringLiteral("The sync stream stopped sending")));
    }

    void tokenExpiryFetchesNewCredentialsAndReconnects_data()
    {
        QTest::addColumn<int>("secondsLeft");
        QTest::newRow("expired") << 0;
        QTest::newRow("about to expire") << 12;
    }

    void tokenExpiryFetchesNewCredentialsAndReconnects()
    {
        QFETCH(int, secondsLeft);
        connectStream();
        // 300 seconds are plenty and must not disturb the stream; the next line, on the same
        // stream, is the one that forces the change. The limit therefore lies somewhere between 12
        // and 300 seconds.
        server_->send({ { "token_expires_in", 300 } });
        server_->send({ { "token_expires_in", secondsLeft } });
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QCOMPARE(server_->streamRequests[1].authorization, QByteArray("Token token-2"));
        // Exactly two fetches: one to connect and one for the renewal.
        QCOMPARE(connector_->fetches, 2);
    }

    void refusedTokenFetchesNewCredentials()
    {
        // Queued before connecting, so that the very first stream request gets the 401 and the
        // next one is accepted.
        server_->refuseStreams.push_back(401);
        awaitTask(db_->connectSync(connector_));
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QTRY_VERIFY(server_->hasOpenStream());
        QCOMPARE(server_->streamRequests[0].authorization, QByteArray("Token token-1"));
        QCOMPARE(server_->streamRequests[1].authorization, QByteArray("Token token-2"));
    }

    void setsAsideRowsThatCannotBeStored_data()
    {
        QTest::addColumn<QByteArray>("badRow");
        QTest::addColumn<QString>("reason");
        // 2100 levels are too many for SQLite's JSON functions as well, while the 200 of the next
        // row are within their reach and are refused by the program's own limit. Both have to
        // report the same reason.
        QTest::newRow("nested deeper than SQLite reads") << R"({"name":"x","count":1,"notes":)"
                + nested(2100) + "}" << QStringLiteral("nests deeper than 128 levels");
        QTest::newRow("nested deeper than the program reads") << R"({"name":"x","count":1,"notes":)"
                + nested(200) + "}" << QStringLiteral("nests deeper than 128 levels");
        // Begins like a proper object and breaks off, so looking at the first character is not
        // enough.
        QTest::newRow("not JSON") << QByteArray(R"({"name": "x", oops)")
                                  << QStringLiteral("is not JSON");
        QTest::newRow("JSON but not an object")
            << QByteArray(R"(["x", 1])") << QStringLiteral("is not a JSON object");
    }

    void setsAsideRowsThatCannotBeStored()
    {
        QFETCH(QByteArray, badRow);
        QFETCH(QString, reason);
        test::LogCapture log;
        // With an index over a column, SQLite evaluates the row's JSON on insert, so a bad row
        // that got that far would fail there.
        reopenWithIndexedKits();
        connectStream();
        // A bad row in each table among good ones, and one of a type the schema does not know.
        server_->send(checkpointLine(6, { { "b1", 6 } }));
        server_->send(dataLine("b1",
            { rawPutOp(1, "projects", "p1", R"({"name":"good","count":1})"),
                rawPutOp(2, "projects", "p2", badRow),
                rawPutOp(3, "tags", "t1", R"({"label":"good"})"),
                rawPutOp(4, "tags", "t2", badRow),
                rawPutOp(5, "colors", "c1", R"({"hex":"fff"})"),
                rawPutOp(6, "colors", "c2", badRow) }));
        server_->send(completeLine(6));
        QTRY_COMPARE(db_->currentStatus().hasSynced, std::optional<bool>(true));
        QCOMPARE(db_->currentStatus().setAsideRows, qint64(3));
        // Bad rows do not fail the checkpoint: it is published, and their checksums still count
        // towards the 6.
        QVERIFY(!db_->currentStatus().downloadError.has_value());
        QCOMPARE(idsOf(QStringLiteral("projects")), std::vector<std::string> { "p1" });
        QCOMPARE(tagIds(), std::vector<std::string> { "t1" });
        // Just c1 is left here, so a bad row of an unknown type is set aside like the others.
        QCOMPARE(
            awaitTask(db_->getAll(QStringLiteral("SELECT id FROM ps_untyped"))).size(), size_t(1));
        auto aside = setAsideRows();
        QCOMPARE(aside.size(), size_t(3));
        for (const char *key : { "projects/p2", "tags/t2", "colors/c2" }) {
            QVERIFY2(aside.contains(key), key);
            // The text is kept as it came, so nothing of the bad row is lost.
            QVERIFY(aside[key].at("data") == Json(badRow.toStdString()));
            const QString storedReason = QString::fromStdString(aside[key].value("reason", ""));
            QVERIFY2(storedReason.contains(reason), qPrintable(storedReason));
        }
        // One warning covers all three rows, rather than one for each.
        QCOMPARE(log.count(test::LogCapture::Level::warning,
                     QStringLiteral("Set aside downloaded rows that cannot be stored: 3;")),
            1);

        // A good version replaces a set-aside row, a removal clears one; the third stays, and is
        // neither stored nor reported again.
        server_->send(diffLine(8, { { "b1", 8 } }));
        // Ops 7 and 8 bring the total from 6 to 8. The REMOVE concerns a row that was never stored
        // in tags and has to clear it from the set-aside rows instead.
        server_->send(dataLine("b1",
            { rawPutOp(7, "projects", "p2", R"({"name":"fixed","count":2})"),
                removeOp(8, "tags", "t2", 1) }));
        server_->send(completeLine(8));
        QTRY_COMPARE(db_->currentStatus().setAsideRows, qint64(1));
        QCOMPARE(idsOf(QStringLiteral("projects")), (std::vector<std::string> { "p1", "p2" }));
        QCOMPARE(tagIds(), std::vector<std::string> { "t1" });
        aside = setAsideRows();
        QCOMPARE(aside.size(), size_t(1));
        QVERIFY(aside.contains("colors/c2"));
        // Still the one warning from the first checkpoint, although c2 remains set aside.
        QCOMPARE(log.count(test::LogCapture::Level::warning, QStringLiteral("Set aside")), 1);

        // A bad version of a stored row takes the stored one out with it.
        server_->send(diffLine(9, { { "b1", 9 } }));
        // p1 is stored at this point. Keeping the old version would show data the server has
        // replaced, so it has to go.
        server_->send(dataLine("b1", { rawPutOp(9, "projects", "p1", badRow) }));
        server_->send(completeLine(9));
        // c2 from before plus p1 make 2.
        QTRY_COMPARE(db_->currentStatus().setAsideRows, qint64(2));
        QCOMPARE(idsOf(QStringLiteral("projects")), std::vector<std::string> { "p2" });
        // p1 had count 1 and p2 has 2, so nothing may match, even when the lookup goes through the
        // index on count.
        QVERIFY(awaitTask(db_->getAll(QStringLiteral("SELECT * FROM projects WHERE count = 1")))
                    .empty());
    }

    void setsAsideRowsThatSqliteRefuses()
    {
        // Stands for any refusal of SQLite's that the JSON rule does not foresee.
        awaitTask(db_->execute(QStringLiteral(
            "CREATE TRIGGER refuse_t2 BEFORE INSERT ON ps_data__tags WHEN NEW.id = 't2' "
            "BEGIN SELECT RAISE(ABORT, 'no room for t2'); END")));
        connectStream();
        // All three rows are good JSON, so the trigger alone makes the difference for t2.
        server_->send(checkpointLine(3, { { "b1", 3 } }));
        server_->send(dataLine("b1",
            { rawPutOp(1, "tags", "t1", R"({"label":"a"})"),
                rawPutOp(2, "tags", "t2", R"({"label":"b"})"),
                rawPutOp(3, "tags", "t3", R"({"label":"c"})") }));
        server_->send(completeLine(3));
        QTRY_COMPARE(db_->currentStatus().hasSynced, std::optional<bool>(true));
        // RAISE(ABORT) undoes only the statement that hit it, so the rows before and after t2 are
        // stored in the same checkpoint.
        QCOMPARE(tagIds(), (std::vector<std::string> { "t1", "t3" }));
        QCOMPARE(db_->currentStatus().setAsideRows, qint64(1));
        QVERIFY(
            setAsideRows().at("tags/t2").at("reason") == Json("SQLite refused it: no room for t2"));
    }

    void failedPublishIsReportedAndRetried()
    {
        // Lets the rows themselves be stored but makes recording the sync time fail, which is part
        // of the same publish.
        awaitTask(db_->execute(
            QStringLiteral("CREATE TRIGGER refuse_sync_time BEFORE INSERT ON ps_sync_state "
                           "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")));
        connectStream();
        server_->send(checkpointLine(1, { { "b1", 1 } }));
        server_->send(dataLine("b1", { rawPutOp(1, "tags", "t1", R"({"label":"a"})") }));
        server_->send(completeLine(1));
        QTRY_VERIFY(db_->currentStatus().downloadError.has_value());
        QVERIFY(db_->currentStatus().downloadError->contains(QStringLiteral("the disk is full")));
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(false));
        // Publishing is all or nothing: t1 must not stay visible when the sync time could not be
        // recorded.
        QVERIFY(tagIds().empty());

        // Dropped before the next checkpoint arrives, as that one would otherwise fail in the same
        // way.
        awaitTask(db_->execute(QStringLiteral("DROP TRIGGER refuse_sync_time")));
        server_->send(diffLine(2, { { "b1", 2 } }));
        server_->send(dataLine("b1", { rawPutOp(2, "tags", "t2", R"({"label":"b"})") }));
        server_->send(completeLine(2));
        QTRY_COMPARE(db_->currentStatus().hasSynced, std::optional<bool>(true));
        QVERIFY(!db_->currentStatus().downloadError.has_value());
        // Only op 2 was sent the second time, so t1 comes from the op kept since the failed
        // publish.
        QCOMPARE(tagIds(), (std::vector<std::string> { "t1", "t2" }));
    }

    void unreadableLineReportsAnErrorAndReconnectsAfterTheBackOff_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("not JSON") << QByteArray("this is not json");
        QTest::newRow("JSON but not an object") << QByteArray("[1, 2]");
        // Valid JSON whose depth is the problem; a recursive reader could exhaust its stack on it.
        QTest::newRow("nested 100,000 deep")
            << R"({"checkpoint":{"last_op_id":"1","buckets":[)" + nested(100000) + "]}}";
        QTest::newRow("checkpoint without its last op")
            << QByteArray(R"({"checkpoint":{"buckets":[]}})");
        // The outer line is fine, and the missing field sits in an op inside it, so the error has
        // to travel up from there.
        QTest::newRow("op without its id")
            << QByteArray(R"({"data":{"bucket":"b1","data":[{"op":"PUT"}]}})");
    }

    void unreadableLineReportsAnErrorAndReconnectsAfterTheBackOff()
    {
        QFETCH(QByteArray, line);
        test::LogCapture log;
        // Long enough to tell a real back-off from an immediate reconnect when the request times
        // are compared below.
        options_.retryDelay = 300ms;
        awaitTask(db_->close());
        db_ = open();
        connectStream();
        // Sends the bytes as they are, since broken text could not be expressed as a Json value.
        server_->sendRaw(line);
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QVERIFY(db_->currentStatus().downloadError.has_value());
        // The deep line is over 200,000 characters long and must not end up whole in the status.
        QVERIFY(db_->currentStatus().downloadError->size() <= 400);
        // The error comes after the first request was received, so the gap between the requests is
        // at least the full retry delay.
        QVERIFY(server_->streamRequests[1].receivedAtMs - server_->streamRequests[0].receivedAtMs
            >= 300);
        QCOMPARE(log.count(test::LogCapture::Level::warning, QStringLiteral("reconnecting")), 1);
        for (const QString &text : log.allLines())
            QVERIFY(text.size() <= 600);

        // The request is counted before the stream is ready, so wait again before sending to it.
        QTRY_VERIFY(server_->hasOpenStream());
        server_->send(checkpointLine(1, { { "b1", 1 } }));
        server_->send(dataLine("b1", { putOp(1, "tags", "t1", { { "label", "a" } }, 1) }));
        server_->send(completeLine(1));
        QTRY_COMPARE(tagIds(), std::vector<std::string> { "t1" });
        // A checkpoint that goes through clears the earlier error.
        QVERIFY(!db_->currentStatus().downloadError.has_value());
    }

    void ignoresLinesItDoesNotKnow()
    {
        test::LogCapture log;
        connectStream();
        server_->send({ { "something_new", 1 } });
        // Also without effect here: the real checkpoint below is what publishes the row. Of the
        // two ignored lines, one is logged as unknown.
        server_->send(
            { { "partial_checkpoint_complete", { { "last_op_id", "1" }, { "priority", 1 } } } });
        server_->send(checkpointLine(1, { { "b1", 1 } }));
        server_->send(dataLine("b1", { putOp(1, "tags", "t1", { { "label", "a" } }, 1) }));
        server_->send(completeLine(1));
        QTRY_COMPARE(tagIds(), std::vector<std::string> { "t1" });
        QCOMPARE(log.count(test::LogCapture::Level::info, QStringLiteral("unknown sync line")), 1);
        // Still the first request, so neither line made the client reconnect.
        QCOMPARE(server_->streamRequests.size(), size_t(1));
    }

    void hasSyncedSurvivesReopening()
    {
        connectStream();
        server_->send(checkpointLine(1, { { "b1", 1 } }));
        server_->send(dataLine("b1", { putOp(1, "tags", "t1", { { "label", "a" } }, 1) }));
        server_->send(completeLine(1));
        awaitTask(db_->waitForFirstSync());
        // A copy, to be compared after the database object has been replaced.
        const auto syncedAt = db_->currentStatus().lastSyncedAt;
        QVERIFY(syncedAt.has_value());
        awaitTask(db_->close());
        QVERIFY(!db_->currentStatus().connected);

        // Opened without connecting, so the status below can only come from the file.
        db_ = open();
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(true));
        QCOMPARE(db_->currentStatus().lastSyncedAt, syncedAt);
        // Has to finish without a connection, because the first sync already happened in an
        // earlier session.
        awaitTask(db_->waitForFirstSync());

        awaitTask(db_->disconnectAndClear());
        // Back to a known false, as in a new database, and not to an empty optional.
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(false));
        QVERIFY(tagIds().empty());
        // With the bucket states gone too, a later stream has to start from the beginning rather
        // than continue after ops whose rows were deleted.
        QVERIFY(awaitTask(db_->getAll(QStringLiteral("SELECT * FROM ps_buckets"))).empty());
    }
};

MOSALO_TEST(SyncStreamClientTest)
#include "sync_stream_client_test.moc"
