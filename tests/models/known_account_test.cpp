/*
 * Checks how a known account is written to JSON, read back and printed as text. The tests start
 * from the one account that sample() builds and change a single part of it, either in the object
 * before it is written or in the JSON before it is read. Reading answers with an optional, so a
 * damaged entry shows up as an empty result and not as an exception.
 */
#include "models/known_account.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>
#include <QTimeZone>

using namespace mosalo;

namespace {
KnownAccount sample()
{
    // Both dates are in UTC. One has no milliseconds and the other has 250, so the expected texts
    // show both the padded .000 and a real fraction.
    return KnownAccount { QStringLiteral("uid-1"),
        QStringLiteral("guest"),
        QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC),
        QDateTime(QDate(2024, 6, 2), QTime(10, 15, 30, 250), Qt::UTC),
        QStringLiteral("session") };
}
} // namespace

class KnownAccountTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesDatesAsUtcWithMilliseconds()
    {
        KnownAccount account = sample();
        // A local time is written as the same instant in UTC.
        account.firstSeen = QDateTime(QDate(2024, 5, 1), QTime(11, 30), QTimeZone(7200));
        const Json json = account.toJson();
        // The zone lies 7200 s, two hours, east of UTC, so 11:30 there is written as 09:30Z.
        // Comparing the dumped text also fixes the order of the keys.
        QCOMPARE(QString::fromStdString(json.dump()),
            QStringLiteral(
                R"({"uid":"uid-1","type":"guest","first_seen":"2024-05-01T09:30:00.000Z",)"
                R"("last_seen":"2024-06-02T10:15:30.250Z","source":"session"})"));
    }

    void readsBackWhatItWrote()
    {
        const auto read = KnownAccount::fromJson(sample().toJson());
        // Has to come before the dereference below: a failed QVERIFY leaves the test, so an empty
        // optional is not read.
        QVERIFY(read.has_value());
        QCOMPARE(*read, sample());
    }

    void readsDatesWithAnOffset()
    {
        Json json = sample().toJson();
        json["first_seen"] = "2024-05-01T11:30:00+02:00";
        const auto read = KnownAccount::fromJson(json);
        QVERIFY(read.has_value());
        // 11:30 at +02:00 is 09:30 UTC. QDateTime compares instants here, so the check does not
        // tell which zone the date is held in.
        QCOMPARE(read->firstSeen, sample().firstSeen);
    }

    void rejectsDamagedEntries_data()
    {
        QTest::addColumn<QString>("json");
        const Json valid = sample().toJson();
        // Changes a copy of the valid entry, so a row has one damaged key and a rejection can only
        // come from that key.
        const auto with = [&](const char *key, const Json &value) {
            Json changed = valid;
            changed[key] = value;
            return QString::fromStdString(changed.dump());
        };
        const auto without = [&](const char *key) {
            Json changed = valid;
            changed.erase(key);
            return QString::fromStdString(changed.dump());
        };
        QTest::newRow("not an object") << "[1, 2]";
        QTest::newRow("text") << R"("uid-1")";
        QTest::newRow("empty uid") << with("uid", "");
        QTest::newRow("uid as a number") << with("uid", 12);
        QTest::newRow("missing uid") << without("uid");
        QTest::newRow("type as a number") << with("type", 1);
        QTest::newRow("missing type") << without("type");
        QTest::newRow("source null") << with("source", nullptr);
        QTest::newRow("missing source") << without("source");
        QTest::newRow("first seen not a date") << with("first_seen", "yesterday");
        QTest::newRow("missing last seen") << without("last_seen");
        QTest::newRow("last seen a number") << with("last_seen", 12);
    }
    void rejectsDamagedEntries()
    {
        QFETCH(QString, json);
        // The rows are well-formed JSON, so the parser accepts them and the refusal comes from
        // fromJson itself.
        QVERIFY(!KnownAccount::fromJson(Json::parse(json.toStdString())).has_value());
    }

    void printsItsFields()
    {
        QCOMPARE(sample().toString(),
            QStringLiteral("KnownAccount(uid: uid-1, type: guest, firstSeen: "
                           "2024-05-01T09:30:00.000Z, lastSeen: 2024-06-02T10:15:30.250Z, "
                           "source: session)"));
    }
};

MOSALO_TEST(KnownAccountTest)
#include "known_account_test.moc"
