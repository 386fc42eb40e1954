#include "services/stats/stats_pace.h"

#include "models/project.h"
#include "services/stats/stats_kits.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace mosalo;
using namespace mosalo::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

Q_DECLARE_METATYPE(std::optional<milliseconds>)

namespace {

// The moment every pace is learnt at, and the start of its 24-month window.
const QDateTime kPaceNow = localAt(2026, 6, 15, 10, 0, 0).addMSecs(750);
const QDateTime kWindowStart = localAt(2024, 6, 15, 10, 0, 0);

Project canvasKit(PictureDimensions dimensions, DrillType type, FullOrPartialDrillType coverage)
{
    Project kit = kitWith(ProjectStatusTypes::started);
    kit.edit().dimensions = dimensions;
    kit.edit().drillType = type;
    kit.edit().fullOrPartialDrillType = coverage;
    return kit;
}

Project kitOfDrills(double drills, DrillType type = DrillType::Square)
{
    Project kit = kitWith(ProjectStatusTypes::started);
    kit.edit().numberOfDrills = drills;
    kit.edit().drillType = type;
    return kit;
}

// Three square kits that make a pace by themselves.
QList<Project> threeSquareSamples()
{
    const QDateTime finished = localAt(2026, 1, 10);
    return { finishedKit(finished, 10'000, 2h),
        finishedKit(finished, 10'000, 2h),
        finishedKit(finished, 10'000, 2h) };
}

} // namespace

class StatsPaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsSessionsOfUpToTwelveHours_data()
    {
        QTest::addColumn<milliseconds>("span");
        QTest::addColumn<std::optional<milliseconds>>("active");
        QTest::addColumn<bool>("counted");
        const std::optional<milliseconds> none;
        QTest::newRow("exactly twelve hours") << milliseconds(12h) << none << true;
        QTest::newRow("twelve hours and the smallest stored step")
            << milliseconds(12h) + 1ms << none << false;
        QTest::newRow("one millisecond") << 1ms << none << true;
        QTest::newRow("zero") << 0ms << none << false;
        QTest::newRow("ends before it starts") << milliseconds(-1h) << none << false;
        QTest::newRow("a long span whose active time counts")
            << milliseconds(20h) << std::optional(milliseconds(3h)) << true;
        QTest::newRow("a short span whose active time is too long")
            << milliseconds(1h) << std::optional(milliseconds(13h)) << false;
        QTest::newRow("negative active time")
            << milliseconds(1h) << std::optional(milliseconds(-5min)) << false;
    }
    void countsSessionsOfUpToTwelveHours()
    {
        QFETCH(milliseconds, span);
        QFETCH(std::optional<milliseconds>, active);
        QFETCH(bool, counted);
        WorkLogRecord session = sessionAt(localAt(2026, 3, 1), span);
        session.activeDuration = active;
        QCOMPARE(isCountedSession(session), counted);

        // The kit's counted time adds only the counted sessions.
        Project kit = kitWith(ProjectStatusTypes::started);
        kit.edit().workLogRecords = { sessionAt(localAt(2026, 2, 1), 90min), session };
        QCOMPARE(countedDuration(kit), milliseconds(90min) + (counted ? session.duration() : 0ms));
    }

    void readsTheDrillsOfAKit_data()
    {
        QTest::addColumn<Project>("kit");
        QTest::addColumn<std::optional<double>>("count");
        QTest::addColumn<bool>("estimated");
        const auto full = FullOrPartialDrillType::Full;
        const PictureDimensions tenInches = canvas(10, 10, SizeMeasureUnit::inch);
        const std::optional<double> none;
        QTest::newRow("10 x 10 in, full, square")
            << canvasKit(tenInches, DrillType::Square, full) << std::optional(10'323.0) << true;
        QTest::newRow("10 x 10 in, full, round")
            << canvasKit(tenInches, DrillType::Round, full) << std::optional(8'387.0) << true;
        QTest::newRow("crystal round drills are round")
            << canvasKit(tenInches, DrillType::CrystalRound, full) << std::optional(8'387.0)
            << true;
        QTest::newRow("crystal square drills are square")
            << canvasKit(canvas(40, 50, SizeMeasureUnit::cm), DrillType::CrystalSquare, full)
            << std::optional(32'000.0) << true;
        QTest::newRow("partial coverage")
            << canvasKit(tenInches, DrillType::Square, FullOrPartialDrillType::Partial) << none
            << false;
        QTest::newRow("special drills")
            << canvasKit(tenInches, DrillType::CrystalSpecial, full) << none << false;
        QTest::newRow("no canvas") << kitWith(ProjectStatusTypes::started) << none << false;

        Project typed = canvasKit(tenInches, DrillType::Square, full);
        typed.edit().numberOfDrills = 5'000;
        QTest::newRow("a typed count wins") << typed << std::optional(5'000.0) << false;
        for (const double bad : { 0.0, -10.0, kNaN, kInfinity }) {
            Project kit = typed;
            kit.edit().numberOfDrills = bad;
            QTest::addRow("typed %g falls back to the estimate", bad)
                << kit << std::optional(10'323.0) << true;
        }
        Project broken = typed;
        broken.edit().numberOfDrills = kNaN;
        broken.edit().dimensions = canvas(kInfinity, 10, SizeMeasureUnit::cm);
        QTest::newRow("nothing usable") << broken << none << false;
    }
    void readsTheDrillsOfAKit()
    {
        QFETCH(Project, kit);
        QFETCH(std::optional<double>, count);
        QFETCH(bool, estimated);
        const std::optional<KitDrills> drills = drillsOf(kit);
        QCOMPARE(drills.has_value(), count.has_value());
        if (drills) {
            QCOMPARE(drills->count, *count);
            QCOMPARE(drills->estimated, estimated);
        }
    }

    void measuresTheCanvas_data()
    {
        QTest::addColumn<PictureDimensions>("dimensions");
        QTest::addColumn<std::optional<double>>("area");
        const std::optional<double> none;
        QTest::newRow("centimetres")
            << canvas(40, 50, SizeMeasureUnit::cm) << std::optional(2000.0);
        QTest::newRow("inches") << canvas(10, 10, SizeMeasureUnit::inch) << std::optional(645.16);
        QTest::newRow("zero side") << canvas(0, 50, SizeMeasureUnit::cm) << none;
        QTest::newRow("negative side") << canvas(40, -50, SizeMeasureUnit::cm) << none;
        QTest::newRow("not a number") << canvas(kNaN, 50, SizeMeasureUnit::cm) << none;
        QTest::newRow("sides whose product overflows")
            << canvas(1e200, 1e200, SizeMeasureUnit::cm) << none;
        PictureDimensions noHeight = canvas(40, 50, SizeMeasureUnit::cm);
        noHeight.height.reset();
        QTest::newRow("no height") << noHeight << none;
    }
    void measuresTheCanvas()
    {
        QFETCH(PictureDimensions, dimensions);
        QFETCH(std::optional<double>, area);
        Project kit = kitWith(ProjectStatusTypes::started);
        kit.edit().dimensions = dimensions;
        const std::optional<double> measured = canvasAreaCm2(kit);
        QCOMPARE(measured.has_value(), area.has_value());
        if (measured)
            QVERIFY(std::abs(*measured - *area) < 1e-9);
    }

    void choosesSampleKits_data()
    {
        QTest::addColumn<Project>("candidate");
        QTest::addColumn<bool>("sample");
        QTest::newRow("finished at the window start")
            << finishedKit(kWindowStart, 9'000, 3h) << true;
        QTest::newRow("finished a second before the window")
            << finishedKit(kWindowStart.addSecs(-1), 9'000, 3h) << false;
        QTest::newRow("finished now") << finishedKit(kPaceNow, 9'000, 3h) << true;
        QTest::newRow("finished in the future")
            << finishedKit(kPaceNow.addSecs(60), 9'000, 3h) << false;
        QTest::newRow("exactly one hour") << finishedKit(localAt(2025, 5, 1), 9'000, 1h) << true;
        QTest::newRow("59 min 59 s") << finishedKit(localAt(2025, 5, 1), 9'000, 1h - 1s) << false;

        Project sold = finishedKit(localAt(2025, 5, 1), 9'000, 3h);
        sold.edit().status = ProjectStatusTypes::completedSold;
        QTest::newRow("sold") << sold << true;
        Project started = sold;
        started.edit().status = ProjectStatusTypes::started;
        QTest::newRow("not finished") << started << false;
        Project wished = sold;
        wished.edit().isWishList = true;
        QTest::newRow("on the wishlist") << wished << false;
        Project undated = sold;
        undated.edit().dateFinished.reset();
        QTest::newRow("no finish date") << undated << false;
        Project countless = sold;
        countless.edit().numberOfDrills.reset();
        QTest::newRow("no drills") << countless << false;
        Project estimated = countless;
        estimated.edit().dimensions = canvas(40, 50, SizeMeasureUnit::cm);
        QTest::newRow("estimated drills") << estimated << true;
        Project overlong = sold;
        overlong.edit().workLogRecords = { sessionAt(localAt(2025, 4, 1), 13h) };
        QTest::newRow("only a session too long to count") << overlong << false;
    }
    void choosesSampleKits()
    {
        QFETCH(Project, candidate);
        QFETCH(bool, sample);
        // Two samples that are always taken: the candidate decides whether there is a pace.
        QList<Project> kits = threeSquareSamples().mid(0, 2);
        kits.append(candidate);
        const std::optional<Pace> pace = paceFrom(kits, kPaceNow);
        QCOMPARE(pace.has_value(), sample);
        if (pace)
            QCOMPARE(pace->samples, 3);
    }

    void learnsAPaceFromThreeSamplesOfAnyShapes()
    {
        const QDateTime finished = localAt(2026, 1, 10);
        QList<Project> kits = threeSquareSamples().mid(0, 2);
        kits.append(finishedKit(finished, 6'000, 3h, DrillType::Round));
        // Two square kits and one round kit: a pace at the overall rate, no shape of its own.
        std::optional<Pace> pace = paceFrom(kits, kPaceNow);
        QVERIFY(pace);
        QCOMPARE(pace->samples, 3);
        QVERIFY(pace->byShape.empty());
        QCOMPARE(pace->drillsPerHour, 26'000.0 / 7.0);
        QCOMPARE(pace->forShape(DrillShape::round), 26'000.0 / 7.0);

        // Six finished kits, two of each shape: still no shape rate, but a pace for every shape.
        kits = threeSquareSamples().mid(0, 2);
        kits.append(finishedKit(finished, 6'000, 3h, DrillType::Round));
        kits.append(finishedKit(finished, 3'000, 1h, DrillType::CrystalRound));
        kits.append(finishedKit(finished, 2'000, 2h, DrillType::Special));
        kits.append(finishedKit(finished, 4'000, 2h, DrillType::CrystalSpecial));
        pace = paceFrom(kits, kPaceNow);
        QVERIFY(pace);
        QCOMPARE(pace->samples, 6);
        QVERIFY(pace->byShape.empty());
        QCOMPARE(pace->drillsPerHour, 35'000.0 / 12.0);
        QCOMPARE(estimateFor(kitOfDrills(35'000, DrillType::Special), *pace),
            std::optional(milliseconds(12h)));
    }

    void learnsAShapeRateOnlyFromThreeSamplesOfIt()
    {
        const QDateTime finished = localAt(2026, 1, 10);
        QList<Project> kits = threeSquareSamples();
        kits.append(finishedKit(finished, 6'000, 3h, DrillType::Round));
        std::optional<Pace> pace = paceFrom(kits, kPaceNow);
        QVERIFY(pace);
        QCOMPARE(pace->samples, 4);
        QCOMPARE(pace->byShape, (std::map<DrillShape, double> { { DrillShape::square, 5'000.0 } }));
        QCOMPARE(pace->drillsPerHour, 36'000.0 / 9.0);
        QCOMPARE(pace->forShape(DrillShape::square), 5'000.0);
        QCOMPARE(pace->forShape(DrillShape::round), 4'000.0);

        // A round kit is estimated at the overall rate, a square one at the square rate.
        QCOMPARE(estimateFor(kitOfDrills(8'000, DrillType::Round), *pace),
            std::optional(milliseconds(2h)));
        QCOMPARE(estimateFor(kitOfDrills(8'000, DrillType::Square), *pace),
            std::optional(milliseconds(2h)));
        QCOMPARE(estimateFor(kitOfDrills(12'000, DrillType::Round), *pace),
            std::optional(milliseconds(3h)));
        QCOMPARE(estimateFor(kitOfDrills(12'000, DrillType::Square), *pace),
            std::optional(milliseconds(2h)));
    }

    void learnsTheRateFromWholeSecondsOfWork()
    {
        // Three times 1 h 0.333 s is 10,800 whole seconds: exactly 3,000 drills an hour.
        const QDateTime finished = localAt(2026, 1, 10);
        QList<Project> kits;
        for (int i = 0; i < 3; ++i)
            kits.append(finishedKit(finished, 3'000, 1h + 333ms));
        QCOMPARE(paceFrom(kits, kPaceNow)->drillsPerHour, 3'000.0);
    }

    void estimatesWholeHours_data()
    {
        QTest::addColumn<Project>("kit");
        QTest::addColumn<double>("rate");
        QTest::addColumn<std::optional<milliseconds>>("estimate");
        const std::optional<milliseconds> none;
        QTest::newRow("50 drills at 2,000 an hour take at least an hour")
            << kitOfDrills(50) << 2'000.0 << std::optional(milliseconds(1h));
        QTest::newRow("a half hour rounds up")
            << kitOfDrills(3'000) << 2'000.0 << std::optional(milliseconds(2h));
        QTest::newRow("under a half hour rounds down")
            << kitOfDrills(2'999) << 2'000.0 << std::optional(milliseconds(1h));
        QTest::newRow("no drills") << kitWith(ProjectStatusTypes::started) << 2'000.0 << none;
        QTest::newRow("no rate") << kitOfDrills(3'000) << 0.0 << none;
        QTest::newRow("negative rate") << kitOfDrills(3'000) << -5.0 << none;
        QTest::newRow("rate not a number") << kitOfDrills(3'000) << kNaN << none;
    }
    void estimatesWholeHours()
    {
        QFETCH(Project, kit);
        QFETCH(double, rate);
        QFETCH(std::optional<milliseconds>, estimate);
        QCOMPARE(estimateFor(kit, Pace { rate, {}, 3 }), estimate);
    }

    void holdsAnAbsurdEstimateWithinTheDurationRange()
    {
        const std::optional<milliseconds> estimate
            = estimateFor(kitOfDrills(1e300), Pace { 0.001, {}, 3 });
        QVERIFY(estimate);
        QVERIFY(*estimate > milliseconds(std::chrono::hours(1'000'000'000)));
        QVERIFY(*estimate <= milliseconds::max());
        Project started = kitOfDrills(1e300);
        started.edit().workLogRecords = { sessionAt(localAt(2026, 1, 1), 2h) };
        QVERIFY(*remainingFor(started, Pace { 0.001, {}, 3 }) > milliseconds(0));
    }

    void leavesWhatRemainsOfTheEstimate_data()
    {
        QTest::addColumn<milliseconds>("worked");
        QTest::addColumn<milliseconds>("remaining");
        QTest::newRow("nothing worked") << 0ms << milliseconds(3h);
        QTest::newRow("part worked") << milliseconds(1h + 15min) << milliseconds(1h + 45min);
        QTest::newRow("more worked than estimated") << milliseconds(5h) << 0ms;
        QTest::newRow("an uncounted session does not shorten it")
            << milliseconds(13h) << milliseconds(3h);
    }
    void leavesWhatRemainsOfTheEstimate()
    {
        QFETCH(milliseconds, worked);
        QFETCH(milliseconds, remaining);
        Project kit = kitOfDrills(6'000);
        if (worked > 0ms)
            kit.edit().workLogRecords = { sessionAt(localAt(2026, 1, 1), worked) };
        QCOMPARE(remainingFor(kit, Pace { 2'000, {}, 3 }), std::optional(remaining));
        QCOMPARE(remainingFor(kitWith(ProjectStatusTypes::started), Pace { 2'000, {}, 3 }),
            std::optional<milliseconds>());
    }
};

MOSALO_TEST(StatsPaceTest)
#include "stats_pace_test.moc"
