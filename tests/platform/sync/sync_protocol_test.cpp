/*
 * Checks the functions that turn already parsed sync lines into Checkpoint and BucketData values,
 * without a server or a database. The cases feed JSON to checksumFrom, checkpointFrom, applyDiff
 * and bucketDataFrom and compare the results, or expect std::invalid_argument when a required
 * field is missing or a value is nested far too deep. Checksums are compared as unsigned 32-bit
 * numbers throughout, whichever number form the JSON used.
 */
#include "platform/sync/sync_protocol.h"
#include "support/test_registry.h"

#include <QTest>

#include <cstring>

using namespace mosalo;
using namespace mosalo::sync_protocol;

class SyncProtocolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsChecksumsTolerantly_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        // The first three rows are one checksum in three spellings, and the signed ones are the
        // same 32 bits: -721471609 + 4294967296 = 3573495687.
        QTest::newRow("unsigned") << QStringLiteral("3573495687") << qint64(3573495687LL);
        QTest::newRow("negative i32") << QStringLiteral("-721471609") << qint64(3573495687LL);
        QTest::newRow("whole float") << QStringLiteral("-721471609.0") << qint64(3573495687LL);
        // 4294967297 is 2^32 + 1, so reduction modulo 2^32 leaves 1 instead of clamping or
        // refusing.
        QTest::newRow("wraps above u32") << QStringLiteral("4294967297") << qint64(1);
        QTest::newRow("zero") << QStringLiteral("0") << qint64(0);
    }

    void readsChecksumsTolerantly()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        const auto checksum = checksumFrom(Json::parse(json.toStdString()));
        QVERIFY(checksum.has_value());
        // Widened to qint64 to match the column type, which can hold the whole unsigned 32-bit
        // range without going negative.
        QCOMPARE(qint64(*checksum), expected);
    }

    void refusesChecksumsThatAreNotWholeNumbers()
    {
        // A fraction is refused rather than rounded. The string "12" is refused too, although op
        // ids do arrive as strings.
        QVERIFY(!checksumFrom(Json(1.5)).has_value());
        QVERIFY(!checksumFrom(Json("12")).has_value());
        QVERIFY(!checksumFrom(Json(nullptr)).has_value());
    }

    void readsACheckpointAndAppliesADiff()
    {
        // Bucket "a" gives no priority and bucket "b" no count, so both fields have to be
        // optional. Op ids and the write checkpoint are strings in the JSON but numbers in the
        // result.
        const Checkpoint checkpoint = checkpointFrom(Json::parse(
            R"({"last_op_id":"10","write_checkpoint":"3", "buckets":[{"bucket":"a","checksum":5,"count":1},{"bucket":"b","checksum":-1,"priority":1}]})"));
        QCOMPARE(checkpoint.lastOpId, qint64(10));
        QCOMPARE(checkpoint.writeCheckpoint, std::optional<qint64>(3));
        QCOMPARE(checkpoint.buckets.size(), size_t(2));
        // Bucket "a" came without a priority, so 3 is the default.
        QCOMPARE(checkpoint.buckets[0].priority, 3);
        // -1 modulo 2^32 is 0xffffffff.
        QCOMPARE(checkpoint.buckets[1].checksum, 0xffffffffu);

        std::vector<std::string> removed;
        // The diff yields a new checkpoint: "a" is dropped, "b" is carried over untouched and "c"
        // is added behind it. The names that went are reported through `removed`.
        const Checkpoint next = applyDiff(checkpoint,
            Json::parse(
                R"({"last_op_id":"12", "updated_buckets":[{"bucket":"c","checksum":7}],"removed_buckets":["a"]})"),
            removed);
        QCOMPARE(next.lastOpId, qint64(12));
        // The old write checkpoint 3 must not be carried over: a diff that names none leaves none.
        QVERIFY(!next.writeCheckpoint.has_value());
        QCOMPARE(next.buckets.size(), size_t(2));
        QCOMPARE(next.buckets[0].bucket, std::string("b"));
        QCOMPARE(next.buckets[1].bucket, std::string("c"));
        QCOMPARE(removed, std::vector<std::string> { "a" });
    }

    void readsBucketDataWithRawAndObjectRows()
    {
        Json line = Json::parse(
            R"({"bucket":"b","has_more":false,"data":[ {"op_id":"1","op":"PUT","object_type":"tags","object_id":"t1","data":"","checksum":3}, {"op_id":"2","op":"PUT","object_type":"tags","object_id":"t2","data":{"label":"y"},"checksum":4,"subkey":"s"}, {"op_id":"3","op":"CLEAR","checksum":7}]})");
        // Fills in the first row as JSON text inside a string, which spares the literal above a
        // layer of escaped quotes. The second row stays a real object, so both forms are covered.
        line["data"][0]["data"] = Json({ { "label", "x" } }).dump();
        const BucketData data = bucketDataFrom(line);
        QCOMPARE(data.data.size(), size_t(3));
        // Text and object rows end up as the same kind of compact text, so later code needs to
        // handle just one form.
        QCOMPARE(*data.data[0].data, std::string(R"({"label":"x"})"));
        QCOMPARE(*data.data[1].data, std::string(R"({"label":"y"})"));
        QCOMPARE(*data.data[1].subkey, std::string("s"));
        // A CLEAR has no object type, id or data, and must still be read as an op.
        QCOMPARE(data.data[2].op, std::string("CLEAR"));
    }

    // Outside JSON is parsed with a nesting limit, but the readers must hold on their own: a
    // value nested 100,000 deep would overflow the stack of any recursive walk (printing,
    // copying) of it.
    void refusesDeepValuesWithAShortMessage_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("deepAt"); // where the deep value goes, as a JSON pointer
        // Left without its closing brace on purpose; the data line below adds it when it wraps the
        // op.
        const QByteArray op
            = R"({"op_id":"1","op":"PUT","object_type":"t","object_id":"x","checksum":1)";
        const QByteArray checkpoint
            = R"({"last_op_id":"1","buckets":[{"bucket":"b","checksum":1}]})";
        QTest::newRow("checkpoint: bucket entry") << "checkpoint" << checkpoint << "/buckets/0";
        QTest::newRow("checkpoint: bucket name")
            << "checkpoint" << checkpoint << "/buckets/0/bucket";
        QTest::newRow("checkpoint: bucket checksum")
            << "checkpoint" << checkpoint << "/buckets/0/checksum";
        QTest::newRow("checkpoint: last op id") << "checkpoint" << checkpoint << "/last_op_id";
        // The checkpoint has no such member yet. Writing through the JSON pointer creates it, as
        // it does for the row object and the subkey further down.
        QTest::newRow("checkpoint: write checkpoint")
            << "checkpoint" << checkpoint << "/write_checkpoint";
        QTest::newRow("diff: updated bucket checksum")
            << "diff"
            << QByteArray(R"({"last_op_id":"2","updated_buckets":[{"bucket":"b","checksum":1}]})")
            << "/updated_buckets/0/checksum";
        QTest::newRow("diff: last op id")
            << "diff" << QByteArray(R"({"last_op_id":"2"})") << "/last_op_id";
        const QByteArray data = R"({"bucket":"b","data":[)" + op + "}]}";
        QTest::newRow("data: bucket name") << "data" << data << "/bucket";
        QTest::newRow("data: op entry") << "data" << data << "/data/0";
        QTest::newRow("data: op id") << "data" << data << "/data/0/op_id";
        QTest::newRow("data: op kind") << "data" << data << "/data/0/op";
        QTest::newRow("data: object id") << "data" << data << "/data/0/object_id";
        QTest::newRow("data: checksum") << "data" << data << "/data/0/checksum";
        QTest::newRow("data: row object") << "data" << data << "/data/0/data/a";
        QTest::newRow("data: subkey") << "data" << data << "/data/0/subkey";
    }

    void refusesDeepValuesWithAShortMessage()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, line);
        QFETCH(QString, deepAt);
        // Built from the inside out and moved into place: parsing or copying it would recurse.
        Json deep = Json::array();
        // Starts at 1 because `deep` already is one list, so 99,999 more rounds give 100,000
        // levels.
        for (int i = 1; i < 100000; ++i) {
            Json outer = Json::array();
            outer.push_back(std::move(deep));
            deep = std::move(outer);
        }
        Json json = Json::parse(line.toStdString());
        json[Json::json_pointer(deepAt.toStdString())] = std::move(deep);
        try {
            if (reader == QLatin1String("checkpoint")) {
                (void)checkpointFrom(json);
            } else if (reader == QLatin1String("diff")) {
                std::vector<std::string> removed;
                (void)applyDiff(Checkpoint {}, json, removed);
            } else {
                (void)bucketDataFrom(json);
            }
            // Reached when a reader returns normally. An exception of another type is not caught
            // here either, so it cannot pass for a proper refusal.
            QFAIL("The reader accepted the line");
        } catch (const std::invalid_argument &error) {
            // The deep value printed in full would take 200,000 brackets, so the bound shows that
            // the message does not quote it whole.
            QVERIFY2(std::strlen(error.what()) <= 300, error.what());
        }
    }

    void readsRowObjectsUpToTheNestingLimit()
    {
        // One level short of the limit, because the object around "a" adds the last one: the row
        // as a whole nests exactly kJsonNestingLimit levels and must still be accepted.
        const std::string row
            = std::string(kJsonNestingLimit - 1, '[') + std::string(kJsonNestingLimit - 1, ']');
        const Json line = Json::parse(
            R"({"bucket":"b","data":[{"op_id":"1","op":"PUT","object_type":"t","object_id":"x","checksum":1,"data":{"a":)"
            + row + "}}]}");
        QCOMPARE(*bucketDataFrom(line).data.at(0).data, R"({"a":)" + row + "}");
    }

    void refusesLinesWithoutRequiredFields()
    {
        // Here last_op_id is missing; in the next check the op lacks its op_id.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, checkpointFrom(Json::parse(R"({"buckets":[]})")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            bucketDataFrom(Json::parse(R"({"bucket":"b","data":[{"op":"PUT"}]})")));
    }
};

// The moc output is included after the class because Q_OBJECT stands in a .cpp file; without it
// the class's meta-object code would be missing at link time.
MOSALO_TEST(SyncProtocolTest)
#include "sync_protocol_test.moc"
