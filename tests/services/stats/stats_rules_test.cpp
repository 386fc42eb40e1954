/*
 * Checks the date and bucket rules of the statistics against fixed dates, so no result depends on
 * the day of the run. A slot ending in _data fills a table, and the slot named like it without the
 * ending runs once per row; the other two slots hold their cases in the body. Year limits and
 * buckets take kRulesNow as the present. Years and months are counted in local time, and the
 * expected values need a local time five hours behind UTC at the turn of the year.
 */
#include "services/stats/stats_rules.h"

#include "models/project.h"
#include "services/stats/stats_kits.h"
#include "support/metatypes.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;
using namespace mosalo::test;

// QTest keeps table values by metatype, and both types are columns in the tables below.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(QList<mosalo::StatsBucketEntry>)

namespace {

// Its year, 2026, is the last plausible year and the last bucket of all time, so moving it means
// changing those rows too.
const QDateTime kRulesNow = localAt(2026, 3, 15, 9, 30);

} // namespace

class StatsRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsMonthsBack_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("same day a year back")
            << localAt(2026, 3, 15, 9, 30, 5) << 12 << localAt(2025, 3, 15, 9, 30, 5);
        // 29 February 2023 does not exist, so the surplus day runs on into 1 March.
        // QDateTime::addMonths would stop at 28 February and fail this row.
        QTest::newRow("29 February less a year rolls into March")
            << localAt(2024, 2, 29, 8) << 12 << localAt(2023, 3, 1, 8);
        // February 2026 has 28 days, so day 31 runs three days over and lands on 3 March.
        QTest::newRow("31 March less a month")
            << localAt(2026, 3, 31, 8) << 1 << localAt(2026, 3, 3, 8);
        QTest::newRow("across two year ends")
            << localAt(2026, 1, 10, 23, 59, 59) << 24 << localAt(2024, 1, 10, 23, 59, 59);
        QTest::newRow("milliseconds are dropped")
            << localAt(2026, 6, 15, 10).addMSecs(999) << 24 << localAt(2024, 6, 15, 10);
        // 03:00 UTC on 1 January 2026 is 22:00 on 31 December 2025 here, and twelve months less is
        // 31 December 2024.
        QTest::newRow("from a UTC time, in local time")
            << QDateTime(QDate(2026, 1, 1), QTime(3, 0), Qt::UTC) << 12
            << localAt(2024, 12, 31, 22);
    }
    void countsMonthsBack()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, months);
        QFETCH(QDateTime, expected);
        const QDateTime back = monthsBefore(now, months);
        QCOMPARE(back, expected);
        // QDateTime compares instants, so the check above would also pass for a result held in
        // UTC.
        QCOMPARE(back.timeSpec(), Qt::LocalTime);
    }

    void placesDatesInPeriods_data()
    {
        QTest::addColumn<StatsPeriod>("period");
        QTest::addColumn<std::optional<QDateTime>>("date");
        QTest::addColumn<bool>("inside");
        const std::optional<QDateTime> none;
        const StatsPeriod year2025 = StatsYear { 2025 };
        QTest::newRow("all time takes a missing date")
            << StatsPeriod(StatsAllTime {}) << none << true;
        QTest::newRow("all time takes an invalid date")
            << StatsPeriod(StatsAllTime {}) << std::optional(QDateTime()) << true;
        QTest::newRow("a year takes no missing date") << year2025 << none << false;
        QTest::newRow("a year takes no invalid date")
            << year2025 << std::optional(QDateTime()) << false;
        // 23:30 here is 04:30 UTC on 1 January 2026, so a year read in UTC would put the date
        // outside 2025.
        QTest::newRow("late on 31 December local, already the next year in UTC")
            << year2025 << std::optional(localAt(2025, 12, 31, 23, 30)) << true;
        QTest::newRow("the same instant held in UTC")
            << year2025 << std::optional(localAt(2025, 12, 31, 23, 30).toUTC()) << true;
        // The end of a year is exclusive: its first instant outside is the next midnight.
        QTest::newRow("midnight of the next year")
            << year2025 << std::optional(localAt(2026, 1, 1, 0, 0)) << false;
    }
    void placesDatesInPeriods()
    {
        QFETCH(StatsPeriod, period);
        QFETCH(std::optional<QDateTime>, date);
        QFETCH(bool, inside);
        QCOMPARE(liesInPeriod(period, date), inside);
    }

    void tellsPeriodsApart()
    {
        QVERIFY(StatsPeriod(StatsYear { 2025 }) == StatsPeriod(StatsYear { 2025 }));
        QVERIFY(StatsPeriod(StatsYear { 2025 }) != StatsPeriod(StatsYear { 2024 }));
        QVERIFY(StatsPeriod(StatsAllTime {}) == StatsPeriod(StatsAllTime {}));
        QVERIFY(StatsPeriod(StatsYear { 2025 }) != StatsPeriod(StatsAllTime {}));
    }

    void believesYearsFrom2000ToNow_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("plausible");
        QTest::newRow("1999") << 1999 << false;
        QTest::newRow("2000") << 2000 << true;
        QTest::newRow("the current year") << 2026 << true;
        QTest::newRow("next year") << 2027 << false;
    }
    void believesYearsFrom2000ToNow()
    {
        QFETCH(int, year);
        QFETCH(bool, plausible);
        QCOMPARE(isPlausibleYear(year, kRulesNow), plausible);
    }

    // The order date wins over the date received, which is only the fallback. The steps edit one
    // kit in turn, so each builds on the dates set before it.
    void takesThePurchaseDate()
    {
        Project kit = kitWith(ProjectStatusTypes::started);
        QCOMPARE(purchaseDateOf(kit), std::optional<QDateTime>());
        kit.edit().dateReceived = localAt(2025, 2, 1);
        QCOMPARE(purchaseDateOf(kit), std::optional(localAt(2025, 2, 1)));
        kit.edit().dateOrdered = localAt(2025, 1, 20);
        QCOMPARE(purchaseDateOf(kit), std::optional(localAt(2025, 1, 20)));
        kit.edit().dateOrdered = QDateTime(); // an invalid stored date is no date
        QCOMPARE(purchaseDateOf(kit), std::optional(localAt(2025, 2, 1)));
    }

    void fillsBuckets_data()
    {
        QTest::addColumn<StatsPeriod>("period");
        QTest::addColumn<QList<StatsBucketEntry>>("entries");
        QTest::addColumn<std::optional<int>>("firstKitYear");
        QTest::addColumn<QList<StatsBucket>>("buckets");
        // The values are powers of two, so a sum tells which entries went into it: 7.0 can only be
        // 1, 2 and 4.
        const QList<StatsBucketEntry> entries {
            { localAt(2025, 3, 1), 1.0 },
            { localAt(2025, 3, 31, 23, 59), 2.0 },
            { localAt(2025, 12, 31, 23, 30), 4.0 },
            { localAt(2024, 7, 1), 8.0 },
            { localAt(2022, 7, 1), 16.0 },
            { std::nullopt, 32.0 },
        };
        QList<StatsBucket> months;
        for (int month = 1; month <= 12; ++month)
            months.append(StatsBucket { 2025, month, 0.0 });
        // The index is the month less one. March takes 1.0 and 2.0, its last minutes included, and
        // December takes 4.0; other years and the undated entry add nothing.
        months[2].value = 3.0;
        months[11].value = 4.0;
        QTest::newRow("a year by local month")
            << StatsPeriod(StatsYear { 2025 }) << entries << std::optional<int>() << months;
        // The 16.0 of 2022 lies before the first kit year and the 32.0 has no date, so both drop
        // out. Years without entries keep a bucket of zero.
        QTest::newRow("all time from the first kit year")
            << StatsPeriod(StatsAllTime {}) << entries << std::optional(2023)
            << QList<StatsBucket> { { 2023, std::nullopt, 0.0 },
                   { 2024, std::nullopt, 8.0 },
                   { 2025, std::nullopt, 7.0 },
                   { 2026, std::nullopt, 0.0 } };
        // With no first year the range is the current year alone, so even the dated entries of
        // 2024 and 2025 are left out.
        QTest::newRow("all time without a first kit year")
            << StatsPeriod(StatsAllTime {}) << entries << std::optional<int>()
            << QList<StatsBucket> { { 2026, std::nullopt, 0.0 } };
        // The bound leaves 27 buckets; counting from the year -50,000 would make more than 52,000.
        QTest::newRow("a first year far in the past is held to 2000")
            << StatsPeriod(StatsAllTime {}) << QList<StatsBucketEntry>() << std::optional(-50'000)
            << [] {
                   QList<StatsBucket> years;
                   for (int year = 2000; year <= 2026; ++year)
                       years.append(StatsBucket { year, std::nullopt, 0.0 });
                   return years;
               }();
    }
    void fillsBuckets()
    {
        QFETCH(StatsPeriod, period);
        QFETCH(QList<StatsBucketEntry>, entries);
        QFETCH(std::optional<int>, firstKitYear);
        QFETCH(QList<StatsBucket>, buckets);
        QCOMPARE(statsBuckets(period, entries, firstKitYear, kRulesNow), buckets);
    }
};

// The class has Q_OBJECT and is defined in a source file, so its moc output is included after it.
MOSALO_TEST(StatsRulesTest)
#include "stats_rules_test.moc"
