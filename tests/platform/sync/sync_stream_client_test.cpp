#include "platform/sync/sqlite_sync_database.h"
#include "fake_sync_server.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "test_schema.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

// Hands out "token-1", "token-2", … and uploads by completing whole batches, unless told to
// fail.
class ScriptedConnector final : public SyncBackendConnector {
public:
    QString endpoint;
    int fetches = 0;
    int uploadCalls = 0;
    bool failUploads = false;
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
        ++uploadCalls;
        if (failUploads)
            throw std::runtime_error("offline");
        auto batch = co_await database.getCrudBatch(100);
        if (!batch || !completeBatches)
            co_return;
        for (const auto &entry : batch->crud)
            uploaded.push_back(entry);
        co_await batch->complete(std::nullopt);
    }
};

Json checkpointLine(qint64 lastOp,
                    const std::vector<std::pair<std::string, Json>> &buckets,
                    std::optional<std::string> writeCheckpoint = std::nullopt)
{
    Json list = Json::array();
    for (const auto &[name, checksum] : buckets)
        list.push_back({{"bucket", name}, {"checksum", checksum}, {"count", 1}});
    Json body = {{"last_op_id", std::to_string(lastOp)}, {"buckets", list}};
    if (writeCheckpoint)
        body["write_checkpoint"] = *writeCheckpoint;
    return {{"checkpoint", body}};
}

Json diffLine(qint64 lastOp,
              const std::vector<std::pair<std::string, Json>> &updated,
              const std::vector<std::string> &removed = {},
              std::optional<std::string> writeCheckpoint = std::nullopt)
{
    Json list = Json::array();
    for (const auto &[name, checksum] : updated)
        list.push_back({{"bucket", name}, {"checksum", checksum}});
    Json body = {{"last_op_id", std::to_string(lastOp)},
                 {"updated_buckets", list},
                 {"removed_buckets", removed}};
    if (writeCheckpoint)
        body["write_checkpoint"] = *writeCheckpoint;
    return {{"checkpoint_diff", body}};
}

Json putOp(qint64 opId, const std::string &type, const std::string &id, const Json &row, Json checksum)
{
    return {{"op_id", std::to_string(opId)},
            {"op", "PUT"},
            {"object_type", type},
            {"object_id", id},
            {"data", row.dump()},
            {"checksum", checksum}};
}

Json removeOp(qint64 opId, const std::string &type, const std::string &id, Json checksum)
{
    return {{"op_id", std::to_string(opId)},
            {"op", "REMOVE"},
            {"object_type", type},
            {"object_id", id},
            {"checksum", checksum}};
}

Json dataLine(const std::string &bucket, const std::vector<Json> &ops)
{
    return {{"data", {{"bucket", bucket}, {"data", ops}, {"has_more", false}}}};
}

Json completeLine(qint64 lastOp)
{
    return {{"checkpoint_complete", {{"last_op_id", std::to_string(lastOp)}}}};
}

} // namespace

class SyncStreamClientTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::FakeSyncServer> server_;
    std::shared_ptr<ScriptedConnector> connector_;
    std::unique_ptr<SqliteSyncDatabase> db_;

    SqliteSyncOptions options_;

    std::unique_ptr<SqliteSyncDatabase> open()
    {
        auto db = std::make_unique<SqliteSyncDatabase>(dir_->filePath(QStringLiteral("powersync-u1.db")),
                                                       test::syncTestSchema(),
                                                       options_);
        awaitTask(db->initialize());
        return db;
    }

    void connectStream()
    {
        awaitTask(db_->connectSync(connector_));
        QTRY_VERIFY(server_->hasOpenStream());
    }

    std::vector<std::string> tagIds()
    {
        std::vector<std::string> ids;
        for (const auto &row : awaitTask(db_->getAll(QStringLiteral("SELECT id FROM tags ORDER BY id"))))
            ids.push_back(row.at("id").get<std::string>());
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        options_ = SqliteSyncOptions{};
        options_.retryDelay = 50ms;
        options_.checksumRetryDelay = 10ms;
        options_.uploadThrottle = 1ms;
        server_ = std::make_unique<test::FakeSyncServer>();
        connector_ = std::make_shared<ScriptedConnector>();
        connector_->endpoint = server_->endpoint();
        db_ = open();
    }

    void cleanup()
    {
        if (db_)
            awaitTask(db_->close());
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
        QVERIFY(request.body == Json({{"buckets", Json::array()},
                                      {"include_checksum", true},
                                      {"raw_data", true},
                                      {"client_id", db_->clientId().toStdString()},
                                      {"parameters", Json::object()}}));
        QTRY_VERIFY(db_->currentStatus().connecting);

        // Once data has arrived, a new stream continues every bucket after its last op.
        server_->send(checkpointLine(3, {{"b1", 10}}));
        server_->send(dataLine("b1", {putOp(3, "tags", "t1", {{"label", "x"}}, 10)}));
        server_->send(completeLine(3));
        QTRY_COMPARE(tagIds(), std::vector<std::string>{"t1"});
        QVERIFY(db_->currentStatus().connected);
        server_->endStream();
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QVERIFY(server_->streamRequests[1].body.at("buckets")
                == Json::parse(R"([{"name":"b1","after":"3"}])"));
    }

    void appliesPutThenRemoveAndNeverQueuesDownloadedRows()
    {
        auto watch = db_->watch(QStringLiteral("SELECT id, label, position FROM tags"));
        std::vector<SqlRows> deliveries;
        connect(watch.get(), &SqlWatch::resultsChanged, this, [&](const SqlRows &rows) { deliveries.push_back(rows); });
        QTRY_COMPARE(deliveries.size(), size_t(1));
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(false));

        connectStream();
        server_->send(checkpointLine(2, {{"b1", 0xfffffff0u + 0x20u}}));
        server_->send(dataLine("b1",
                               {putOp(1, "tags", "t1", {{"label", "x"}, {"position", 2.5}}, 0xfffffff0u),
                                putOp(2, "unknown_type", "u1", {{"a", 1}}, 0x20)}));
        server_->send(completeLine(2));
        QTRY_VERIFY(!deliveries.back().empty());
        QVERIFY(deliveries.back().at(0) == Json({{"id", "t1"}, {"label", "x"}, {"position", 2.5}}));
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(true));
        QVERIFY(db_->currentStatus().lastSyncedAt.has_value());
        const SqlRow untyped = awaitTask(db_->get(QStringLiteral("SELECT data FROM ps_untyped WHERE type = 'unknown_type'")));
        QVERIFY(untyped.at("data") == Json(R"({"a":1})"));

        // The REMOVE's checksum arrives as a negative 32-bit number.
        server_->send(diffLine(3, {{"b1", 0x10u + 0xD5000000u}}));
        server_->send(dataLine("b1", {removeOp(3, "tags", "t1", qint64(0xD5000000LL) - 0x100000000LL)}));
        server_->send(completeLine(3));
        QTRY_VERIFY(deliveries.back().empty());
        QCOMPARE(awaitTask(db_->uploadQueueCount()), qint64(0));
    }

    void clearDropsEveryEarlierRowOfTheBucket()
    {
        connectStream();
        server_->send(checkpointLine(2, {{"b1", 3}}));
        server_->send(dataLine("b1",
                               {putOp(1, "tags", "t1", {{"label", "a"}}, 1),
                                putOp(2, "tags", "t2", {{"label", "b"}}, 2)}));
        server_->send(completeLine(2));
        QTRY_COMPARE(tagIds(), (std::vector<std::string>{"t1", "t2"}));

        server_->send(diffLine(4, {{"b1", 7 + 4}}));
        server_->send(dataLine("b1",
                               {Json{{"op_id", "3"}, {"op", "CLEAR"}, {"checksum", 7}},
                                putOp(4, "tags", "t3", {{"label", "c"}}, 4.0)}));
        server_->send(completeLine(4));
        QTRY_COMPARE(tagIds(), std::vector<std::string>{"t3"});
    }

    void removedBucketTakesItsRowsAlong()
    {
        connectStream();
        server_->send(checkpointLine(2, {{"b1", 1}, {"b2", 2}}));
        server_->send(dataLine("b1", {putOp(1, "tags", "t1", {{"label", "a"}}, 1)}));
        server_->send(dataLine("b2", {putOp(2, "tags", "t2", {{"label", "b"}}, 2)}));
        server_->send(completeLine(2));
        QTRY_COMPARE(tagIds(), (std::vector<std::string>{"t1", "t2"}));
        server_->send(diffLine(3, {}, {"b2"}));
        server_->send(completeLine(3));
        QTRY_COMPARE(tagIds(), std::vector<std::string>{"t1"});
    }

    void checksumMismatchDownloadsTheBucketAgain()
    {
        test::LogCapture log;
        connectStream();
        server_->send(checkpointLine(1, {{"b1", 99}}));
        server_->send(dataLine("b1", {putOp(1, "tags", "t1", {{"label", "wrong"}}, 10)}));
        server_->send(completeLine(1));
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QTRY_VERIFY(server_->hasOpenStream());
        // The bucket was forgotten, so the new stream starts it from the beginning.
        QVERIFY(server_->streamRequests[1].body.at("buckets") == Json::array());
        QVERIFY(tagIds().empty());
        QCOMPARE(log.count(test::LogCapture::Level::warning, QStringLiteral("Checksum mismatch")), 1);

        server_->send(checkpointLine(1, {{"b1", 99}}));
        server_->send(dataLine("b1", {putOp(1, "tags", "t1", {{"label", "right"}}, 99)}));
        server_->send(completeLine(1));
        QTRY_COMPARE(tagIds(), std::vector<std::string>{"t1"});
    }

    void withholdsCheckpointUntilUploadsAreAcknowledged()
    {
        test::LogCapture log;
        awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('local', 'mine')")));
        connector_->failUploads = true;
        connectStream();
        QTRY_VERIFY(db_->currentStatus().uploadError.has_value());

        server_->send(checkpointLine(1, {{"b1", 10}}));
        server_->send(dataLine("b1", {putOp(1, "tags", "s1", {{"label", "server"}}, 10)}));
        server_->send(completeLine(1));
        QTRY_VERIFY(log.count(test::LogCapture::Level::debug, QStringLiteral("Keeping the checkpoint")) >= 1);
        QCOMPARE(tagIds(), std::vector<std::string>{"local"});

        // The upload goes through; the service's write checkpoint is 5, but the stream has not
        // confirmed it yet, so the checkpoint stays withheld.
        server_->writeCheckpoint = "5";
        connector_->failUploads = false;
        QTRY_COMPARE(server_->checkpointRequests.size(), size_t(1));
        QTRY_COMPARE(awaitTask(db_->uploadQueueCount()), qint64(0));
        const auto &request = server_->checkpointRequests[0];
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path,
                 "/write-checkpoint2.json?client_id=" + db_->clientId().toUtf8());
        QCOMPARE(request.authorization, QByteArray("Token token-1"));
        QCOMPARE(connector_->uploaded.size(), size_t(1));
        QTRY_VERIFY(log.count(test::LogCapture::Level::debug, QStringLiteral("Keeping the checkpoint")) >= 2);
        QCOMPARE(tagIds(), std::vector<std::string>{"local"});
        QVERIFY(!db_->currentStatus().uploadError.has_value());

        // A checkpoint that carries our write checkpoint publishes the server's rows.
        server_->send(diffLine(2, {{"b1", 10 + 7}}, {}, "5"));
        server_->send(dataLine("b1", {putOp(2, "tags", "local", {{"label", "mine"}}, 7)}));
        server_->send(completeLine(2));
        QTRY_COMPARE(tagIds(), (std::vector<std::string>{"local", "s1"}));
    }

    void uncompletedBatchIsRetriedAfterABackOff()
    {
        test::LogCapture log;
        options_.retryDelay = 200ms;
        awaitTask(db_->close());
        db_ = open();
        connector_->completeBatches = false;
        awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('t', 'x')")));
        connectStream();
        QTRY_VERIFY(log.count(test::LogCapture::Level::warning, QStringLiteral("without completing")) >= 1);
        const int callsAtFirstWarning = connector_->uploadCalls;
        QTRY_VERIFY_WITH_TIMEOUT(log.count(test::LogCapture::Level::warning, QStringLiteral("without completing")) >= 2, 5000);
        // One more call per back-off, not a busy loop.
        QVERIFY2(connector_->uploadCalls - callsAtFirstWarning <= 2, qPrintable(QString::number(connector_->uploadCalls)));
        QCOMPARE(awaitTask(db_->uploadQueueCount()), qint64(1));
    }

    void silentStreamCountsAsDead()
    {
        options_.streamIdleTimeout = 150ms;
        awaitTask(db_->close());
        db_ = open();
        connectStream();
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QCOMPARE(db_->currentStatus().downloadError, std::optional<QString>(QStringLiteral("The sync stream stopped sending")));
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
        server_->send({{"token_expires_in", 300}});
        server_->send({{"token_expires_in", secondsLeft}});
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QCOMPARE(server_->streamRequests[1].authorization, QByteArray("Token token-2"));
        QCOMPARE(connector_->fetches, 2);
    }

    void refusedTokenFetchesNewCredentials()
    {
        server_->refuseStreams.push_back(401);
        awaitTask(db_->connectSync(connector_));
        QTRY_COMPARE(server_->streamRequests.size(), size_t(2));
        QTRY_VERIFY(server_->hasOpenStream());
        QCOMPARE(server_->streamRequests[0].authorization, QByteArray("Token token-1"));
        QCOMPARE(server_->streamRequests[1].authorization, QByteArray("Token token-2"));
    }

    void skipsLinesThatAreNotJson()
    {
        test::LogCapture log;
        connectStream();
        server_->sendRaw("this is not json");
        server_->send({{"something_new", 1}});
        server_->send({{"partial_checkpoint_complete", {{"last_op_id", "1"}, {"priority", 1}}}});
        server_->send(checkpointLine(1, {{"b1", 1}}));
        server_->send(dataLine("b1", {putOp(1, "tags", "t1", {{"label", "a"}}, 1)}));
        server_->send(completeLine(1));
        QTRY_COMPARE(tagIds(), std::vector<std::string>{"t1"});
        QCOMPARE(log.count(test::LogCapture::Level::warning, QStringLiteral("not a JSON object")), 1);
        QCOMPARE(log.count(test::LogCapture::Level::info, QStringLiteral("unknown sync line")), 1);
        QCOMPARE(server_->streamRequests.size(), size_t(1));
    }

    void hasSyncedSurvivesReopening()
    {
        connectStream();
        server_->send(checkpointLine(1, {{"b1", 1}}));
        server_->send(dataLine("b1", {putOp(1, "tags", "t1", {{"label", "a"}}, 1)}));
        server_->send(completeLine(1));
        awaitTask(db_->waitForFirstSync());
        const auto syncedAt = db_->currentStatus().lastSyncedAt;
        QVERIFY(syncedAt.has_value());
        awaitTask(db_->close());
        QVERIFY(!db_->currentStatus().connected);

        db_ = open();
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(true));
        QCOMPARE(db_->currentStatus().lastSyncedAt, syncedAt);
        awaitTask(db_->waitForFirstSync());

        awaitTask(db_->disconnectAndClear());
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(false));
        QVERIFY(tagIds().empty());
        QVERIFY(awaitTask(db_->getAll(QStringLiteral("SELECT * FROM ps_buckets"))).empty());
    }
};

MOSALO_TEST(SyncStreamClientTest)
#include "sync_stream_client_test.moc"
