/*
 * Checks that Instant can stand in for QDateTime. Each test feeds the same input to both and
 * compares validity, milliseconds, time spec, ordering, text or hash as far as they apply. What an
 * Instant keeps is the millisecond count, whether it is UTC, and whether it is valid; a date-time
 * with another offset or zone comes back in local form. Results for QDateTime are mostly computed
 * during the test, so Instant is held to what Qt itself does.
 */
#include "models/instant.h"

#include "models/date_converters.h"
#include "support/test_registry.h"

#include <QTest>
#include <QTimeZone>

#include <stdexcept>

using namespace mosalo;

namespace {

// 2024-03-01 09:30:00 UTC.
constexpr qint64 kMarchFirstInstant = 1'709'285'400'000;
// 2024-03-31 01:30:00 UTC: 03:30 in Berlin, half an hour after the clocks jumped forward.
constexpr qint64 kAfterSpringJump = 1'711'848'600'000;

QDateTime localInstant(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}
QDateTime utcInstant(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Takes a callable so that the readers, whose return types differ, can be probed alike. Its result
// is thrown away, and an exception of another type is not caught.
bool throwsInvalidArgument(const auto &read)
{
    try {
        (void)read();
    } catch (const std::invalid_argument &) {
        return true;
    }
    return false;
}

} // namespace

class InstantTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsTheDateTimeItWasBuiltFrom_data()
    {
        QTest::addColumn<QDateTime>("given");
        // What the instant must give back: the same date-time, or its local form for a date-time
        // with an offset or zone of its own.
        QTest::addColumn<QDateTime>("expected");

        QTest::newRow("local") << localInstant(kMarchFirstInstant)
                               << localInstant(kMarchFirstInstant);
        QTest::newRow("utc") << utcInstant(kMarchFirstInstant) << utcInstant(kMarchFirstInstant);
        QTest::newRow("local before 1970 with milliseconds")
            << localInstant(-1'234'567) << localInstant(-1'234'567);
        QTest::newRow("utc before 1970") << utcInstant(-1) << utcInstant(-1);
        QTest::newRow("local after a daylight-saving jump")
            << localInstant(kAfterSpringJump) << localInstant(kAfterSpringJump);
        // Both ends of the range have to survive unchanged, one as local time and one as UTC.
        QTest::newRow("local at the end of the range")
            << localInstant(kMaxMillisecondsSinceEpoch) << localInstant(kMaxMillisecondsSinceEpoch);
        QTest::newRow("utc at the start of the range")
            << utcInstant(-kMaxMillisecondsSinceEpoch) << utcInstant(-kMaxMillisecondsSinceEpoch);
        // The five-hour offset is dropped but the instant stays: 14:30 at +05:00 is still 09:30
        // UTC, shown in the machine's zone.
        QTest::newRow("offset from utc becomes local")
            << QDateTime::fromMSecsSinceEpoch(kMarchFirstInstant, Qt::OffsetFromUTC, 5 * 3600)
            << localInstant(kMarchFirstInstant);
        QTest::newRow("zone becomes local") << QDateTime::fromMSecsSinceEpoch(kMarchFirstInstant,
            QTimeZone("America/New_York")) << localInstant(kMarchFirstInstant);
        QTest::newRow("invalid") << QDateTime() << QDateTime();
        // An invalid date-time loses its UTC spec, so it comes back equal to a default-built one.
        QTest::newRow("invalid in utc") << QDateTime(QDate(), QTime(), Qt::UTC) << QDateTime();
    }
    void keepsTheDateTimeItWasBuiltFrom()
    {
        QFETCH(QDateTime, given);
        QFETCH(QDateTime, expected);

        const Instant instant = given;
        QCOMPARE(instant.isValid(), given.isValid());
        // The flag is expected only for a valid UTC value, which keeps the "invalid in utc" row
        // false.
        QCOMPARE(instant.isUtc(), expected.isValid() && expected.timeSpec() == Qt::UTC);
        QCOMPARE(instant.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());

        const QDateTime back = instant;
        QCOMPARE(back.isValid(), expected.isValid());
        // Checked separately because QDateTime's == looks at the instant alone and would let a UTC
        // value pass for a local one.
        QCOMPARE(back.timeSpec(), expected.timeSpec());
        QCOMPARE(back, expected);
        QVERIFY(sameDateTime(back, expected));
        // A second trip through Instant must change nothing more, also for rows whose offset or
        // zone was dropped on the first.
        QVERIFY(sameDateTime(Instant(back), instant));
        QCOMPARE(dateTimeTextForm(instant), dateTimeTextForm(expected));

        // An invalid value has no millisecond count to rebuild from, so the factory is tried with
        // valid ones only.
        if (expected.isValid()) {
            const Instant built = Instant::fromMSecsSinceEpoch(
                expected.toMSecsSinceEpoch(), expected.timeSpec() == Qt::UTC);
            QVERIFY(sameDateTime(built, instant));
            QCOMPARE(built.toDateTime().timeSpec(), expected.timeSpec());
        }
    }

