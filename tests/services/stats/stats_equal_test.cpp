#include "models/project.h"
#include "services/stats/stats_calculator.h"
#include "services/stats/stats_kits.h"
#include "services/stats/stats_recap.h"
#include "services/stats/stats_reference.h"
#include "support/test_registry.h"

#include <QTest>
#include <QTimeZone>

#include <random>

using namespace mosalo;
using namespace mosalo::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

constexpr int kKits = 5000;
constexpr int kSessions = 8;
constexpr int kFirstYear = 1998;
constexpr int kLastYear = 2027;

// The nth weekday `weekday` (1 Monday … 7 Sunday) of a month; a negative `nth` counts from the
// month's end.
QDate nthWeekday(int year, int month, int weekday, int nth)
{
    if (nth > 0) {
        const QDate first(year, month, 1);
        return first.addDays((weekday - first.dayOfWeek() + 7) % 7 + 7 * (nth - 1));
    }
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    return last.addDays(-((last.dayOfWeek() - weekday + 7) % 7) + 7 * (nth + 1));
}

// The days the clocks change in Europe, the United States and New Zealand.
QDate clockChangeDay(int year, int which)
{
    switch (which % 6) {
    case 0:
        return nthWeekday(year, 3, 7, -1);
    case 1:
        return nthWeekday(year, 10, 7, -1);
    case 2:
        return nthWeekday(year, 3, 7, 2);
    case 3:
        return nthWeekday(year, 11, 7, 1);
    case 4:
        return nthWeekday(year, 9, 7, -1);
    default:
        return nthWeekday(year, 4, 7, 1);
    }
}

qint64 localMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// Dates where a local rule can slip, besides ordinary days: month and year borders to the
// millisecond, the small hours of the days the clocks change, UTC midnights and dates kept
// with a fixed offset; held as the program holds them (local, from milliseconds as the
// database gives them, or UTC), and now and then invalid or missing.
class DateMaker {
public:
    explicit DateMaker(std::uint32_t seed)
        : random_(seed)
    {
    }

    int below(int bound) { return int(random_() % std::uint32_t(bound)); }

