/*
 * Checks a work session's record: reading and writing its JSON, the durations worked out from it,
 * the forms its id is held in, and its equality, hash and text. Times come in as epoch
 * milliseconds and are handled as local time, and the active duration is optional, which changes
 * how both durations are derived. Ids may be stored in different forms but have to behave as the
 * text they came from. Malformed input is judged by the message of the exception.
 */
#include "models/work_log_record.h"
#include "record_printing.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <limits>
#include <stdexcept>

using namespace mosalo;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(mosalo::WorkSessionId::Form)

namespace {

// Local time on one fixed day, so the expected texts hold in whatever time zone the test runs.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2024, 3, 1), QTime(hour, minute), Qt::LocalTime);
}

// Returns the message of the failure, or an empty text if the record was read without one. Other
// exception types are not caught and reach the test.
QString recordFailureOf(const char *json)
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
        // 61000 - 1000 = 60000 ms, which is 60 s.
        QCOMPARE(session.duration(), 60s);
        QCOMPARE(session.pausedDuration(), 0ms);
        // The stored count of milliseconds has no zone; the record presents it as local time.
        QCOMPARE(session.timeStarted.toDateTime().timeSpec(), Qt::LocalTime);
    }

    void roundsARealActiveDurationToTheMillisecond()
    {
        const auto session = WorkLogRecord::fromJson(
            Json::parse(R"({"recordId": "s1", "activeDurationMs": 1500.5})"));
        // A fractional duration is rounded, 1500.5 to 1501, whereas fractional start and end times
        // are cut.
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
        // The hour from 10:00 to 11:00 less 45 active minutes leaves 15.
        QCOMPARE(session.pausedDuration(), 15min);
    }

    void extremeStoredDurationsSaturateInsteadOfWrapping_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("paused");
        // The span is 1000 ms, and 1000 - (-2^63) lies above the largest qint64, so the result
        // stops at the maximum. Plain subtraction would overflow, which is undefined for signed
        // integers.
        QTest::newRow("active at the lowest count")
            << R"({"recordId":"s1","timeStarted":0,"timeEnded":1000,"activeDurationMs":-9223372036854775808})"
            << std::numeric_limits<qint64>::max();
        // The span is -1000 ms, and -1000 - (2^63 - 1) = -2^63 - 999 lies below the smallest
        // qint64, so the result stops at the minimum.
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
        // The start is missing and the end is null; both are read as the epoch, not refused.
        const auto session
            = WorkLogRecord::fromJson(Json::parse(R"({"recordId": "s1", "timeEnded": null})"));
        QVERIFY(sameDateTime(session.timeStarted, epochDateTime()));
        QVERIFY(sameDateTime(session.timeEnded, epochDateTime()));
    }

    void cutsRealMillisecondsTowardZero()
    {
        const auto session = WorkLogRecord::fromJson(
            Json::parse(R"({"recordId": "s1", "timeStarted": 1999.9, "timeEnded": -1999.9})"));
        // The negative end tells cutting from rounding down: -1999.9 gives -1999, where a floor
        // would give -2000.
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
        // An unset duration leaves its key out altogether instead of writing null, so just three
        // keys remain.
        QVERIFY(!written.contains("activeDurationMs"));
        QCOMPARE(written.size(), std::size_t(3));
        QCOMPARE(written["timeStarted"].get<qint64>(), at(10, 0).toMSecsSinceEpoch());
        QCOMPARE(WorkLogRecord::fromJson(written), session);

        session.activeDuration = 45min;
        const Json withDuration = session.toJson();
        // 45 * 60 * 1000 = 2,700,000 ms.
        QCOMPARE(withDuration["activeDurationMs"].get<qint64>(), 2'700'000);
        // The key is expected last, in the order of writing; sorted keys would put it first.
        QCOMPARE(std::prev(withDuration.end()).key(), std::string("activeDurationMs"));
        QCOMPARE(WorkLogRecord::fromJson(session.toJson()), session);
    }

    // An id is held compactly when it can be; whatever its form, it is written back as the
    // very text that was read, and compares as that text.
    void keepsEveryIdAsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<WorkSessionId::Form>("form");
        using Form = WorkSessionId::Form;
        // Only the lower-case form with hyphens in the usual places is held as a UUID, since that
        // is the one spelling a UUID value can be turned back into without loss.
        QTest::newRow("lower-case UUID") << "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b" << Form::uuid;
        QTest::newRow("nil UUID") << "00000000-0000-0000-0000-000000000000" << Form::uuid;
        // As a UUID value this would come back in lower case, so it is kept as text.
        QTest::newRow("upper-case UUID") << "0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B" << Form::text;
        QTest::newRow("braced UUID") << "{0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b}" << Form::text;
        QTest::newRow("UUID without hyphens") << "0f8e2c1a3b4d4e5f8a9b0c1d2e3f4a5b" << Form::text;
        // There are 36 characters and four hyphens here too, but one hyphen is out of place, so
        // length and count are not enough to recognize a UUID.
        QTest::newRow("hyphen moved") << "0f8e2c1a3-b4d-4e5f-8a9b-0c1d2e3f4a5b" << Form::text;
        QTest::newRow("not a hex digit") << "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5g" << Form::text;
        QTest::newRow("ten letters") << "AbCdEfGhIj" << Form::shortText;
        // Fifteen characters is the longest short text; the row after this one, with sixteen,
        // falls back to the general form.
        QTest::newRow("fifteen characters") << "session-4999-39" << Form::shortText;
        QTest::newRow("sixteen characters") << "session-49999-39" << Form::text;
        // Eight characters would fit the short form, but one of them is not ASCII.
        QTest::newRow("not ASCII") << QStringLiteral("s\u00e9ance-1") << Form::text;
        // Control characters are ASCII as well and do not keep an id out of the short form.
        QTest::newRow("control character")
            << (QStringLiteral("a") + QChar(1) + QStringLiteral("b")) << Form::shortText;
        QTest::newRow("empty") << "" << Form::shortText;
    }

    void keepsEveryIdAsItsText()
    {
        QFETCH(QString, text);
        QFETCH(WorkSessionId::Form, form);
        const WorkSessionId id(text);
        QCOMPARE(id.form(), form);
        QCOMPARE(id.toString(), text);
        QCOMPARE(QString(id), text);
        QCOMPARE(id.toStdString(), text.toStdString());
        QCOMPARE(id.isEmpty(), text.isEmpty());
        QVERIFY(id == text);
        // One more character makes another id, so a comparison must not stop at the end of the
        // shorter text.
        QVERIFY(!(id == text + QLatin1Char('0')));

        const std::string utf8 = text.toStdString();
        const WorkSessionId read = WorkSessionId::fromUtf8(utf8);
        QVERIFY(read == id);
        // Ids that compare equal must hash equally for the same seed, whether they were made from
        // a QString or from UTF-8.
        QCOMPARE(qHash(read, 7), qHash(id, 7));

        // The keys are added in the order toJson writes them, because the two dumps are compared
        // as text below.
        Json json = Json::object();
        json["recordId"] = utf8;
        json["timeStarted"] = 1000;
        json["timeEnded"] = 61000;
        const WorkLogRecord session = WorkLogRecord::fromJson(json);
        QCOMPARE(session.toJson().dump(), json.dump());
    }

    void idsOfOtherTextsDiffer_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // Both spell the same UUID value, yet ids compare as texts and the case counts.
        QTest::newRow("UUID in two cases") << "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"
                                           << "0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B";
        QTest::newRow("UUID and braced UUID") << "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"
                                              << "{0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b}";
        QTest::newRow("two UUIDs") << "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"
                                   << "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5c";
        QTest::newRow("short texts") << "AbCdEfGhIj"
                                     << "AbCdEfGhIk";
        QTest::newRow("prefix") << "abc"
                                << "abcd";
        QTest::newRow("empty and short") << ""
                                         << "a";
    }

    void idsOfOtherTextsDiffer()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(!(WorkSessionId(a) == WorkSessionId(b)));
        // An id compared directly with a text has to agree with the comparison of two ids, in both
        // directions.
        QVERIFY(!(WorkSessionId(a) == b));
        QVERIFY(!(WorkSessionId(b) == a));
        WorkLogRecord first;
        first.recordId = a;
        // A copy that differs only in the id, so the inequality below can come from nothing else.
        WorkLogRecord second = first;
        second.recordId = b;
        QVERIFY(!(first == second));
    }

    void rejectsMalformedSessions_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no id") << R"({"timeStarted": 0})"
                               << "WorkLogRecord.recordId: is missing";
        // Null is refused for the id, with another message than a missing id, although null is
        // accepted for the times.
        QTest::newRow("null id") << R"({"recordId": null})"
                                 << "WorkLogRecord.recordId: expected a text, got null";
        QTest::newRow("numeric id") << R"({"recordId": 7})"
                                    << "expected a text, got 7";
        QTest::newRow("start as text")
            << R"({"recordId": "s", "timeStarted": "10:00"})"
            << R"(WorkLogRecord.timeStarted: expected a number or null, got "10:00")";
        // A boolean is not taken as 0 or 1.
        QTest::newRow("start as boolean") << R"({"recordId": "s", "timeStarted": false})"
                                          << "WorkLogRecord.timeStarted";
        // The value is a number and passes the type check; it is refused for the date it would
        // give.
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
        // If the record was read without a failure, the message is empty and contains none of the
        // expected texts, so the row fails.
        const QString message = recordFailureOf(json.toUtf8().constData());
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
        // One hour is also what a computes from its times, but a set duration and an absent one
        // are still different records.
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
        // The text form says activeDuration where the JSON key is activeDurationMs, and prints it
        // as hours, minutes and seconds with six decimals.
        QCOMPARE(session.toString(),
            QStringLiteral("WorkLogRecord(recordId: s1, timeStarted: 2024-03-01 10:00:00.000, "
                           "timeEnded: 2024-03-01 11:00:00.000, activeDuration: 0:45:00.000000)"));
    }
};

MOSALO_TEST(WorkLogRecordTest)
#include "work_log_record_test.moc"
