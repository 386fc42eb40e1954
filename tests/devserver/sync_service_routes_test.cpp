/*
 * Opens sync streams against a test server and reads the JSON lines they deliver, as a syncing
 * device would. A stream starts with a checkpoint, followed by data lines if the client lacks
 * operations, and closes the round with checkpoint_complete; later changes arrive as
 * checkpoint_diff on the same stream. readThrough() consumes lines up to a named key, so a test
 * has to read the first round before it can examine the next. BucketReplica applies the lines and
 * lets the tests compare rows, op ids and checksums with what the server claims. Further tests
 * cover refused requests, token expiry, closed connections and restarts.
 */
#include "dev_server.h"
#include "support/test_registry.h"
#include "sync_service_routes.h"
#include "sync_test_client.h"
#include "utils/json.h"

#include <QDateTime>
#include <QTest>

#include <limits>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

const QString kUid = QStringLiteral("owner-1");
// The bucket name contains the user id in quotes and has to be kept in step with kUid; the account
// "other" accordingly has user["other"].
const std::string kBucket = R"(user["owner-1"])";

using test::deleteEntry;
using test::patchEntry;
using test::putEntry;

Json tagPuts(int from, int to)
{
    // Both ends are included: tagPuts(1, 3) yields puts for t1, t2 and t3, and tagPuts(3, 3)
    // yields just one.
    Json batch = Json::array();
    for (int index = from; index <= to; ++index)
        batch.push_back(putEntry("tags", "t" + std::to_string(index), { { "label", "tag" } }));
    return batch;
}

Json streamRequest(const std::string &clientId, std::optional<qint64> after = std::nullopt)
{
    Json request { { "include_checksum", true }, { "raw_data", true }, { "client_id", clientId } };
    // Without a position the list stays empty and the history is sent from its start. With one,
    // the op id travels as text, so 3 becomes "3".
    request["buckets"] = Json::array();
    if (after)
        request["buckets"].push_back({ { "name", kBucket }, { "after", std::to_string(*after) } });
    return request;
}

// The value of the one key of each line, in order.
QStringList keysOf(const std::vector<Json> &lines)
{
    QStringList keys;
    // The lines are objects with a single member, so the first key names the kind of line. An
    // empty object would have no first key to read.
    for (const Json &line : lines)
        keys << QString::fromStdString(line.begin().key());
    return keys;
}

} // namespace

class SyncServiceRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { sync_ = std::make_unique<test::SyncTestServer>(); }
    void cleanup() { sync_.reset(); }

    void startsANewAccountWithAnEmptyBucket()
    {
        const auto stream = sync_->openStream(sync_->tokenFor(kUid), streamRequest("device-a"));
        const auto lines = stream->readThrough("checkpoint_complete");

        QCOMPARE(stream->status(), 200);
        QCOMPARE(stream->contentType(), "application/x-ndjson");
        QCOMPARE(keysOf(lines), QStringList({ "checkpoint", "checkpoint_complete" }));
        // A new account already has its bucket, with nothing in it. There is no data line between
        // the two lines, because there is nothing to send.
        const Json bucket {
            { "bucket", kBucket }, { "checksum", 0 }, { "count", 0 }, { "priority", 3 }
        };
        QCOMPARE(test::jsonText(lines[0]),
            test::jsonText(
                { { "checkpoint", { { "last_op_id", "0" }, { "buckets", { bucket } } } } }));
        QCOMPARE(test::jsonText(lines[1]), R"({"checkpoint_complete":{"last_op_id":"0"}})");
    }

    void sendsRowDataAsTextOnlyWhenAskedForRawData_data()
    {
        QTest::addColumn<bool>("rawData");
        QTest::newRow("raw data") << true;
        QTest::newRow("nested objects") << false;
    }

    void sendsRowDataAsTextOnlyWhenAskedForRawData()
    {
        QFETCH(bool, rawData);
        sync_->upload(kUid, Json::array({ putEntry("tags", "t1", { { "label", "night" } }) }));

        // The request names neither a client nor buckets, so both may be left out of a stream
        // request.
        const auto stream = sync_->openStream(sync_->tokenFor(kUid), { { "raw_data", rawData } });
        const auto lines = stream->readThrough("checkpoint_complete");

        QCOMPARE(keysOf(lines), QStringList({ "checkpoint", "data", "checkpoint_complete" }));
        const Json &op = lines[1]["data"]["data"][0];
        QCOMPARE(op["op"].get<std::string>(), "PUT");
        QCOMPARE(op["object_type"].get<std::string>(), "tags");
        QCOMPARE(op["object_id"].get<std::string>(), "t1");
        QVERIFY(op["checksum"].is_number_unsigned());
        // With raw data the member is a string that itself holds JSON; without it, the same
        // content is a nested object and needs converting before the comparison.
        if (rawData)
            QCOMPARE(op["data"].get<std::string>(), R"({"label":"night"})");
        else
            QCOMPARE(test::jsonText(op["data"]), R"({"label":"night"})");
    }

    void splitsALongHistoryOverSeveralDataLines()
    {
        // On an empty account the operations are numbered from 1, so 450 puts end at op id "450".
        sync_->upload(kUid, tagPuts(1, 450));

        const auto download = sync_->download(kUid);
        QVERIFY(download.isComplete);
        QCOMPARE(download.replica.opIds().size(), 450u);
        QCOMPARE(download.replica.opIds().back(), "450");
        // The replica's sum over the operations it received must equal the sum in the checkpoint;
        // a lost or doubled operation would show up here.
        QCOMPARE(download.replica.checksum(),
            download.checkpoint["buckets"][0]["checksum"].get<quint32>());

        const auto stream = sync_->openStream(sync_->tokenFor(kUid));
        const auto lines = stream->readThrough("checkpoint_complete");
        // The 450 operations take three data lines. They form a chain: the next_after of one line
        // is the after of the following one, has_more stays true until the last line, and that
        // line ends at "450".
        QCOMPARE(keysOf(lines),
            QStringList({ "checkpoint", "data", "data", "data", "checkpoint_complete" }));
        QCOMPARE(lines[1]["data"]["has_more"].get<bool>(), true);
        QCOMPARE(lines[2]["data"]["after"].get<std::string>(),
            lines[1]["data"]["next_after"].get<std::string>());
        QCOMPARE(lines[3]["data"]["has_more"].get<bool>(), false);
        QCOMPARE(lines[3]["data"]["next_after"].get<std::string>(), "450");
    }

    void bringsOneDevicesUploadToTheOtherDevicesOpenStream()
    {
        sync_->upload(
            kUid, Json::array({ putEntry("projects", "k1", { { "projectName", "Owl" } }) }));
        const auto deviceA = sync_->openStream(sync_->tokenFor(kUid), streamRequest("device-a", 0));
        const auto deviceB = sync_->openStream(sync_->tokenFor(kUid), streamRequest("device-b", 0));
        // The replicas are kept for the whole test, since the later lines carry only what is new.
        test::BucketReplica replicaA;
        test::BucketReplica replicaB;
        // Reading to the end of the first round also clears it from the stream, so the next read
        // begins at the diff.
        for (const Json &line : deviceA->readThrough("checkpoint_complete"))
            replicaA.apply(line);
        for (const Json &line : deviceB->readThrough("checkpoint_complete"))
            replicaB.apply(line);

        // The project put was op 1, so these become ops 2, 3 and 4. The patch and the delete
        // cancel out the project, which leaves the tag as the only row.
        sync_->upload(kUid,
            Json::array({ patchEntry("projects", "k1", { { "status", "started" } }),
                deleteEntry("projects", "k1"),
                putEntry("tags", "t1", { { "label", "night" } }) }));

        for (auto *device : { deviceA.get(), deviceB.get() }) {
            const auto lines = device->readThrough("checkpoint_complete");
            QCOMPARE(
                keysOf(lines), QStringList({ "checkpoint_diff", "data", "checkpoint_complete" }));
            const Json &diff = lines[0]["checkpoint_diff"];
            QCOMPARE(diff["last_op_id"].get<std::string>(), "4");
            QCOMPARE(test::jsonText(diff["removed_buckets"]), "[]");
            // The count is of operations, not rows: 4 here, although one row remains.
            QCOMPARE(diff["updated_buckets"][0]["count"].get<int>(), 4);
            QCOMPARE(lines[1]["data"]["after"].get<std::string>(), "1");
            auto &replica = device == deviceA.get() ? replicaA : replicaB;
            // The checksum covers the whole bucket, so it matches only because op 1 was applied in
            // the first round.
            replica.apply(lines[1]);
            QCOMPARE(replica.checksum(), diff["updated_buckets"][0]["checksum"].get<quint32>());
        }
        QCOMPARE(replicaA.rows(), replicaB.rows());
        QCOMPARE(replicaA.rows().size(), 1u);
        QCOMPARE(test::jsonText(replicaA.rows().at("tags/t1")), R"({"label":"night"})");
    }

    void keepsOneAccountsChangesOutOfAnotherAccountsStream()
    {
        const auto other = sync_->openStream(sync_->tokenFor("other"), streamRequest("device-o"));
        QVERIFY(!other->readThrough("checkpoint_complete").empty());

        // The foreign change is uploaded first on purpose; if it leaked, it would turn up in the
        // lines read below.
        sync_->upload(kUid, Json::array({ putEntry("tags", "mine", { { "label", "x" } }) }));
        sync_->upload("other", Json::array({ putEntry("tags", "theirs", { { "label", "y" } }) }));

        // Lines of one socket arrive in order, so a leaked change would come before this one.
        const auto lines = other->readThrough("checkpoint_complete");
        QCOMPARE(keysOf(lines), QStringList({ "checkpoint_diff", "data", "checkpoint_complete" }));
        QCOMPARE(lines[1]["data"]["data"].size(), 1u);
        QCOMPARE(lines[1]["data"]["data"][0]["object_id"].get<std::string>(), "theirs");
        QCOMPARE(lines[1]["data"]["bucket"].get<std::string>(), R"(user["other"])");
    }

    void resumesAfterTheOpTheClientHolds()
    {
        sync_->upload(kUid, tagPuts(1, 3));
        auto first = sync_->download(kUid, streamRequest("device-a"));
        QVERIFY(first.isComplete);
        // These two become ops 4 and 5, while the replica in `first` ends at op 3.
        sync_->upload(kUid,
            Json::array(
                { putEntry("tags", "t2", { { "label", "renamed" } }), deleteEntry("tags", "t3") }));

        const auto resumed = sync_->openStream(sync_->tokenFor(kUid), streamRequest("device-a", 3));
        const auto lines = resumed->readThrough("checkpoint_complete");

        QCOMPARE(keysOf(lines), QStringList({ "checkpoint", "data", "checkpoint_complete" }));
        QCOMPARE(lines[1]["data"]["after"].get<std::string>(), "3");
        // Applied on top of ops 1 to 3, which the server does not send again; a repeated operation
        // would appear in the list of ids below.
        for (const Json &line : lines)
            first.replica.apply(line);
        QCOMPARE(first.replica.opIds(), (std::vector<std::string> { "1", "2", "3", "4", "5" }));
        // The checkpoint states the checksum for the full history, even though only ops 4 and 5
        // were transferred.
        QCOMPARE(first.replica.checksum(),
            lines[0]["checkpoint"]["buckets"][0]["checksum"].get<quint32>());
        // t1 and the renamed t2 remain; t3 was deleted.
        QCOMPARE(first.replica.rows().size(), 2u);

        // Position 5 is the newest operation, so the data line is absent and the checkpoint is
        // complete at once.
        const auto upToDate
            = sync_->openStream(sync_->tokenFor(kUid), streamRequest("device-a", 5));
        QCOMPARE(keysOf(upToDate->readThrough("checkpoint_complete")),
            QStringList({ "checkpoint", "checkpoint_complete" }));
    }

    void echoesAWriteCheckpointToItsClientOnly()
    {
        const auto deviceA = sync_->openStream(sync_->tokenFor(kUid), streamRequest("device-a"));
        const auto deviceB = sync_->openStream(sync_->tokenFor(kUid), streamRequest("device-b"));
        QVERIFY(!deviceA->readThrough("checkpoint_complete").empty());
        QVERIFY(!deviceB->readThrough("checkpoint_complete").empty());
        // Two operations bring the last op id to 2, which is the value the write checkpoint takes
        // below.
        sync_->upload(kUid, tagPuts(1, 2));
        QVERIFY(!deviceA->readThrough("checkpoint_complete").empty());
        QVERIFY(!deviceB->readThrough("checkpoint_complete").empty());

        const auto answer = sync_->writeCheckpoint(sync_->tokenFor(kUid), "device-a");

        QCOMPARE(answer.status, 200);
        QCOMPARE(test::jsonText(answer.json()), R"({"data":{"write_checkpoint":"2"}})");
        const auto lines = deviceA->readThrough("checkpoint_complete");
        // The write checkpoint alone triggers a diff: no bucket has changed, and therefore no data
        // line follows.
        QCOMPARE(test::jsonText(lines[0]),
            R"({"checkpoint_diff":{"last_op_id":"2","write_checkpoint":"2",)"
            R"("updated_buckets":[],"removed_buckets":[]}})");
        QCOMPARE(keysOf(lines), QStringList({ "checkpoint_diff", "checkpoint_complete" }));

        // device-b hears of the next upload, and only of that.
        sync_->upload(kUid, tagPuts(3, 3));
        // Had device-b received the write checkpoint as well, this read would have returned that
        // round first, without a data line.
        const auto linesB = deviceB->readThrough("checkpoint_complete");
        QCOMPARE(keysOf(linesB), QStringList({ "checkpoint_diff", "data", "checkpoint_complete" }));
        QVERIFY(!linesB[0]["checkpoint_diff"].contains("write_checkpoint"));
        const auto linesA = deviceA->readThrough("checkpoint_complete");
        // The account is at op 3 by now, but the diff repeats the "2" that this client was given.
        QCOMPARE(linesA[0]["checkpoint_diff"]["write_checkpoint"].get<std::string>(), "2");

        // A new stream under the same client id gets the value in its full checkpoint too, while
        // one for device-b does not.
        QCOMPARE(sync_->download(kUid, streamRequest("device-a"))
                     .checkpoint["write_checkpoint"]
                     .get<std::string>(),
            "2");
        QVERIFY(!sync_->download(kUid, streamRequest("device-b"))
                     .checkpoint.contains("write_checkpoint"));
    }

    void refusesRequestsWithoutAValidToken_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("code");
        QTest::newRow("no token") << std::optional<QString>() << "PSYNC_S2106";
        QTest::newRow("not a token") << std::optional<QString>("forged") << "PSYNC_S2101";
    }

    void refusesRequestsWithoutAValidToken()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, code);

        const auto stream = sync_->openStream(token, streamRequest("device-a"));
        // A refused stream is closed by the server, and the event loop has to run before the
        // client notices.
        QTRY_VERIFY(stream->isFinished());
        QCOMPARE(stream->status(), 401);
        // Refused requests must not be registered as open streams.
        QCOMPARE(sync_->server().syncService().openStreamCount(), 0);

        // The second route must refuse the same token; its answer shows which code belongs to a
        // missing token and which to a wrong one.
        const auto answer = sync_->writeCheckpoint(token, "device-a");
        QCOMPARE(answer.status, 401);
        QCOMPARE(QString::fromStdString(answer.json()["error"]["code"].get<std::string>()), code);
        QCOMPARE(answer.json()["error"]["status"].get<int>(), 401);
    }

    void answersAMalformedStreamRequestWithBadRequest_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The text breaks off after the colon and cannot be parsed.
        QTest::newRow("not JSON") << QByteArray("{\"buckets\": ");
        QTest::newRow("client id not a text") << QByteArray(R"({"client_id": 7})");
        // The nested braces build a list with one bucket object, whose position is a word where
        // digits are expected.
        const Json badAfter { { "buckets", { { { "name", kBucket }, { "after", "soon" } } } } };
        QTest::newRow("after not an op id") << QByteArray::fromStdString(badAfter.dump());
    }

    void answersAMalformedStreamRequestWithBadRequest()
    {
        QFETCH(QByteArray, body);
        // Sent as an ordinary request and not through openStream(), since the error comes as one
        // complete JSON body.
        const auto answer = test::sendRequest(network_,
            "POST",
            QUrl(sync_->server().baseUrl() + "/sync/sync/stream"),
            sync_->tokenFor(kUid),
            body);

        QCOMPARE(answer.status, 400);
        QCOMPARE(answer.json()["error"]["status"].get<int>(), 400);
    }

    void refusesAWriteCheckpointWithoutClientId()
    {
        QCOMPARE(sync_->writeCheckpoint(sync_->tokenFor(kUid), QString()).status, 400);
    }

    void sendsKeepalivesWhileOpen()
    {
        // Set before the stream is opened, with a short interval to keep the test quick; settings
        // not named here keep their defaults.
        sync_->server().syncService().setStreamSettings({ .keepaliveInterval = 30ms });
        const auto stream = sync_->openStream(sync_->tokenFor(kUid));
        QVERIFY(!stream->readThrough("checkpoint_complete").empty());

        // Two rounds show that the line is repeated and not sent just once.
        for (int count = 0; count < 2; ++count) {
            const auto lines = stream->readThrough("token_expires_in", 2000);
            QCOMPARE(keysOf(lines), QStringList({ "token_expires_in" }));
            const int secondsLeft = lines[0]["token_expires_in"].get<int>();
            // The time left counts down from one hour; the 100 seconds of tolerance allow for a
            // slow run.
            QVERIFY2(secondsLeft > 3500 && secondsLeft <= 3600,
                qPrintable(QString::number(secondsLeft)));
        }
    }

    void endsTheStreamWhenTheTokenEnds()
    {
        // A keepalive every 20 seconds is too rare to appear here, so the lines read below come
        // from the token's end. With a lifetime of 300 ms and a warning 200 ms ahead, the warning
        // is due after about 100 ms.
        sync_->server().syncService().setStreamSettings(
            { .keepaliveInterval = 20s, .tokenLifetime = 300ms, .expiryWarning = 200ms });
        const auto stream = sync_->openStream(sync_->tokenFor(kUid));
        QVERIFY(!stream->readThrough("checkpoint_complete").empty());

        const auto warning = stream->readThrough("token_expires_in", 2000);
        // Some 200 ms remain, shown as 1: a started second is rounded up, so 0 is left to mean
        // that the token has ended.
        QCOMPARE(test::jsonText(warning.at(0)), R"({"token_expires_in":1})");
        QVERIFY(!stream->isFinished());
        const auto end = stream->readThrough("token_expires_in", 2000);
        QCOMPARE(test::jsonText(end.at(0)), R"({"token_expires_in":0})");
        QTRY_VERIFY(stream->isFinished());
        QTRY_COMPARE(sync_->server().syncService().openStreamCount(), 0);
    }

    void forgetsAStreamWhoseClientWentAway()
    {
        const auto stream = sync_->openStream(sync_->tokenFor(kUid));
        QVERIFY(!stream->readThrough("checkpoint_complete").empty());
        QCOMPARE(sync_->server().syncService().openStreamCount(), 1);

        // The client hangs up without a word to the server, which learns of it from the
        // connection; the count therefore needs the event loop to reach 0.
        stream->abort();
        QTRY_COMPARE(sync_->server().syncService().openStreamCount(), 0);
        // An upload announces itself to the account's open streams, and it has to succeed after
        // one of them has disappeared.
        const auto answer = sync_->upload(kUid, tagPuts(1, 1));
        QCOMPARE(answer.status, 200);
    }

    void endsOpenStreamsWhenTheServerStops()
    {
        const auto stream = sync_->openStream(sync_->tokenFor(kUid));
        QVERIFY(!stream->readThrough("checkpoint_complete").empty());

        sync_->restart();

        QTRY_VERIFY(stream->isFinished());
        // The restarted server answers a new download, and nothing was uploaded, so the account is
        // still at "0".
        QCOMPARE(sync_->download(kUid).checkpoint["last_op_id"].get<std::string>(), "0");
    }

    void keepsDataAndWriteCheckpointsAcrossARestart()
    {
        sync_->upload(kUid, tagPuts(1, 3));
        sync_->writeCheckpoint(sync_->tokenFor(kUid), "device-a");
        const auto before = sync_->download(kUid, streamRequest("device-a"));

        sync_->restart();
        const auto after = sync_->download(kUid, streamRequest("device-a"));

        QVERIFY(after.isComplete);
        // The comparison takes in the whole checkpoint: op id, checksum, count and write
        // checkpoint.
        QCOMPARE(test::jsonText(after.checkpoint), test::jsonText(before.checkpoint));
        QCOMPARE(after.checkpoint["write_checkpoint"].get<std::string>(), "3");
        QCOMPARE(after.replica.rows(), before.replica.rows());
        // The numbering goes on at 4 after the restart. Starting again at 1 would clash with the
        // ids that clients already hold.
        sync_->upload(kUid, tagPuts(4, 4));
        QCOMPARE(sync_->download(kUid).checkpoint["last_op_id"].get<std::string>(), "4");
    }

    void readsTheEndOfATokenFromItsExpiry_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<qint64>("expectedSeconds");
        // Builds a token with the given claims and a fixed third part. Nothing is really signed,
        // which suffices because tokenDeadline() reads the expiry without judging the signature.
        const auto jwt = [](const Json &claims) {
            const auto part = [](const Json &json) {
                return QByteArray::fromStdString(json.dump())
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            };
            return "Bearer " + part(Json { { "alg", "RS256" } }) + "." + part(claims) + ".c2ln";
        };
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QTest::newRow("ID token") << jwt({ { "sub", "u" }, { "exp", now + 600 } }) << qint64(600);
        // An expiry in the past gives 0 and not a negative time.
        QTest::newRow("expired ID token") << jwt({ { "exp", now - 5 } }) << qint64(0);
        // Where no expiry can be read, the result is the 90 seconds that the test passes as the
        // fallback.
        QTest::newRow("JWT without exp") << jwt({ { "sub", "u" } }) << qint64(90);
        QTest::newRow("not a JWT") << QByteArray("Bearer dev-token:u") << qint64(90);
        QTest::newRow("payload not JSON") << QByteArray("Bearer a.bm9wZQ.c") << qint64(90);
        // No token lives a day, and no claim overflows the arithmetic.
        QTest::newRow("exp at the end of qint64")
            << jwt({ { "sub", "u" }, { "exp", std::numeric_limits<qint64>::max() } })
            << qint64(86400);
        QTest::newRow("exp beyond qint64")
            << jwt({ { "sub", "u" }, { "exp", std::numeric_limits<quint64>::max() } })
            << qint64(86400);
        // Subtracting the current time from the smallest qint64 would overflow, so this row
        // expects a plain 0.
        QTest::newRow("exp at the start of qint64")
            << jwt({ { "sub", "u" }, { "exp", std::numeric_limits<qint64>::min() } }) << qint64(0);
        // Put together as text and not with jwt(). Its expiry of 1 is long past and would give 0
        // if it were read; the expected 90 shows that the payload is rejected as a whole.
        QTest::newRow("payload nested too deep") << "Bearer a."
                + ("{\"exp\":1,\"x\":" + test::nestedLists(200) + "}")
                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                + ".c" << qint64(90);
    }

    void readsTheEndOfATokenFromItsExpiry()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(qint64, expectedSeconds);

        const auto deadline = devserver::SyncServiceRoutes::tokenDeadline(authorization, 90s);

        // remainingTime() is in milliseconds, and adding 500 rounds to the nearest second: 599600
        // becomes 600, where plain division would give 599.
        const qint64 seconds = (deadline.remainingTime() + 500) / 1000;
        // One second of tolerance is needed because the rows took the current time earlier, when
        // the data function ran.
        QVERIFY2(qAbs(seconds - expectedSeconds) <= 1, qPrintable(QString::number(seconds)));
    }

private:
    std::unique_ptr<test::SyncTestServer> sync_;
    QNetworkAccessManager network_;
};

MOSALO_TEST(SyncServiceRoutesTest)
#include "sync_service_routes_test.moc"