    qint64 instant()
    {
        const int year = kFirstYear + below(kLastYear - kFirstYear + 1);
        switch (below(6)) {
        case 0: {
            // A month border, to the millisecond on either side.
            static constexpr qint64 kNudges[] { -1, 0, 1, -1000, 999, -3'600'000 };
            return localMidnight(QDate(year, 1 + below(12), 1)) + kNudges[below(6)];
        }
        case 1:
            // The small hours of a day the clocks change, by quarter hours.
            return QDateTime(
                clockChangeDay(year, below(6)), QTime(0, 0).addSecs(900 * below(17)), Qt::LocalTime)
                .toMSecsSinceEpoch();
        case 2:
            // Midnight in UTC at the turn of a month, a day off in most zones.
            return QDateTime(QDate(year, 1 + below(12), 1), QTime(0, 0), Qt::UTC)
                       .toMSecsSinceEpoch()
                + (below(2) == 0 ? 0 : -1);
        default:
            return QDateTime(QDate(year, 1, 1).addDays(below(365)),
                QTime(0, 0).addSecs(below(86'400)),
                Qt::LocalTime)
                .toMSecsSinceEpoch();
        }
    }

    std::optional<QDateTime> date()
    {
        switch (below(12)) {
        case 0:
            return std::nullopt;
        case 1:
            return QDateTime();
        case 2:
            return QDateTime::fromMSecsSinceEpoch(instant(), Qt::UTC);
        case 3:
            return QDateTime::fromMSecsSinceEpoch(instant(), Qt::OffsetFromUTC, 19'800);
        case 4: {
            // Built from a local wall clock, as a date typed in an editor is.
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant(), Qt::LocalTime);
            return QDateTime(local.date(), local.time(), Qt::LocalTime);
        }
        case 5:
            // Typed on a day the clocks change: maybe in the hour skipped or the hour repeated.
            return QDateTime(
                clockChangeDay(kFirstYear + below(kLastYear - kFirstYear + 1), below(6)),
                QTime(0, 0).addSecs(900 * below(17)),
                Qt::LocalTime);
        default:
            return QDateTime::fromMSecsSinceEpoch(instant(), Qt::LocalTime);
        }
    }

    WorkLogRecord session(int index)
    {
        WorkLogRecord session;
        session.recordId = QStringLiteral("s%1").arg(index);
        const qint64 start = instant();
        const bool utc = below(2) == 0;
        static constexpr qint64 kLengths[] {
            12 * 3'600'000, 12 * 3'600'000 + 1, 0, -60'000, 13 * 3'600'000
        };
        const qint64 length = below(10) == 0 ? kLengths[below(5)] : 60'000LL * (10 + below(180));
        session.timeStarted = below(40) == 0 ? Instant() : Instant::fromMSecsSinceEpoch(start, utc);
        session.timeEnded = Instant::fromMSecsSinceEpoch(start + length, utc);
        if (below(3) == 0)
            session.activeDuration = milliseconds(length - 60'000 * below(5));
        return session;
    }

    Project kit(int index)
    {
        static const QList<ProjectStatusTypes> statuses { ProjectStatusTypes::wishList,
            ProjectStatusTypes::notReceived,
            ProjectStatusTypes::receivedNotStarted,
            ProjectStatusTypes::started,
            ProjectStatusTypes::onHold,
            ProjectStatusTypes::completedKept,
            ProjectStatusTypes::completedKept,
            ProjectStatusTypes::completedSold,
            ProjectStatusTypes::completedGifted,
            ProjectStatusTypes::abandoned };
        static const QStringList shops { QStringLiteral("Diamond Art Club"),
            QStringLiteral("DAC"),
            QStringLiteral(" diamond  art club "),
            QStringLiteral("Paint With Diamonds"),
            QStringLiteral("Amazon") };
        Project kit = kitWith(statuses.at(below(int(statuses.size()))));
        ProjectFields &fields = kit.edit();
        fields.documentID = QStringLiteral("kit-%1").arg(index);
        fields.isWishList = below(30) == 0;
        fields.drillType = below(3) == 0 ? DrillType::Round
                                         : (below(8) == 0 ? DrillType::Special : DrillType::Square);
        if (below(3) == 0)
            fields.dimensions = canvas(20 + below(60), 20 + below(80), SizeMeasureUnit::cm);
        else if (below(8) != 0)
            fields.numberOfDrills = 5000 + below(60'000);
        if (below(6) != 0)
            fields.cost = 10.0 + below(5000) / 100.0;
        if (below(4) == 0)
            fields.shippingCost = 4.5;
        if (below(7) == 0)
            fields.currency = QStringLiteral("EUR");
        if (below(3) == 0)
            fields.priceSold = 30.0 + below(100);
        fields.obtainedFrom = shops.at(below(int(shops.size())));
        fields.artistName = QStringLiteral("Artist %1").arg(below(12));
        if (below(2) == 0)
            fields.imageUrl = QStringLiteral("https://photos.example/%1.jpg").arg(index);
        fields.dateOrdered = date();
        fields.dateReceived = date();
        fields.dateStarted = date();
        fields.dateFinished = date();
        fields.dateAbandoned = date();
        for (int i = 0; i < kSessions; ++i)
            fields.workLogRecords.append(session(index * kSessions + i));
        return kit;
    }

private:
    std::mt19937 random_;
};

const QList<Project> &generatedCollection()
{
    static const QList<Project> kits = [] {
        DateMaker maker(20'261'210);
        QList<Project> made;
        made.reserve(kKits);
        for (int i = 0; i < kKits; ++i)
            made.append(maker.kit(i));
        return made;
    }();
    return kits;
}

// Where two snapshots differ, named part by part.
QStringList differences(const StatsSnapshot &today, const StatsSnapshot &former)
{
    QStringList parts;
    if (today.yearsWithData != former.yearsWithData)
        parts << QStringLiteral("years with data");
    if (today.firstKitYear != former.firstKitYear)
        parts << QStringLiteral("first kit year");
    if (!(today.overview == former.overview))
        parts << QStringLiteral("overview");
    if (!(today.stash == former.stash))
        parts << QStringLiteral("stash");
    if (!(today.money == former.money))
        parts << QStringLiteral("money");
    if (!(today.time == former.time))
        parts << QStringLiteral("time");
    if (!(today.collection == former.collection))
        parts << QStringLiteral("collection");
    if (!(today.hints == former.hints))
        parts << QStringLiteral("hints");
    return parts;
}

QList<Project> statsKits(const QList<Project> &kits)
{
    QList<Project> kept;
    std::copy_if(kits.begin(), kits.end(), std::back_inserter(kept), isStatsKit);
    return kept;
}

} // namespace

// The statistics of a large collection dated on every border a local rule can slip on, computed
// in one pass, against the former computation, in the zone the test runs in.
class StatsEqualTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void equalsTheFormerComputation_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<StatsPeriod>("period");
        const QDateTime december = localAt(2026, 12, 10, 20);
        const QDateTime newYear = QDateTime(QDate(2027, 1, 1), QTime(0, 30), Qt::LocalTime);
        // Just before the hour the clocks go back in Europe, and the last moment of March.
        const QDateTime autumn = QDateTime::fromMSecsSinceEpoch(
            localMidnight(QDate(2026, 10, 25)) + 150 * 60'000, Qt::LocalTime);
        const QDateTime endOfMarch
            = QDateTime::fromMSecsSinceEpoch(localMidnight(QDate(2026, 4, 1)) - 1, Qt::LocalTime);
        QTest::newRow("December, the year") << december << StatsPeriod(StatsYear { 2026 });
        QTest::newRow("December, all time") << december << StatsPeriod(StatsAllTime {});
        QTest::newRow("New Year's night, the new year")
            << newYear << StatsPeriod(StatsYear { 2027 });
        QTest::newRow("New Year's night, the year before")
            << newYear << StatsPeriod(StatsYear { 2026 });
        QTest::newRow("clocks going back, all time") << autumn << StatsPeriod(StatsAllTime {});
        QTest::newRow("end of March, the year") << endOfMarch << StatsPeriod(StatsYear { 2026 });
        QTest::newRow("a year before the plausible ones")
            << endOfMarch << StatsPeriod(StatsYear { 1998 });
    }
    void equalsTheFormerComputation()
    {
        QFETCH(QDateTime, now);
        QFETCH(StatsPeriod, period);
        const QList<Project> &kits = generatedCollection();
        const StatsSnapshot today = computeStats(kUsd, now, period, kits);
        const StatsSnapshot former = former::computeStats(kUsd, now, period, kits);
        const QStringList parts = differences(today, former);
        QVERIFY2(parts.isEmpty(), qPrintable(parts.join(QStringLiteral(", "))));
        // The collection is varied enough to reach every figure.
        QVERIFY(today.time.sessions > 0);
        QVERIFY(today.stash.oldestNotStarted);
        QVERIFY(today.time.pace);
        QVERIFY(!today.hints.longSessionKits.isEmpty());
    }

    void recapEqualsTheFormerComputation_data()
    {
        QTest::addColumn<int>("year");
        QTest::newRow("2026") << 2026;
        QTest::newRow("2000") << 2000;
        QTest::newRow("1998") << 1998;
    }
    void recapEqualsTheFormerComputation()
    {
        QFETCH(int, year);
        const QList<Project> &kits = generatedCollection();
        const QList<Project> kept = statsKits(kits);
        const StatsOverview overview = former::statsOverview(kept, StatsYear { year });
        QVERIFY(statsOverview(kept, StatsYear { year }) == overview);
        const StatsRecap recap = recapFor(kits, year);
        // With the collection's figures at hand the recap is the same.
        const StatsCollection collection
            = computeStats(kUsd, localAt(2026, 12, 10), StatsAllTime {}, kits).collection;
        QVERIFY(recapFor(kits, year, collection) == recap);
        QCOMPARE(recap.finished, overview.finished);
        QCOMPARE(recap.drills, overview.drills);
        QCOMPARE(recap.hours, overview.hours);
        QStringList covers;
        for (const Project &kit : former::recapFinished(kits, year)) {
            if (covers.size() < kRecapMaxCovers && kit->imageUrl && !kit->imageUrl->isEmpty())
                covers << *kit->documentID;
        }
        QStringList made;
        for (const Project &kit : recap.covers)
            made << *kit->documentID;
        QCOMPARE(made, covers);
        QVERIFY(!covers.isEmpty());
    }
};

MOSALO_TEST(StatsEqualTest)
#include "stats_equal_test.moc"
