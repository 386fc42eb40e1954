/*
 * Checks how dates and durations pass between Qt or chrono values and JSON: maps of seconds and
 * nanoseconds, ISO text, plain milliseconds and readable text. Values built around a few fixed
 * instants go through a converter and are compared by milliseconds and often by time spec too,
 * since one instant in UTC and in local time counts as two different values here. Expected local
 * values are built through Qt in the machine's own zone instead of being written out for a fixed
 * one. The tests share constants and helpers but no mutable state. Qt Test calls a slot ending in
 * _data first, then runs its namesake once per row.
 */
#include "models/date_converters.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// 2024-03-01 09:30:00 UTC.
constexpr qint64 kMarchFirst = 1'709'285'400'000;

// Starting from milliseconds keeps the value unambiguous, whereas a wall-clock time can occur
// twice or not at all when the clocks change.
QDateTime local(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}
QDateTime utc(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Gives the message of the std::invalid_argument that the conversion throws, or a null string if
// it succeeds, so a contains() check on the result also fails when nothing was thrown. Other
// exception types pass through to the test.
QString conversionFailureOf(const Json &value)
{
    try {
        (void)DateTimeConverterTimestamp::fromJson(value);
    } catch (const std::invalid_argument &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// The seconds of 00:00 UTC on 1 January of an astronomical year, counted by hand for the years
// the ISO tests need.
qint64 secondsOfNewYear(qint64 year)
{
    // 719528 days from 0000-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
    qint64 days = -719528;
    // Adds the length of each year before the wanted one. Year 0 counts as a leap year (0 % 400 ==
    // 0), so year 1 begins 366 days after year 0.
    for (qint64 y = 0; y < year; ++y)
        days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    // Walks backwards, where the year to take off is the one before y: for -1 that is year -1
    // itself, 365 days, giving -719893. The leap test holds below zero because the C++ remainder
    // of a negative multiple is still 0.
    for (qint64 y = 0; y > year; --y)
        days -= ((y - 1) % 4 == 0 && ((y - 1) % 100 != 0 || (y - 1) % 400 == 0)) ? 366 : 365;
    return days * 86400;
}

} // namespace

// Q_OBJECT in a .cpp file needs the generated .moc included after the class, as the last line
// does.
class DateConvertersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void equalityTellsUtcFromLocalAtTheSameInstant()
    {
        const QDateTime inLocalTime = local(kMarchFirst);
        const QDateTime inUtc = utc(kMarchFirst);
        // QDateTime itself only compares instants, in any zone, UTC included.
        QVERIFY(inLocalTime == inUtc);
        QCOMPARE(inLocalTime.timeSpec(), Qt::LocalTime);
        // The stricter rule: the instant and the UTC-ness must both match, also when the values
        // are wrapped in optionals.
        QVERIFY(!sameDateTime(inLocalTime, inUtc));
        QVERIFY(!sameDateTime(std::optional(inLocalTime), std::optional(inUtc)));
        QVERIFY(sameDateTime(inLocalTime, local(kMarchFirst)));
        QVERIFY(sameDateTime(inUtc, utc(kMarchFirst)));
        QVERIFY(!sameDateTime(local(kMarchFirst), local(kMarchFirst + 1)));
        // Two invalid date-times are equal, but an invalid one must not be mistaken for the epoch,
        // nor an empty optional for one that holds the epoch.
        QVERIFY(sameDateTime(QDateTime(), QDateTime()));
        QVERIFY(!sameDateTime(QDateTime(), local(0)));
        QVERIFY(sameDateTime(std::optional<QDateTime>(), std::optional<QDateTime>()));
        QVERIFY(!sameDateTime(std::optional<QDateTime>(), std::optional(local(0))));
        // The hash has to follow sameDateTime: equal values hash alike, and the UTC flag takes
        // part, so the two forms of this instant hash differently.
        QCOMPARE(dateTimeHash(local(kMarchFirst)), dateTimeHash(local(kMarchFirst)));
        QVERIFY(dateTimeHash(local(kMarchFirst)) != dateTimeHash(utc(kMarchFirst)));
    }

    void epochIsHeldAsLocalTime()
    {
        QCOMPARE(epochDateTime().toMSecsSinceEpoch(), 0);
        QCOMPARE(epochDateTime().toDateTime().timeSpec(), Qt::LocalTime);
    }

    void writesDocumentTimestampsFromTheMilliseconds()
    {
        // The comparison is on the dumped text, so key order matters too: _seconds comes before
        // _nanoseconds.
        const Json written = DateTimeConverterTimestamp::toJson(local(kMarchFirst + 123));
        QCOMPARE(QString::fromStdString(written.dump()),
            QStringLiteral(R"({"_seconds":1709285400,"_nanoseconds":123000000})"));
        // Before the epoch the seconds round down and the nanoseconds stay positive.
        QCOMPARE(
            DocumentTimestamp::fromDateTime(local(-1)), (DocumentTimestamp { -1, 999'000'000 }));
        // One microsecond before the epoch is second -1 plus 999,999 microseconds, hence
        // 999,999,000 nanoseconds.
        QCOMPARE(DocumentTimestamp::fromMicrosecondsSinceEpoch(-1),
            (DocumentTimestamp { -1, 999'999'000 }));
        // Joining the parts undoes the rounding down: -1 * 1,000,000 + 999,000 = -1000
        // microseconds, which is the original -1 ms.
        QCOMPARE(DocumentTimestamp::fromDateTime(local(-1)).microsecondsSinceEpoch(), -1000);
        QVERIFY(DateTimeConverterTimestamp::toJson(std::nullopt).is_null());
    }

    void readsDocumentTimestampsAsLocalTime()
    {
        const auto read = DateTimeConverterTimestamp::fromJson(
            Json { { "_seconds", 1'709'285'400 }, { "_nanoseconds", 123'999'999 } });
        QVERIFY(read);
        QCOMPARE(read->timeSpec(), Qt::LocalTime);
        QCOMPARE(read->toMSecsSinceEpoch(), kMarchFirst + 123); // finer digits are cut
        // The reverse of the rounding when writing: -1000 ms + 999 ms = -1 ms.
        const auto beforeEpoch = DateTimeConverterTimestamp::fromJson(
            Json { { "_seconds", -1 }, { "_nanoseconds", 999'000'000 } });
        QCOMPARE(beforeEpoch->toMSecsSinceEpoch(), -1);
    }

    void documentTimestampRoundTripKeepsALocalDateTime()
    {
        // A date before 1970 with a millisecond part sends the round trip through negative seconds
        // and positive nanoseconds.
        const QDateTime original(QDate(1965, 7, 14), QTime(18, 5, 9, 876), Qt::LocalTime);
        const auto back
            = DateTimeConverterTimestamp::fromJson(DateTimeConverterTimestamp::toJson(original));
        QVERIFY(sameDateTime(back, std::optional(original)));
    }

    void rejectsMalformedDocumentTimestamps_data()
    {
        QTest::addColumn<QString>("json");
        // The nanoseconds must stay below one full second; this is the first value past the end,
        // and it is refused, not carried into the seconds.
        QTest::newRow("nanoseconds too large") << R"({"_seconds":1,"_nanoseconds":1000000000})";
        QTest::newRow("negative nanoseconds") << R"({"_seconds":1,"_nanoseconds":-1})";
        QTest::newRow("seconds as text") << R"({"_seconds":"1","_nanoseconds":0})";
        QTest::newRow("real seconds") << R"({"_seconds":1.5,"_nanoseconds":0})";
        QTest::newRow("no nanoseconds") << R"({"_seconds":1})";
        QTest::newRow("empty map") << R"({})";
        // The seconds fit in 64 bits, but as milliseconds they are 9,000,000,000,000,000, beyond
        // the range of dates the converters accept.
        QTest::newRow("far future") << R"({"_seconds":9000000000000,"_nanoseconds":0})";
        // This is 2^64 - 1. Squeezed into a signed 64-bit integer it would wrap to -1 and pass for
        // a valid second, so the reader has to notice the unsigned value.
        QTest::newRow("beyond 64 bits") << R"({"_seconds":18446744073709551615,"_nanoseconds":0})";
    }
    void rejectsMalformedDocumentTimestamps()
    {
        QFETCH(QString, json);
        const Json value = Json::parse(json.toStdString());
        // The same bad map is reported in two ways: DocumentTimestamp::fromJson returns an empty
        // result, while the converter throws.
        QVERIFY(!DocumentTimestamp::fromJson(value));
        QVERIFY(conversionFailureOf(value).contains("Unsupported date representation"));
    }

    void readsIsoTextAsLocalTime_data()
    {
        QTest::addColumn<QString>("text");
        // Row values must have exactly the column's type, which is why a plain literal further
        // down is wrapped as qint64(-1).
        QTest::addColumn<qint64>("expected");
        QTest::newRow("UTC with milliseconds") << "2024-03-01T09:30:00.000Z" << kMarchFirst;
        QTest::newRow("UTC without fraction") << "2024-03-01T09:30:00Z" << kMarchFirst;
        QTest::newRow("lower-case z") << "2024-03-01T09:30:00z" << kMarchFirst;
        // 123.999 ms becomes 123, not 124: digits beyond the millisecond are dropped without
        // rounding.
        QTest::newRow("microseconds are cut") << "2024-03-01T09:30:00.123999Z" << kMarchFirst + 123;
        QTest::newRow("one fraction digit") << "2024-03-01T09:30:00.5Z" << kMarchFirst + 500;
        QTest::newRow("comma fraction") << "2024-03-01T09:30:00,25Z" << kMarchFirst + 250;
        // The offset is subtracted to reach UTC: 10:30 - 1:00 = 09:30. In the next row 04:00 +
        // 5:30 gives 09:30 as well.
        QTest::newRow("offset with colon") << "2024-03-01T10:30:00+01:00" << kMarchFirst;
        QTest::newRow("offset without colon") << "2024-03-01T04:00:00-0530" << kMarchFirst;
        QTest::newRow("offset hours only") << "2024-03-01T11:30+02" << kMarchFirst;
        QTest::newRow("space and basic form") << "20240301 093000Z" << kMarchFirst;
        // 24:00 on 29 February is 00:00 on 1 March, which lies 9 h 30 min, or 34,200,000 ms,
        // before the reference instant.
        QTest::newRow("hour 24 is the next day")
            << "2024-02-29T24:00:00Z" << kMarchFirst - (9 * 60 + 30) * 60'000;
        // February 2024 has 29 days, so day 30 rolls over to 1 March instead of being refused.
        QTest::newRow("day 30 of February counts on") << "2024-02-30T09:30:00Z" << kMarchFirst;
        // Month 13 of 2023 is January 2024, and 1 January lies 31 + 29 = 60 days before 1 March.
        // The LL is needed because 60 * 86,400,000 does not fit in a 32-bit int.
        QTest::newRow("month 13 is January")
            << "2023-13-01T09:30:00Z" << kMarchFirst - 60LL * 86'400'000;
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999Z" << qint64(-1);
    }
    void readsIsoTextAsLocalTime()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        const auto read = DateTimeConverterTimestamp::fromJson(Json(text.toStdString()));
        QVERIFY(read);
        // Even text with a Z or an offset comes back as local time; the zone in the text only
        // fixes the instant.
        QCOMPARE(read->timeSpec(), Qt::LocalTime);
        QCOMPARE(read->toMSecsSinceEpoch(), expected);
    }

    void readsIsoTextWithoutZoneAsLocalTime()
    {
        // Without a zone the wall-clock fields are kept and the instant depends on the machine, so
        // the expected value is built from fields and not from milliseconds.
        const auto read = DateTimeConverterTimestamp::fromJson(Json("2024-03-01T09:30:00.250"));
        QVERIFY(sameDateTime(read,
            std::optional(QDateTime(QDate(2024, 3, 1), QTime(9, 30, 0, 250), Qt::LocalTime))));
        const auto dateOnly = DateTimeConverterTimestamp::fromJson(Json("2024-03-01"));
        QVERIFY(sameDateTime(
            dateOnly, std::optional(QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime))));
    }

    void readsALocalTimeSkippedByDaylightSavingAfterTheJump()
    {
        const auto read = DateTimeConverterTimestamp::fromJson(Json("2024-03-31T02:30:00"));
        QVERIFY(read && read->isValid());
        // Noon UTC on the days either side of 31 March shows the offset before and after a change
        // that night. In Berlin these are 3600 and 7200 seconds.
        const int before
            = local(QDateTime(QDate(2024, 3, 30), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch())
                  .offsetFromUtc();
        const int after
            = local(QDateTime(QDate(2024, 4, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch())
                  .offsetFromUtc();
        if (after - before == 3600) // the zone jumps an hour that night (Central Europe)
            QCOMPARE(read->time(), QTime(3, 30));
        else
            QCOMPARE(read->time(), QTime(2, 30));
    }

    void readsIntegersAsMillisecondsInLocalTime()
    {
        const auto read = DateTimeConverterTimestamp::fromJson(Json(kMarchFirst));
        QCOMPARE(read->toMSecsSinceEpoch(), kMarchFirst);
        QCOMPARE(read->timeSpec(), Qt::LocalTime);
        // A JSON null is no error: it reads as an empty optional.
        QVERIFY(!DateTimeConverterTimestamp::fromJson(Json(nullptr)));
    }

    void rejectsOtherDateValues_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // This row pins the message from its prefix to the offending value; the other rows check a
        // fragment, as the test uses contains().
        QTest::newRow("boolean")
            << "true"
            << "Invalid argument (json): Unsupported date representation: true";
        QTest::newRow("real") << "1.5"
                              << "Unsupported date representation: 1.5";
        QTest::newRow("list") << "[1]"
                              << "Unsupported date representation: [1]";
        QTest::newRow("text that is no date") << R"("yesterday")"
                                              << "Invalid date format: yesterday";
        QTest::newRow("month out of pattern") << R"("2024-3-01")"
                                              << "Invalid date format";
        QTest::newRow("trailing text") << R"("2024-03-01T09:30:00Zulu")"
                                       << "Invalid date format";
        // The text fits the ISO pattern, so it gets past parsing and fails on the range instead,
        // with a different message from malformed text.
        QTest::newRow("far past as text") << R"("-300000-01-01T00:00:00Z")"
                                          << "outside the supported range";
        QTest::newRow("far future integer") << "8640000000000001"
                                            << "outside the supported range";
        // As a bare integer this number gets the range message, whereas inside _seconds it makes
        // the whole map an unsupported representation.
        QTest::newRow("huge unsigned") << "18446744073709551615"
                                       << "outside the supported range";
    }
    void rejectsOtherDateValues()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const QString message = conversionFailureOf(Json::parse(json.toStdString()));
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void convertsNestedDatesToMilliseconds()
    {
        QCOMPARE(
            DateTimeConverterInt::toJson(local(kMarchFirst)), std::optional<qint64>(kMarchFirst));
        // Absence passes through in both directions; no default value is put in its place.
        QCOMPARE(DateTimeConverterInt::toJson(std::nullopt), std::optional<qint64>());
        QCOMPARE(DateTimeConverterInt::toJson(local(-1)), std::optional<qint64>(-1));
        QVERIFY(!DateTimeConverterInt::fromJson(std::nullopt));
        QVERIFY(sameDateTime(
            DateTimeConverterInt::fromJson(kMarchFirst), std::optional(local(kMarchFirst))));
        // The limit itself is still accepted, as the negative end shows below; one millisecond
        // more throws.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            (void)DateTimeConverterInt::fromJson(kMaxMillisecondsSinceEpoch + 1));
        QVERIFY(DateTimeConverterInt::fromJson(-kMaxMillisecondsSinceEpoch)->isValid());

        // Only the milliseconds are written, so the UTC flag is lost here, and reading such a
        // number gives local time.
        QCOMPARE(DateTimeConverterIntWithDefault::toJson(utc(kMarchFirst)), kMarchFirst);
        // Unlike DateTimeConverterInt, this converter turns a missing value into the epoch.
        QVERIFY(
            sameDateTime(DateTimeConverterIntWithDefault::fromJson(std::nullopt), epochDateTime()));
        QVERIFY(sameDateTime(DateTimeConverterIntWithDefault::fromJson(5), local(5)));
    }

    void convertsDurationsToWholeMilliseconds_data()
    {
        QTest::addColumn<double>("milliseconds");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("a half rounds up") << 1500.5 << qint64(1501);
        QTest::newRow("below a half rounds down") << 1500.4 << qint64(1500);
        // Halves move away from zero on both sides, so -1500.5 becomes -1501; rounding halves
        // upwards would give -1500.
        QTest::newRow("negative half away from zero") << -1500.5 << qint64(-1501);
        QTest::newRow("whole") << 2000.0 << qint64(2000);
    }
    void convertsDurationsToWholeMilliseconds()
    {
        QFETCH(double, milliseconds);
        QFETCH(qint64, expected);
        QCOMPARE(DurationConverterMillis::fromJson(milliseconds).count(), expected);
    }

    void writesDurationsAsMilliseconds()
    {
        QCOMPARE(DurationConverterMillis::toJson(45min), 2'700'000);
        // NaN and 1e300 have no 64-bit integer value, and casting them in C++ is undefined, so
        // they must be refused before the conversion.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, (void)DurationConverterMillis::fromJson(std::nan("")));
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, (void)DurationConverterMillis::fromJson(1e300));
    }

    void writesIsoTextOfTheUtcTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("nanoseconds");
        QTest::addColumn<QString>("expected");
        // Three fraction digits are written even when the fraction is zero.
        QTest::newRow("milliseconds always")
            << qint64(1'709'285'400) << 0 << "2024-03-01T09:30:00.000Z";
        QTest::newRow("milliseconds")
            << qint64(1'709'285'400) << 123'000'000 << "2024-03-01T09:30:00.123Z";
        // Six digits appear once the part below the millisecond is not zero: here 456 microseconds
        // follow the 123 ms.
        QTest::newRow("microseconds when not zero")
            << qint64(1'709'285'400) << 123'456'000 << "2024-03-01T09:30:00.123456Z";
        QTest::newRow("nanoseconds are cut")
            << qint64(1'709'285'400) << 123'456'789 << "2024-03-01T09:30:00.123456Z";
        // The fraction counts forward from second -1, which is 23:59:59, so the text ends in
        // .999999.
        QTest::newRow("before the epoch")
            << qint64(-1) << 999'999'000 << "1969-12-31T23:59:59.999999Z";
        QTest::newRow("year 0") << secondsOfNewYear(0) << 0 << "0000-01-01T00:00:00.000Z";
        QTest::newRow("year -1") << secondsOfNewYear(-1) << 0 << "-0001-01-01T00:00:00.000Z";
        QTest::newRow("year 9999") << secondsOfNewYear(9999) << 0 << "9999-01-01T00:00:00.000Z";
        // Years past four digits take a sign and six digits; up to 9999 there is no plus sign.
        QTest::newRow("year 10000")
            << secondsOfNewYear(10000) << 0 << "+010000-01-01T00:00:00.000Z";
        QTest::newRow("year -10000")
            << secondsOfNewYear(-10000) << 0 << "-010000-01-01T00:00:00.000Z";
    }
    void writesIsoTextOfTheUtcTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(int, nanoseconds);
        QFETCH(QString, expected);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((DocumentTimestamp { seconds, nanoseconds }.toIsoUtcText()), expected);
    }

    void isoTextOfALocalDateTimeReadsBackAsTheSameLocalDateTime()
    {
        const QDateTime original(QDate(2023, 11, 5), QTime(23, 45, 1, 7), Qt::LocalTime);
        const QString text = DocumentTimestamp::fromDateTime(original).toIsoUtcText();
        // The hour and even the date in the text depend on the machine's zone, so only the
        // millisecond tail can be checked.
        QVERIFY(text.endsWith(".007Z"));
        QVERIFY(sameDateTime(DateTimeConverterTimestamp::fromJson(Json(text.toStdString())),
            std::optional(original)));
    }

    void writesReadableDateTimesAndDurations()
    {
        // A trailing Z marks UTC; the local form below has none, so the two kinds can be told
        // apart in print.
        QCOMPARE(dateTimeTextForm(utc(kMarchFirst)), QStringLiteral("2024-03-01 09:30:00.000Z"));
        QCOMPARE(dateTimeTextForm(QDateTime(QDate(2024, 3, 1), QTime(9, 30, 0, 5), Qt::LocalTime)),
            QStringLiteral("2024-03-01 09:30:00.005"));
        QCOMPARE(durationTextForm(45min), QStringLiteral("0:45:00.000000"));
        // One sign stands in front of the whole text, and the fields show the absolute value: 1500
        // ms is 1 s and 500,000 microseconds.
        QCOMPARE(durationTextForm(-1500ms), QStringLiteral("-0:00:01.500000"));
        // Hours are not carried into days.
        QCOMPARE(durationTextForm(26h + 3s), QStringLiteral("26:00:03.000000"));
    }
};

MOSALO_TEST(DateConvertersTest)
#include "date_converters_test.moc"
