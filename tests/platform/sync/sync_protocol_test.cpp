#include "platform/sync/sync_protocol.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;
using namespace mosalo::sync_protocol;

class SyncProtocolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsChecksumsTolerantly_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("unsigned") << QStringLiteral("3573495687") << qint64(3573495687LL);
        QTest::newRow("negative i32") << QStringLiteral("-721471609") << qint64(3573495687LL);
        QTest::newRow("whole float") << QStringLiteral("-721471609.0") << qint64(3573495687LL);
        QTest::newRow("wraps above u32") << QStringLiteral("4294967297") << qint64(1);
        QTest::newRow("zero") << QStringLiteral("0") << qint64(0);
    }

    void readsChecksumsTolerantly()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        const auto checksum = checksumFrom(Json::parse(json.toStdString()));
        QVERIFY(checksum.has_value());
        QCOMPARE(qint64(*checksum), expected);
    }

    void refusesChecksumsThatAreNotWholeNumbers()
    {
        QVERIFY(!checksumFrom(Json(1.5)).has_value());
        QVERIFY(!checksumFrom(Json("12")).has_value());
        QVERIFY(!checksumFrom(Json(nullptr)).has_value());
    }

    void readsACheckpointAndAppliesADiff()
    {
        const Checkpoint checkpoint = checkpointFrom(Json::parse(R"({"last_op_id":"10","write_checkpoint":"3", "buckets":[{"bucket":"a","checksum":5,"count":1},{"bucket":"b","checksum":-1,"priority":1}]})"));
        QCOMPARE(checkpoint.lastOpId, qint64(10));
        QCOMPARE(checkpoint.writeCheckpoint, std::optional<qint64>(3));
        QCOMPARE(checkpoint.buckets.size(), size_t(2));
        QCOMPARE(checkpoint.buckets[0].priority, 3);
        QCOMPARE(checkpoint.buckets[1].checksum, 0xffffffffu);

        std::vector<std::string> removed;
        const Checkpoint next = applyDiff(checkpoint, Json::parse(R"({"last_op_id":"12", "updated_buckets":[{"bucket":"c","checksum":7}],"removed_buckets":["a"]})"), removed);
        QCOMPARE(next.lastOpId, qint64(12));
        QVERIFY(!next.writeCheckpoint.has_value());
        QCOMPARE(next.buckets.size(), size_t(2));
        QCOMPARE(next.buckets[0].bucket, std::string("b"));
        QCOMPARE(next.buckets[1].bucket, std::string("c"));
        QCOMPARE(removed, std::vector<std::string>{"a"});
    }

    void readsBucketDataWithRawAndObjectRows()
    {
        Json line = Json::parse(R"({"bucket":"b","has_more":false,"data":[ {"op_id":"1","op":"PUT","object_type":"tags","object_id":"t1","data":"","checksum":3}, {"op_id":"2","op":"PUT","object_type":"tags","object_id":"t2","data":{"label":"y"},"checksum":4,"subkey":"s"}, {"op_id":"3","op":"CLEAR","checksum":7}]})");
        line["data"][0]["data"] = Json({{"label", "x"}}).dump();
        const BucketData data = bucketDataFrom(line);
        QCOMPARE(data.data.size(), size_t(3));
        QCOMPARE(*data.data[0].data, std::string(R"({"label":"x"})"));
        QCOMPARE(*data.data[1].data, std::string(R"({"label":"y"})"));
        QCOMPARE(*data.data[1].subkey, std::string("s"));
        QCOMPARE(data.data[2].op, std::string("CLEAR"));
    }

    void refusesLinesWithoutRequiredFields()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, checkpointFrom(Json::parse(R"({"buckets":[]})")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 bucketDataFrom(Json::parse(R"({"bucket":"b","data":[{"op":"PUT"}]})")));
    }
};

MOSALO_TEST(SyncProtocolTest)
#include "sync_protocol_test.moc"
