/*
 * Feeds hand-built kits to computeStats at the fixed moment kNow and checks the resulting
 * snapshot: overview, time, stash, years with data and hints. Nearly all of it goes through
 * statsOf, which also compares each snapshot with former::computeStats on the same input, so a
 * changed figure fails even where a test does not look at it. The helpers give kits ids, and idOf
 * and idsOf turn results back into those ids for comparison. Tests with a _data function run once
 * for each row, mostly to repeat the same kits under different periods.
 */
#include "services/stats/stats_calculator.h"

#include "models/project.h"
#include "services/stats/stats_kits.h"
#include "services/stats/stats_reference.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace mosalo;
using namespace mosalo::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Mid-March: the current year has three months so far.
const QDateTime kNow = localAt(2026, 3, 15, 12);

// Changes and returns its own copy, so a kit passed in can serve again as the template for another
// id.
Project named(Project kit, const QString &id)
{
    kit.edit().documentID = id;
    return kit;
}

Project kitOf(ProjectStatusTypes status, const QString &id)
{
    return named(kitWith(status), id);
}

// The figures at kNow, which must equal those of the former computation.
StatsSnapshot statsOf(const QList<Project> &kits, const StatsPeriod &period = StatsAllTime {})
{
    StatsSnapshot snapshot = computeStats(kUsd, kNow, period, kits);
    // QVERIFY cannot be used here, as it leaves the function with a plain return and this one must
    // return a snapshot. qVerify records the failure and the caller goes on with the snapshot.
    QTest::qVerify(snapshot == former::computeStats(kUsd, kNow, period, kits),
        "snapshot == former::computeStats(kUsd, kNow, period, kits)",
        "the figures differ from the former computation",
        __FILE__,
        __LINE__);
    return snapshot;
}

// No entry and a kit without an id both give an empty string, so the test kits need ids for the
// result to mean anything.
QString idOf(const std::optional<StatsKitTime> &entry)
{
    return entry ? entry->kit->documentID.value_or(QString()) : QString();
}

QStringList idsOf(const QList<Project> &kits)
{
    QStringList ids;
    for (const Project &kit : kits)
        ids << kit->documentID.value_or(QString());
    return ids;
}

