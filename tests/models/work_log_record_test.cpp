#include "models/work_log_record.h"
#include "record_printing.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <limits>
#include <stdexcept>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2024, 3, 1), QTime(hour, minute), Qt::LocalTime);
}

QString failureOf(const char *json)
{
    try {
        (void)WorkLogRecord::fromJson(Json::parse(json));
    } catch (const std::invalid_argument &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace

class WorkLogRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutActiveDurationTheDurationIsEndMinusStart()
    {
        const auto session = WorkLogRecord::fromJson(
            Json::parse(R"({"recordId": "s1", "timeStarted": 1000, "timeEnded": 61000})"));
        QVERIFY(!session.activeDuration);
        QCOMPARE(session.duration(), 60s);
        QCOMPARE(session.pausedDuration(), 0ms);
        QCOMPARE(session.timeStarted.toDateTime().timeSpec(), Qt::LocalTime);
    }

    void roundsARealActiveDurationToTheMillisecond()
    {
        const auto session = WorkLogRecord::fromJson(
            Json::parse(R"({"recordId": "s1", "activeDurationMs": 1500.5})"));
        QCOMPARE(session.activeDuration, std::optional(1501ms));
        QCOMPARE(session.duration(), 1501ms);
    }

    void pausedDurationIsWhatTheActiveDurationLeavesOut()
    {
        WorkLogRecord session;
        session.recordId = "s1";
        session.timeStarted = at(10, 0);
        session.timeEnded = at(11, 0);
        session.activeDuration = 45min;
        QCOMPARE(session.duration(), 45min);
        QCOMPARE(session.pausedDuration(), 15min);
    }

    void extremeStoredDurationsSaturateInsteadOfWrapping_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("paused");
        QTest::newRow("active at the lowest count")
            << R"({"recordId":"s1","timeStarted":0,"timeEnded":1000,"activeDurationMs":-9223372036854775808})"
            << std::numeric_limits<qint64>::max();
        QTest::newRow("active at the highest count, negative span")
            << R"({"recordId":"s1","timeStarted":1000,"timeEnded":0,"activeDurationMs":9223372036854775807})"
            << std::numeric_limits<qint64>::min();
    }

    void extremeStoredDurationsSaturateInsteadOfWrapping()
    {
        QFETCH(QString, json);
        QFETCH(qint64, paused);
        const auto session = WorkLogRecord::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(session.pausedDuration().count(), paused);
    }

    void readsAMissingOrNullStartAsTheEpoch()
    {
        const auto session
            = WorkLogRecord::fromJson(Json::parse(R"({"recordId": "s1", "timeEnded": null})"));
        QVERIFY(sameDateTime(session.timeStarted, epochDateTime()));
        QVERIFY(sameDateTime(session.timeEnded, epochDateTime()));
    }

    void cutsRealMillisecondsTowardZero()
    {
        const auto session = WorkLogRecord::fromJson(
            Json::parse(R"({"recordId": "s1", "timeStarted": 1999.9, "timeEnded": -1999.9})"));
        QCOMPARE(session.timeStarted.toMSecsSinceEpoch(), 1999);
        QCOMPARE(session.timeEnded.toMSecsSinceEpoch(), -1999);
    }

    void writesTheActiveDurationOnlyWhenSet()
    {
        WorkLogRecord session;
        session.recordId = "s1";
        session.timeStarted = at(10, 0);
        session.timeEnded = at(11, 0);
        const Json written = session.toJson();
        QVERIFY(!written.contains("activeDurationMs"));
        QCOMPARE(written.size(), std::size_t(3));
        QCOMPARE(written["timeStarted"].get<qint64>(), at(10, 0).toMSecsSinceEpoch());
        QCOMPARE(WorkLogRecord::fromJson(written), session);

        session.activeDuration = 45min;
        const Json withDuration = session.toJson();
        QCOMPARE(withDuration["activeDurationMs"].get<qint64>(), 2'700'000);
        QCOMPARE(std::prev(withDuration.end()).key(), std::string("activeDurationMs"));
        QCOMPARE(WorkLogRecord::fromJson(session.toJson()), session);
    }

    void rejectsMalformedSessions_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no id") << R"({"timeStarted": 0})"
                               << "WorkLogRecord.recordId: is missing";
        QTest::newRow("null id") << R"({"recordId": null})"
                                 << "WorkLogRecord.recordId: expected a text, got null";
        QTest::newRow("numeric id") << R"({"recordId": 7})"
                                    << "expected a text, got 7";
        QTest::newRow("start as text")
            << R"({"recordId": "s", "timeStarted": "10:00"})"
            << R"(WorkLogRecord.timeStarted: expected a number or null, got "10:00")";
        QTest::newRow("start as boolean") << R"({"recordId": "s", "timeStarted": false})"
                                          << "WorkLogRecord.timeStarted";
        QTest::newRow("start out of range")
            << R"({"recordId": "s", "timeStarted": 1e17})"
            << "WorkLogRecord.timeStarted: Date outside the supported range";
        QTest::newRow("duration as text") << R"({"recordId": "s", "activeDurationMs": "5"})"
                                          << "WorkLogRecord.activeDurationMs";
        QTest::newRow("not a map") << R"("s1")"
                                   << "WorkLogRecord: expected a map";
    }
    void rejectsMalformedSessions()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const QString message = failureOf(json.toUtf8().constData());
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void comparesDatesByInstantAndUtc()
    {
        WorkLogRecord a;
        a.recordId = "s1";
        a.timeStarted = at(10, 0);
        a.timeEnded = at(11, 0);
        WorkLogRecord b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.timeEnded = a.timeEnded.toDateTime().toUTC();
        QVERIFY(b.timeEnded == a.timeEnded); // the same instant...
        QVERIFY(a != b); // ...but one is UTC
        b = a;
        b.activeDuration = 1h;
        QVERIFY(a != b);
    }

    void printsActiveDurationUnderThatName()
    {
        WorkLogRecord session;
        session.recordId = "s1";
        session.timeStarted = at(10, 0);
        session.timeEnded = at(11, 0);
        session.activeDuration = 45min;
        QCOMPARE(session.toString(),
            QStringLiteral("WorkLogRecord(recordId: s1, timeStarted: 2024-03-01 10:00:00.000, "
                           "timeEnded: 2024-03-01 11:00:00.000, activeDuration: 0:45:00.000000)"));
    }
};

MOSALO_TEST(WorkLogRecordTest)
#include "work_log_record_test.moc"