    void comparesInstantsAsQDateTimeDoesAndRecordsAsSameDateTime_data()
    {
        QTest::addColumn<QDateTime>("a");
        QTest::addColumn<QDateTime>("b");
        // This needs its own column because it can disagree with ==: local and UTC forms of one
        // instant are equal to QDateTime but not the same here.
        QTest::addColumn<bool>("same"); // by the records' rule: instant and UTC-ness

        QTest::newRow("local and local")
            << localInstant(kMarchFirstInstant) << localInstant(kMarchFirstInstant) << true;
        QTest::newRow("utc and utc")
            << utcInstant(kMarchFirstInstant) << utcInstant(kMarchFirstInstant) << true;
        QTest::newRow("local and utc of one instant")
            << localInstant(kMarchFirstInstant) << utcInstant(kMarchFirstInstant) << false;
        QTest::newRow("utc and local of one instant")
            << utcInstant(kMarchFirstInstant) << localInstant(kMarchFirstInstant) << false;
        QTest::newRow("a millisecond earlier")
            << localInstant(kMarchFirstInstant - 1) << localInstant(kMarchFirstInstant) << false;
        QTest::newRow("later in utc than in local")
            << utcInstant(kMarchFirstInstant + 1) << localInstant(kMarchFirstInstant) << false;
        // An offset that is not UTC counts as local, for the Instants and for sameDateTime on the
        // bare QDateTimes alike.
        QTest::newRow("offset and local of one instant")
            << QDateTime::fromMSecsSinceEpoch(kMarchFirstInstant, Qt::OffsetFromUTC, -3600)
            << localInstant(kMarchFirstInstant) << true;
        // Validity is decided before UTC-ness, so the spec of an invalid value makes no
        // difference.
        QTest::newRow("two invalid") << QDateTime() << QDateTime(QDate(), QTime(), Qt::UTC) << true;
        QTest::newRow("invalid and the epoch") << QDateTime() << localInstant(0) << false;
        QTest::newRow("the epoch and invalid") << utcInstant(0) << QDateTime() << false;
    }
    void comparesInstantsAsQDateTimeDoesAndRecordsAsSameDateTime()
    {
        QFETCH(QDateTime, a);
        QFETCH(QDateTime, b);
        QFETCH(bool, same);
        const Instant instantA = a;
        const Instant instantB = b;

        // Instants alone, and an instant beside a QDateTime on either side.
        QCOMPARE(instantA == instantB, a == b);
        // The mixed comparisons are checked on either side because an Instant converts implicitly
        // to and from QDateTime, and the choice of operator must not alter the answer.
        QCOMPARE(instantA == b, a == b);
        QCOMPARE(a == instantB, a == b);
        QCOMPARE(instantA != b, a != b);
        QCOMPARE(instantA < instantB, a < b);
        QCOMPARE(instantA < b, a < b);
        QCOMPARE(a < instantB, a < b);
        QCOMPARE(instantA >= instantB, a >= b);
        QCOMPARE(instantA.msecsTo(instantB), a.msecsTo(b));

        QCOMPARE(sameDateTime(instantA, instantB), same);
        QCOMPARE(sameDateTime(a, b), same);
        // An optional Instant beside an optional QDateTime has to follow the same rule as the bare
        // values.
        QCOMPARE(sameDateTime(std::optional(instantA), std::optional(b)), same);
        // Sameness demands equal hashes under one seed, but different values may collide, so
        // nothing is checked for them.
        if (same)
            QCOMPARE(dateTimeHash(instantA, 7), dateTimeHash(instantB, 7));
    }

    void readsMillisecondsAsTheLocalDateTimeReaderDoes_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::newRow("epoch") << qint64(0);
        QTest::newRow("march") << kMarchFirstInstant;
        QTest::newRow("after a daylight-saving jump") << kAfterSpringJump;
        QTest::newRow("a millisecond before 1970") << qint64(-1);
        QTest::newRow("end of the range") << kMaxMillisecondsSinceEpoch;
        QTest::newRow("start of the range") << -kMaxMillisecondsSinceEpoch;
        // One millisecond outside either end is enough to be refused; the two rows before it are
        // the last values accepted.
        QTest::newRow("past the end") << kMaxMillisecondsSinceEpoch + 1;
        QTest::newRow("before the start") << -kMaxMillisecondsSinceEpoch - 1;
    }
    void readsMillisecondsAsTheLocalDateTimeReaderDoes()
    {
        QFETCH(qint64, milliseconds);
        // The QDateTime reader decides whether a row is out of range, and the two Instant readers
        // must then throw for the same rows.
        const bool outOfRange
            = throwsInvalidArgument([&] { return localDateTimeFromMilliseconds(milliseconds); });
        QCOMPARE(throwsInvalidArgument([&] { return instantFromMilliseconds(milliseconds); }),
            outOfRange);
        QCOMPARE(throwsInvalidArgument(
                     [&] { return DateTimeConverterIntWithDefault::fromJson(milliseconds); }),
            outOfRange);
        // The calls below would throw for a refused value, so such a row ends here.
        if (outOfRange)
            return;

        const QDateTime today = localDateTimeFromMilliseconds(milliseconds);
        const Instant instant = instantFromMilliseconds(milliseconds);
        // A bare number carries no zone, so it is read as local; from here on both readers must
        // agree on instant, spec and text.
        QVERIFY(!instant.isUtc());
        QVERIFY(sameDateTime(instant, today));
        QCOMPARE(instant.toDateTime().timeSpec(), Qt::LocalTime);
        QCOMPARE(dateTimeTextForm(instant), dateTimeTextForm(today));
        // Writing the Instant returns the exact number read, at both ends of the range too.
        QCOMPARE(DateTimeConverterIntWithDefault::toJson(instant), milliseconds);
        QVERIFY(sameDateTime(DateTimeConverterInt::fromJson(milliseconds), std::optional(today)));
    }
};

MOSALO_TEST(InstantTest)

#include "instant_test.moc"