// Three kits that give a pace of 5,000 drills an hour, finished and worked on more than twelve
// months before kNow, so that they add nothing to the recent hours.
QList<Project> paceSamples()
{
    QList<Project> kits;
    for (int i = 0; i < 3; ++i)
        kits.append(
            named(finishedKit(localAt(2025, 1, 10), 10'000, 2h), QStringLiteral("p%1").arg(i)));
    return kits;
}

// The collection of the overview table.
QList<Project> overviewKits()
{
    // Each kit covers one way of being dated: ordered in one year and finished in the next,
    // received only, or without dates at all. Undated kits can count in all time but in no single
    // year.
    Project kept = kitOf(ProjectStatusTypes::completedKept, "kept");
    kept.edit().dateFinished = localAt(2026, 2, 1);
    kept.edit().dateOrdered = localAt(2025, 11, 1);
    // Finished late on New Year's Eve: already 2026 in UTC, but 2025 here.
    Project sold = kitOf(ProjectStatusTypes::completedSold, "sold");
    sold.edit().dateFinished = localAt(2025, 12, 31, 23, 30);
    sold.edit().dateOrdered = localAt(2025, 1, 1);
    Project gifted = kitOf(ProjectStatusTypes::completedGifted, "gifted");
    Project dropped = kitOf(ProjectStatusTypes::abandoned, "dropped");
    dropped.edit().dateAbandoned = localAt(2026, 1, 5);
    dropped.edit().dateOrdered = localAt(2026, 1, 2);
    Project droppedUndated = kitOf(ProjectStatusTypes::abandoned, "droppedUndated");
    Project started = kitOf(ProjectStatusTypes::started, "started");
    started.edit().dateReceived = localAt(2026, 3, 1);
    Project waiting = kitOf(ProjectStatusTypes::notReceived, "waiting");
    Project wished = kitOf(ProjectStatusTypes::started, "wished");
    // This kit is a wish by its flag although its status says started; wishStatus below is one by
    // its status alone. Either mark must keep a kit out of the figures.
    wished.edit().isWishList = true;
    wished.edit().dateOrdered = localAt(2026, 1, 1);
    Project wishStatus = kitOf(ProjectStatusTypes::wishList, "wishStatus");
    wishStatus.edit().dateOrdered = localAt(2026, 1, 1);
    return { kept, sold, gifted, dropped, droppedUndated, started, waiting, wished, wishStatus };
}

QList<int> overviewCounts(const StatsOverview &overview)
{
    // The order must match the column comment in countsTheOverview_data, since the rows are bare
    // lists of numbers.
    return { overview.kept,
        overview.gifted,
        overview.sold,
        overview.finished,
        overview.added,
        overview.abandoned,
        overview.stashChange,
        overview.waiting };
}

} // namespace

// Qt Test calls each private slot as a test and, where a slot of the same name with _data exists,
// runs that first to fill the table.
class StatsCalculatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsTheOverview_data()
    {
        QTest::addColumn<QList<Project>>("kits");
        QTest::addColumn<StatsPeriod>("period");
        // kept, gifted, sold, finished, added, abandoned, stash change, waiting
        QTest::addColumn<QList<int>>("counts");
        // Added are dropped, ordered in January, and started, received in March; kept was ordered
        // in 2025. The stash change is 2 added - 1 finished - 1 abandoned = 0. The period is
        // wrapped in StatsPeriod because a row value must have exactly the type of its column.
        QTest::newRow("this year") << overviewKits() << StatsPeriod(StatsYear { 2026 })
                                   << QList<int> { 1, 0, 0, 1, 2, 1, 0, 2 };
        // Both kept and sold were ordered in 2025 and only sold was finished then, so the stash
        // grew by 2 - 1 = 1.
        QTest::newRow("last year, finished on New Year's Eve")
            << overviewKits() << StatsPeriod(StatsYear { 2025 })
            << QList<int> { 0, 0, 1, 1, 2, 0, 1, 2 };
        // Seven of the nine kits are no wishes, and all seven count as added: 7 - 3 finished - 2
        // abandoned = 2.
        QTest::newRow("all time counts undated kits")
            << overviewKits() << StatsPeriod(StatsAllTime {})
            << QList<int> { 1, 1, 1, 3, 7, 2, 2, 2 };
        // Waiting describes the stash as it is now, so it stays at 2 (started and waiting) even
        // for a year without any data.
        QTest::newRow("a year before any data") << overviewKits() << StatsPeriod(StatsYear { 2019 })
                                                << QList<int> { 0, 0, 0, 0, 0, 0, 0, 2 };

        Project first = kitOf(ProjectStatusTypes::completedKept, "a");
        // The first instant of the year belongs to it. With no order or receipt date the kits are
        // not added in 2026, so the stash change may go below zero.
        first.edit().dateFinished = localAt(2026, 1, 1, 0, 0);
        Project second = named(first, "b");
        QTest::newRow("more finished than added")
            << QList { first, second } << StatsPeriod(StatsYear { 2026 })
            << QList<int> { 2, 0, 0, 2, 0, 0, -2, 0 };
    }
    void countsTheOverview()
    {
        QFETCH(QList<Project>, kits);
        QFETCH(StatsPeriod, period);
        QFETCH(QList<int>, counts);
        QCOMPARE(overviewCounts(statsOf(kits, period).overview), counts);
    }

    void leavesWishlistEntriesOut()
    {
        const StatsSnapshot snapshot = statsOf(overviewKits());
        // The nine kits less the two wishes.
        QCOMPARE(snapshot.collection.kits, 7);
        QCOMPARE(snapshot.stash.waiting(), 2);
        QVERIFY(!idsOf(snapshot.hints.noPrice).contains("wished"));
        QVERIFY(!idsOf(snapshot.hints.noPrice).contains("wishStatus"));
    }

    void addsTheDrillsOfFinishedKits()
    {
        Project typed = finishedKit(localAt(2026, 1, 3), 12'000, 1h);
        Project estimated = typed;
        estimated.edit().numberOfDrills.reset();
        estimated.edit().dimensions = canvas(10, 10, SizeMeasureUnit::inch);
        // Copied after the number of drills was removed, so once the dimensions go as well there
        // is nothing left to estimate from.
        Project countless = estimated;
        countless.edit().dimensions.reset();
        // A kit with neither drills nor dimensions adds nothing and does not turn the sum into an
        // estimate.
        StatsOverview overview = statsOf({ typed, countless }, StatsYear { 2026 }).overview;
        QCOMPARE(overview.drills, 12'000.0);
        QVERIFY(!overview.drillsEstimated);
        overview = statsOf({ typed, estimated, countless }, StatsYear { 2026 }).overview;
        // The typed 12,000 plus 10,323 estimated from the canvas of 10 by 10 inches. One estimated
        // kit is enough to mark the whole sum as estimated.
        QCOMPARE(overview.drills, 22'323.0);
        QVERIFY(overview.drillsEstimated);
    }

    void countsTheTimeOfThePeriod_data()
    {
        QTest::addColumn<StatsPeriod>("period");
        QTest::addColumn<int>("sessions");
        QTest::addColumn<qint64>("seconds");
        // Zero months and an average of -1 are markers of the table: the test then expects an
        // empty optional instead of a number.
        QTest::addColumn<double>("months");
        QTest::addColumn<qint64>("averageSeconds");
        // This year: three sessions of 1 h 0 min 10 s in all, spread over three months so far.
        QTest::newRow("the current year")
            << StatsPeriod(StatsYear { 2026 }) << 3 << qint64(3'610) << 3.0 << qint64(1'203);
        QTest::newRow("a past year has twelve months")
            << StatsPeriod(StatsYear { 2025 }) << 1 << qint64(3'600) << 12.0 << qint64(3'600);
        // With no months to divide by, the hours per month must be empty and not the result of a
        // division by zero.
        QTest::newRow("a future year has none")
            << StatsPeriod(StatsYear { 2027 }) << 0 << qint64(0) << 0.0 << qint64(-1);
        // From December 2025, the first plausible session, to March 2026; the 1999 session
        // counts in the hours but not in the months.
        QTest::newRow("all time from the first session")
            << StatsPeriod(StatsAllTime {}) << 5 << qint64(3'610 + 3'600 + 1'800) << 4.0
            << qint64(9'010 / 5);
    }
    void countsTheTimeOfThePeriod()
    {
        QFETCH(StatsPeriod, period);
        QFETCH(int, sessions);
        QFETCH(qint64, seconds);
        QFETCH(double, months);
        QFETCH(qint64, averageSeconds);
        Project kit = kitOf(ProjectStatusTypes::started, "k");
        // Five of the seven sessions count, as the one of 13 hours and the empty one drop out. The
        // session of 23:30 on New Year's Eve runs into 2026, yet its full hour belongs to 2025,
        // the year of its start.
        kit.edit().workLogRecords = {
            sessionAt(localAt(2026, 1, 2), 20min),
            sessionAt(localAt(2026, 3, 2), 20min),
            sessionAt(localAt(2026, 3, 3), 20min + 10s),
            sessionAt(localAt(2026, 2, 1), 13h), // too long to count
            sessionAt(localAt(2026, 2, 2), 0ms),
            sessionAt(localAt(2025, 12, 31, 23, 30), 1h),
            sessionAt(localAt(1999, 6, 1), 30min),
        };
        const StatsTime time = statsOf({ kit }, period).time;
        QCOMPARE(time.sessions, sessions);
        QCOMPARE(time.hours, milliseconds(std::chrono::seconds(seconds)));
        QCOMPARE(statsOf({ kit }, period).overview.hours, time.hours);
        // For 2026 this is 3,610 / 3,600 / 3, about 0.334 hours a month.
        if (months > 0)
            QCOMPARE(time.hoursPerMonth, std::optional(double(seconds) / 3600.0 / months));
        else
            QCOMPARE(time.hoursPerMonth, std::optional<double>());
        if (averageSeconds >= 0)
            QCOMPARE(time.averageSession(), std::optional(std::chrono::seconds(averageSeconds)));
        else
            QCOMPARE(time.averageSession(), std::optional<std::chrono::seconds>());
    }

    void bucketsTheHours()
    {
        Project kit = kitOf(ProjectStatusTypes::started, "k");
        // The order date sets the first kit year to 2024, and the bars of all time start there.
        kit.edit().dateOrdered = localAt(2024, 5, 1);
        kit.edit().workLogRecords = { sessionAt(localAt(2026, 3, 2), 90min),
            sessionAt(localAt(2025, 12, 31, 23, 30), 1h),
            sessionAt(localAt(2022, 6, 1), 2h) };
        const StatsSnapshot thisYear = statsOf({ kit }, StatsYear { 2026 });
        // A year has a bar for each of its twelve months, including those still to come, so index
        // 2 is March with its 90 minutes as 1.5 hours.
        QCOMPARE(thisYear.time.buckets.size(), 12);
        QCOMPARE(thisYear.time.buckets[2], (StatsBucket { 2026, 3, 1.5 }));
        // All time runs from the first kit year: the 2022 session is in no bar, yet in the hours.
        const StatsSnapshot allTime = statsOf({ kit });
        QCOMPARE(allTime.firstKitYear, std::optional(2024));
        QCOMPARE(allTime.time.buckets,
            (QList<StatsBucket> { { 2024, std::nullopt, 0.0 },
                { 2025, std::nullopt, 1.0 },
                { 2026, std::nullopt, 1.5 } }));
        // The bars add up to 2.5 hours; the 2 hours of 2022 make the total 4.5.
        QCOMPARE(allTime.time.hours, milliseconds(4h + 30min));
    }

    void findsTheLongestAndFastestKits_data()
    {
        QTest::addColumn<QList<Project>>("kits");
        QTest::addColumn<StatsPeriod>("period");
        QTest::addColumn<QString>("longest");
        QTest::addColumn<QString>("fastest");
        QTest::addColumn<double>("rate");
        const QDateTime day = localAt(2026, 2, 1);
        // Rates are drills divided by hours: 5,000 here, 2,000 for alsoTwoHours and threeHours,
        // 40,000 for halfHour and 8,000 for oneHour.
        const Project twoHours = named(finishedKit(day, 10'000, 2h), "twoHours");
        const Project alsoTwoHours = named(finishedKit(day, 4'000, 2h), "alsoTwoHours");
        const Project threeHours = named(finishedKit(day, 6'000, 3h), "threeHours");
        const Project halfHour = named(finishedKit(day, 20'000, 30min), "halfHour");
        const Project oneHour = named(finishedKit(day, 8'000, 1h), "oneHour");
        Project countless = named(finishedKit(day, 0, 5h), "countless");
        // Removes the number altogether, so that the kit has a time but no rate.
        countless.edit().numberOfDrills.reset();
        Project undated = named(finishedKit(day, 50'000, 4h), "undated");
        undated.edit().dateFinished.reset();
        Project unfinished = named(finishedKit(day, 90'000, 9h), "unfinished");
        // At 9 hours and 10,000 drills an hour this kit would win both places against most others
        // if its status were ignored.
        unfinished.edit().status = ProjectStatusTypes::onHold;
        Project idle = named(finishedKit(day, 9'000, 0ms), "idle");

        // Declared as StatsPeriod so that the rows below stream the type of the column and not
        // StatsYear.
        const StatsPeriod year = StatsYear { 2026 };
        QTest::newRow("equal time keeps the first")
            << QList { twoHours, alsoTwoHours } << year << "twoHours"
            << "twoHours" << 5'000.0;
        // The winner of each place stands after the first kit, so a search that never replaced its
        // first candidate would fail.
        QTest::newRow("more time and a higher rate replace")
            << QList { alsoTwoHours, threeHours, twoHours } << year << "threeHours"
            << "twoHours" << 5'000.0;
        // At 40,000 drills an hour halfHour would win easily; the limit of one hour keeps a short
        // session from setting the record.
        QTest::newRow("under an hour is never the fastest")
            << QList { halfHour, alsoTwoHours } << year << "alsoTwoHours"
            << "alsoTwoHours" << 2'000.0;
        QTest::newRow("exactly an hour can be the fastest")
            << QList { oneHour, alsoTwoHours } << year << "alsoTwoHours"
            << "oneHour" << 8'000.0;
        QTest::newRow("a kit without drills can only be the longest")
            << QList { countless, alsoTwoHours } << year << "countless"
            << "alsoTwoHours" << 2'000.0;
        // The rate of 0 is never compared, because the test looks at it only when there is a
        // fastest kit.
        QTest::newRow("unfinished and untimed kits take no part")
            << QList { unfinished, idle } << year << QString() << QString() << 0.0;
        QTest::newRow("an undated finish counts in no year")
            << QList { undated, twoHours } << year << "twoHours"
            << "twoHours" << 5'000.0;
        // Its 50,000 drills in 4 hours give 12,500 an hour, and 4 hours also beat the 2 of the
        // other kit.
        QTest::newRow("an undated finish counts in all time")
            << QList { undated, twoHours } << StatsPeriod(StatsAllTime {}) << "undated"
            << "undated" << 12'500.0;
    }
    void findsTheLongestAndFastestKits()
    {
        QFETCH(QList<Project>, kits);
        QFETCH(StatsPeriod, period);
        QFETCH(QString, longest);
        QFETCH(QString, fastest);
        QFETCH(double, rate);
        const StatsTime time = statsOf(kits, period).time;
        QCOMPARE(idOf(time.longest), longest);
        QCOMPARE(idOf(time.fastest), fastest);
        // Only the fastest entry carries a rate; the longest leaves it empty even when the same
        // kit holds both places.
        if (time.longest)
            QVERIFY(!time.longest->rate);
        if (time.fastest)
            QCOMPARE(time.fastest->rate, std::optional(rate));
    }

    void estimatesTheTimeToFinish_data()
    {
        QTest::addColumn<QDateTime>("worked");
        QTest::addColumn<std::optional<double>>("monthsToFinish");
        // Exactly twelve months before kNow. The window leaves out this instant but includes kNow
        // itself, as the rows on either side of the two limits show.
        const QDateTime windowStart = localAt(2025, 3, 15, 12);
        // 3 h left at one hour in the last twelve months: 36 months.
        QTest::newRow("worked exactly at the start of the last twelve months")
            << windowStart << std::optional<double>();
        QTest::newRow("worked a second later") << windowStart.addSecs(1) << std::optional(36.0);
        QTest::newRow("worked now") << kNow << std::optional(36.0);
        QTest::newRow("a session that starts in the future")
            << kNow.addSecs(1) << std::optional<double>();
    }
    void estimatesTheTimeToFinish()
    {
        QFETCH(QDateTime, worked);
        QFETCH(std::optional<double>, monthsToFinish);
        QList<Project> kits = paceSamples();
        Project started = kitOf(ProjectStatusTypes::started, "started");
        started.edit().numberOfDrills = 20'000; // four hours at 5,000 an hour
        started.edit().workLogRecords = { sessionAt(worked, 1h) };
        // The second kit has no number of drills, so it waits in the stash without being
        // estimated; estimatedKits therefore stays at 1.
        kits << started << kitOf(ProjectStatusTypes::notReceived, "no drills");
        const StatsSnapshot snapshot = statsOf(kits);
        QCOMPARE(snapshot.time.pace->drillsPerHour, 5'000.0);
        // The hour worked is taken off the four in every row, even when it lies outside the
        // window. Only the months depend on when it was worked: 3 h at 1/12 h a month make 36.
        QCOMPARE(snapshot.stash.timeToFinish, std::optional(milliseconds(3h)));
        QCOMPARE(snapshot.stash.estimatedKits, 1);
        QCOMPARE(snapshot.stash.monthsToFinish, monthsToFinish);
    }

    // An unfinished kit gives no pace, even with drills and a session. The time to finish is then
    // empty, meaning unknown, which differs from the zero below.
    void needsAPaceToEstimate()
    {
        Project started = kitOf(ProjectStatusTypes::started, "started");
        started.edit().numberOfDrills = 20'000;
        started.edit().workLogRecords = { sessionAt(localAt(2026, 3, 1), 1h) };
        const StatsSnapshot snapshot = statsOf({ started });
        QVERIFY(!snapshot.time.pace);
        QCOMPARE(snapshot.stash.timeToFinish, std::optional<milliseconds>());
        QCOMPARE(snapshot.stash.monthsToFinish, std::optional<double>());
        QCOMPARE(snapshot.stash.estimatedKits, 0);

        // With a pace but no waiting kit to estimate, the time to finish is zero.
        const StatsSnapshot paced = statsOf(paceSamples());
        QCOMPARE(paced.stash.timeToFinish, std::optional(milliseconds(0)));
    }

    void describesTheStash()
    {
        const auto priced = [](ProjectStatusTypes status,
                                const QString &id,
                                double cost,
                                std::optional<QString> currency) {
            Project kit = kitOf(status, id);
            kit.edit().cost = cost;
            kit.edit().currency = std::move(currency);
            return kit;
        };
        // A kit without a currency counts in the currency passed to computeStats, here kUsd, so
        // its 10 is the only amount in stash.money.
        Project newest = priced(ProjectStatusTypes::receivedNotStarted, "newest", 10, std::nullopt);
        newest.edit().dateReceived = localAt(2025, 5, 1);
        // Of all the dates here this is the earliest. It would make newest the oldest kit if the
        // order date were preferred to the date of receipt.
        newest.edit().dateOrdered = localAt(2024, 1, 1);
        Project orderedOnly
            = priced(ProjectStatusTypes::receivedNotStarted, "orderedOnly", 20, "EUR");
        orderedOnly.edit().dateOrdered = localAt(2025, 4, 1);
        Project sameDay = priced(ProjectStatusTypes::receivedNotStarted, "sameDay", 5, "CAD");
        sameDay.edit().dateReceived = localAt(2025, 4, 1);
        const QList<Project> kits { newest,
            orderedOnly,
            sameDay,
            priced(ProjectStatusTypes::onHold, "onHold", 15, "CAD"),
            kitOf(ProjectStatusTypes::started, "unpriced"),
            priced(ProjectStatusTypes::notReceived, "coming", 50, "GBP"),
            priced(ProjectStatusTypes::completedKept, "done", 100, std::nullopt),
            kitOf(ProjectStatusTypes::abandoned, "dropped") };

        // The year has no data on purpose: the stash must come out the same whatever period is
        // chosen.
        const StatsStash stash = statsOf(kits, StatsYear { 2019 }).stash;
        QCOMPARE(stash.byStatus,
            (std::map<ProjectStatusTypes, int> { { ProjectStatusTypes::notReceived, 1 },
                { ProjectStatusTypes::receivedNotStarted, 3 },
                { ProjectStatusTypes::started, 1 },
                { ProjectStatusTypes::onHold, 1 } }));
        QCOMPARE(stash.waiting(), 6);
        QCOMPARE(stash.money, 10.0);
        // Kits in foreign currencies count as priced too: newest, orderedOnly, sameDay, onHold and
        // coming. The finished kit has left the stash, so its 100 appears nowhere here.
        QCOMPARE(stash.pricedKits, 5);
        const Currency cad = Currency::fromCode(QStringLiteral("CAD"));
        const Currency eur = Currency::fromCode(QStringLiteral("EUR"));
        const Currency gbp = Currency::fromCode(QStringLiteral("GBP"));
        // The largest amount comes first. The two CAD kits add up to 5 + 15 = 20 and tie with EUR,
        // which comes second although its kit stands earlier in the list.
        QCOMPARE(stash.otherCurrencies,
            (QList<StatsCurrencyMoney> { { gbp, 50.0, 1 }, { cad, 20.0, 2 }, { eur, 20.0, 1 } }));
        // Received before ordered; of two equal dates the first kit stays.
        QCOMPARE(
            stash.oldestNotStarted->fields().documentID, std::optional<QString>("orderedOnly"));
        QCOMPARE(stash.oldestSince, std::optional(localAt(2025, 4, 1)));
        // Abandoned kits are counted on their own and are not among the six waiting.
        QCOMPARE(stash.abandoned, 1);
    }

    void findsTheYearsWithData()
    {
        Project old = kitOf(ProjectStatusTypes::started, "old");
        // A date in 1999 is taken as implausible and gives neither a year with data nor a first
        // kit year.
        old.edit().dateOrdered = localAt(1999, 5, 1);
        old.edit().dateStarted = localAt(2016, 5, 1);
        // The session of 2018 makes that year one with data; the one of 2017 is too long to count
        // and does not.
        old.edit().workLogRecords
            = { sessionAt(localAt(2018, 5, 1), 1h), sessionAt(localAt(2017, 5, 1), 13h) };
        Project future = kitOf(ProjectStatusTypes::completedKept, "future");
        future.edit().dateFinished = localAt(2027, 1, 1);
        Project dropped = kitOf(ProjectStatusTypes::abandoned, "dropped");
        dropped.edit().dateAbandoned = localAt(2021, 1, 1);
        Project notDropped = kitOf(ProjectStatusTypes::onHold, "notDropped");
        // An abandonment date counts only while the status is abandoned, so 2020 must be missing
        // from the years.
        notDropped.edit().dateAbandoned = localAt(2020, 1, 1);
        Project bought = kitOf(ProjectStatusTypes::notReceived, "bought");
        bought.edit().dateReceived = localAt(2023, 1, 1);

        const StatsSnapshot snapshot = statsOf({ old, future, dropped, notDropped, bought });
        // The current year 2026 is listed although no kit has a date in it, while the finish in
        // 2027 is left out as still to come.
        QCOMPARE(snapshot.yearsWithData, (QList<int> { 2018, 2021, 2023, 2026 }));
        // The start date of 2016 sets the first kit year although it does not make 2016 a year
        // with data.
        QCOMPARE(snapshot.firstKitYear, std::optional(2016));

        old.edit().dateStarted.reset();
        // What is left is an order in 1999, a finish in 2027 and work sessions, and none of these
        // sets a first kit year.
        QCOMPARE(statsOf({ old, future }).firstKitYear, std::optional<int>());
    }

    void listsHints_data()
    {
        QTest::addColumn<StatsPeriod>("period");
        QTest::addColumn<int>("longSessions");
        QTest::addColumn<QStringList>("longSessionKits");
        QTest::addColumn<QStringList>("noPrice");
        // The kit long has no order or receipt date, so its missing price shows only in all time,
        // while its sessions are placed by their own dates.
        QTest::newRow("this year") << StatsPeriod(StatsYear { 2026 }) << 2 << QStringList { "long" }
                                   << QStringList { "unpricedNew" };
        QTest::newRow("last year")
            << StatsPeriod(StatsYear { 2025 }) << 1 << QStringList { "alsoLong" } << QStringList();
        QTest::newRow("all time") << StatsPeriod(StatsAllTime {}) << 3
                                  << QStringList { "long", "alsoLong" }
                                  << QStringList {
                                         "long", "alsoLong", "unpricedNew", "undatedFinish"
                                     };
    }
    void listsHints()
    {
        QFETCH(StatsPeriod, period);
        QFETCH(int, longSessions);
        QFETCH(QStringList, longSessionKits);
        QFETCH(QStringList, noPrice);
        Project longKit = kitOf(ProjectStatusTypes::started, "long");
        // A session is long only above 12 hours: one millisecond more counts, exactly 12 hours
        // does not. The two long ones still list the kit once.
        longKit.edit().workLogRecords = { sessionAt(localAt(2026, 1, 5), 13h),
            sessionAt(localAt(2026, 2, 5), 12h + 1ms),
            sessionAt(localAt(2026, 2, 6), 12h) };
        Project alsoLong = kitOf(ProjectStatusTypes::started, "alsoLong");
        alsoLong.edit().workLogRecords = { sessionAt(localAt(2025, 7, 1), 20h) };
        Project unpricedNew = kitOf(ProjectStatusTypes::notReceived, "unpricedNew");
        unpricedNew.edit().dateOrdered = localAt(2026, 2, 1);
        Project pricedAtZero = named(unpricedNew, "pricedAtZero");
        // An amount of zero is a price that was entered, and any one of the cost fields is enough
        // to keep a kit off the list.
        pricedAtZero.edit().taxCost = 0.0;
        Project undatedFinish = kitOf(ProjectStatusTypes::completedSold, "undatedFinish");
        undatedFinish.edit().shippingCost = kNaN; // a broken amount is no price
        Project datedFinish = kitOf(ProjectStatusTypes::completedKept, "datedFinish");
        datedFinish.edit().dateFinished = localAt(2024, 1, 1);
        datedFinish.edit().cost = 20.0;

        const StatsHints hints = statsOf(
            { longKit, alsoLong, unpricedNew, pricedAtZero, undatedFinish, datedFinish }, period)
                                     .hints;
        QCOMPARE(hints.longSessions, longSessions);
        QCOMPARE(idsOf(hints.longSessionKits), longSessionKits);
        QCOMPARE(idsOf(hints.noPrice), noPrice);
        // Whatever the period.
        QCOMPARE(idsOf(hints.noFinishDate), QStringList { "undatedFinish" });
    }

    void summarisesAnEmptyCollection()
    {
        const StatsSnapshot snapshot = statsOf({});
        QCOMPARE(snapshot.yearsWithData, QList<int> { 2026 });
        QCOMPARE(snapshot.firstKitYear, std::optional<int>());
        QCOMPARE(snapshot.stash.waiting(), 0);
        // The four statuses of the stash are present with a count of zero, so a reader can look
        // them up without checking first.
        QCOMPARE(snapshot.stash.byStatus.size(), size_t(4));
        QCOMPARE(snapshot.stash.timeToFinish, std::optional<milliseconds>());
        QVERIFY(!snapshot.time.pace && !snapshot.time.fastest && !snapshot.time.longest);
        // Without a first kit year the bars of all time shrink to the current year and are never
        // empty.
        QCOMPARE(snapshot.time.buckets, (QList<StatsBucket> { { 2026, std::nullopt, 0.0 } }));
        QCOMPARE(snapshot.money.spending, snapshot.time.buckets);
        QCOMPARE(snapshot.time.hoursPerMonth, std::optional<double>());
        QCOMPARE(snapshot.overview, StatsOverview {});
        QCOMPARE(snapshot.money.profit, std::optional<double>());
        QCOMPARE(statsOf({}, StatsYear { 2026 }).time.buckets.size(), 12);
    }

    void survivesBrokenAndIncompleteKits_data()
    {
        QTest::addColumn<StatsPeriod>("period");
        QTest::newRow("a year") << StatsPeriod(StatsYear { 2026 });
        QTest::newRow("all time") << StatsPeriod(StatsAllTime {});
    }
    void survivesBrokenAndIncompleteKits()
    {
        QFETCH(StatsPeriod, period);
        QList<Project> kits;
        // Going through the enum gives each status a bare and a broken kit, so a status added
        // later is covered as well, but the counts at the end must then be adjusted.
        for (const ProjectStatusTypes status : enumValues<ProjectStatusTypes>()) {
            Project bare = Project::createEmptyProject(status);
            Project broken = bare;
            ProjectFields &fields = broken.edit();
            // A single NaN or infinity added to a sum would spoil the whole total, so each such
            // amount has to be dropped before adding.
            fields.cost = kNaN;
            fields.shippingCost = -kInfinity;
            fields.taxCost = -1.0;
            fields.priceSold = kInfinity;
            fields.numberOfDrills = kInfinity;
            fields.dimensions = canvas(kInfinity, kNaN, SizeMeasureUnit::inch);
            fields.dateOrdered = QDateTime();
            fields.dateFinished = QDateTime();
            fields.currency = QStringLiteral("not a code");
            WorkLogRecord unset; // invalid start and end
            unset.recordId = QStringLiteral("unset");
            WorkLogRecord absurd = sessionAt(kNow, 1h);
            // The largest and smallest durations would overflow a sum of milliseconds. The first
            // is reported as a long session, the second is not.
            absurd.activeDuration = milliseconds::max();
            WorkLogRecord negative = sessionAt(kNow, 1h);
            negative.activeDuration = milliseconds::min();
            fields.workLogRecords = { unset, absurd, negative };
            kits << bare << broken;
        }
        // A pace at full speed, so that estimates run over the broken kits too.
        kits << paceSamples();
        const StatsSnapshot snapshot = statsOf(kits, period);
        QCOMPARE(snapshot.money.spent, 0.0);
        QCOMPARE(snapshot.money.earned, 0.0);
        QCOMPARE(snapshot.money.pricedKits, 0);
        QCOMPARE(snapshot.stash.money, 0.0);
        QVERIFY(snapshot.time.pace);
        // The bare kits have no drills and the broken ones an infinite number, so neither kind can
        // be estimated.
        QCOMPARE(snapshot.stash.estimatedKits, 0);
        // One for each status except the wish list, whose kits are left out.
        QCOMPARE(snapshot.hints.longSessions, 8); // the absurd session of each broken kit
        // Two kits for each of the eight statuses other than the wish list, plus the three pace
        // samples: 16 + 3 = 19.
        QCOMPARE(snapshot.collection.kits, 19);
        // An infinite or NaN side must not let a broken canvas slip into the smallest size group.
        QCOMPARE(snapshot.collection.sizes.at(StatsSizeGroup::small), 0);
        QVERIFY(std::isfinite(snapshot.overview.drills));
    }
};

MOSALO_TEST(StatsCalculatorTest)
#include "stats_calculator_test.moc"
