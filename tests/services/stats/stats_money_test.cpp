/*
 * Checks the money, name, size and collection figures of the statistics against small hand-made
 * kits whose sums can be worked out by hand. The low-level rules come first (a kit's price, the
 * key of a name, name groups, size groups), then statsCollection and statsMoney, which give whole
 * results for a list of kits. Helpers build the kits and nearly every call to statsMoney gets the
 * same fixed "now", so the results don't hang on the day the tests run. No test changes shared
 * state, so they can run in any order.
 */
#include "services/stats/stats_money.h"

#include "models/project.h"
#include "services/stats/stats_kits.h"
#include "services/stats/stats_rules.h"
#include "support/test_registry.h"

#include <QTest>

#include <limits>

using namespace mosalo;
using namespace mosalo::test;

// QTest::addColumn and QFETCH carry values in a QVariant, so a column type needs a metatype. These
// declarations must stand at global scope, before the first use of the types as columns.
Q_DECLARE_METATYPE(QList<mosalo::StatsNameTotal>)
Q_DECLARE_METATYPE(mosalo::StatsNameKind)
Q_DECLARE_METATYPE(std::optional<mosalo::StatsSizeGroup>)

namespace mosalo {
// Shown by QCOMPARE when a grouping differs.
char *toString(const StatsNameTotal &total)
{
    // QCOMPARE finds this overload through the namespace of the argument and frees the returned
    // buffer itself. Key and name go in with one arg call, so a "%2" inside a key isn't taken for
    // the place of the name. A group of two kits reads "b/B/2/2".
    return QTest::toString(
        QStringLiteral("%1/%2/%3/%4").arg(total.key, total.name).arg(total.kits).arg(total.total));
}
} // namespace mosalo

namespace {

// Noon on 15 March 2026. It bounds the all-time bars, which end at 2026, while a year's spending
// still has twelve months although most of 2026 lies after it.
const QDateTime kMoneyNow = localAt(2026, 3, 15);
const Currency kEur = Currency::fromCode(QStringLiteral("EUR"));

using Names = QList<std::optional<QString>>;

// Gives every name an amount of 1.0, missing and blank ones too, so a group's total must come out
// equal to its number of kits.
QList<StatsNameEntry> entriesOf(const Names &names)
{
    QList<StatsNameEntry> entries;
    for (const std::optional<QString> &name : names)
        entries.append(StatsNameEntry { 1.0, name });
    return entries;
}

// The expected total is the count as a double, matching the 1.0 per name of entriesOf: three
// spellings of one shop give 3 kits and a total of 3.0.
StatsNameTotal group(const QString &key, const QString &name, int kits)
{
    return StatsNameTotal { key, name, kits, double(kits) };
}

// A kit ordered on `ordered` at `cost` in `currency` (none: the display currency).
Project boughtKit(const QDateTime &ordered,
    std::optional<double> cost,
    std::optional<QString> currency = std::nullopt,
    std::optional<QString> shop = std::nullopt)
{
    // The order date is the only date set here, and it is what places the spending in a period. An
    // invalid QDateTime may be passed for an undated kit; the field then holds an invalid date
    // rather than being empty.
    Project kit = kitWith(ProjectStatusTypes::receivedNotStarted);
    kit.edit().dateOrdered = ordered;
    kit.edit().cost = cost;
    kit.edit().currency = std::move(currency);
    kit.edit().obtainedFrom = std::move(shop);
    return kit;
}

// Dates the sale by the day the kit was finished and sets no order date. The cost thus counts
// towards the profit of the period but not towards its spending.
Project soldKit(const QDateTime &finished,
    std::optional<double> cost,
    std::optional<double> sale,
    std::optional<QString> currency = std::nullopt)
{
    Project kit = kitWith(ProjectStatusTypes::completedSold);
    kit.edit().dateFinished = finished;
    kit.edit().cost = cost;
    kit.edit().priceSold = sale;
    kit.edit().currency = std::move(currency);
    return kit;
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus "_data". Each QFETCH must
// repeat the name and type of a column exactly, or the row fails at run time.
class StatsMoneyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pricesAKit_data()
    {
        QTest::addColumn<std::optional<double>>("cost");
        QTest::addColumn<std::optional<double>>("shipping");
        QTest::addColumn<std::optional<double>>("tax");
        QTest::addColumn<std::optional<double>>("price");
        // Rows are checked against the column's type as they are streamed, so an empty value has
        // to be a typed optional, not a bare std::nullopt.
        const std::optional<double> none;
        QTest::newRow("cost and shipping")
            << std::optional(25.0) << std::optional(5.0) << none << std::optional(30.0);
        // A typed 0 is a known price of 0, unlike no price at all, so a free kit still has a cost.
        QTest::newRow("only a tax of 0 is a price")
            << none << none << std::optional(0.0) << std::optional(0.0);
        QTest::newRow("nothing typed") << none << none << none << none;
        // In binary 0.1 + 0.2 is 0.30000000000000004. Optionals are compared with ==, without the
        // tolerance QCOMPARE has for plain doubles, so the sum must be rounded to match 0.3.
        QTest::newRow("cents without binary noise")
            << std::optional(0.1) << std::optional(0.2) << none << std::optional(0.3);
        QTest::newRow("a part that is not a number is missing")
            << std::optional(kNaN) << std::optional(5.0) << none << std::optional(5.0);
        // Negative, infinite and NaN parts are each dropped. With none left the price is missing,
        // not 0.
        QTest::newRow("only broken parts")
            << std::optional(-3.0) << std::optional(std::numeric_limits<double>::infinity())
            << std::optional(kNaN) << none;
    }
    void pricesAKit()
    {
        QFETCH(std::optional<double>, cost);
        QFETCH(std::optional<double>, shipping);
        QFETCH(std::optional<double>, tax);
        QFETCH(std::optional<double>, price);
        Project kit = kitWith(ProjectStatusTypes::started);
        kit.edit().cost = cost;
        kit.edit().shippingCost = shipping;
        kit.edit().taxCost = tax;
        QCOMPARE(kitCost(kit), price);
    }

    void keysNames_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<StatsNameKind>("kind");
        QTest::addColumn<std::optional<QString>>("key");
        const auto shop = StatsNameKind::shop;
        const auto artist = StatsNameKind::artist;
        const std::optional<QString> clubKey = QStringLiteral("diamond art club");
        QTest::newRow("short form of a shop") << std::optional<QString>("DAC") << shop << clubKey;
        // The key is trimmed, lower-cased and has each run of white space, tabs included, cut to
        // one space.
        QTest::newRow("long form, odd spacing and case")
            << std::optional<QString>("  diamond\tART   club ") << shop << clubKey;
        // Tidying alone would give "diamondartclub", so this form has to be mapped to the shop's
        // key just as "DAC" is.
        QTest::newRow("long form without spaces")
            << std::optional<QString>("DiamondArtClub") << shop << clubKey;
        QTest::newRow("other shop") << std::optional<QString>(" Sparkle   Shop\n") << shop
                                    << std::optional<QString>("sparkle shop");
        // The same letters as a shop give the key "diamond art club". The kind decides, so an
        // artist called "dac" isn't merged with the shop.
        QTest::newRow("an artist is never aliased")
            << std::optional<QString>("dac") << artist << std::optional<QString>("dac");
        // White space alone gives no key, as a missing name does, and so can't form a group with
        // an empty name.
        QTest::newRow("blank") << std::optional<QString>(" \t ") << shop
                               << std::optional<QString>();
        QTest::newRow("missing") << std::optional<QString>() << artist << std::optional<QString>();
    }
    void keysNames()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(StatsNameKind, kind);
        QFETCH(std::optional<QString>, key);
        QCOMPARE(statsNameKey(name, kind), key);
    }

    void groupsNames_data()
    {
        QTest::addColumn<Names>("names");
        QTest::addColumn<StatsNameKind>("kind");
        QTest::addColumn<QList<StatsNameTotal>>("groups");
        const QString club = QStringLiteral("diamond art club");
        // Each spelling occurs once and "DAC" comes first, yet the long form is shown: the first
        // of equals doesn't win for this shop.
        QTest::newRow("short and long forms of a shop")
            << Names { "DAC", "Diamond Art Club", "diamondartclub" } << StatsNameKind::shop
            << QList { group(club, "Diamond Art Club", 3) };
        QTest::newRow("case and spacing, the first of equals shown")
            << Names { "Sparkle Shop", "sparkle shop", "SPARKLE SHOP " } << StatsNameKind::shop
            << QList { group("sparkle shop", "Sparkle Shop", 3) };
        // "sparkle shop" occurs twice and the others once, so it is shown although it is met
        // third. The double space changes the spelling but not the key.
        QTest::newRow("the most used spelling shown")
            << Names { "Sparkle Shop", "SPARKLE  SHOP", "sparkle shop", "sparkle shop" }
            << StatsNameKind::shop << QList { group("sparkle shop", "sparkle shop", 4) };
        QTest::newRow("artists keep their spelling")
            << Names { "dac", "Diamond Art Club" } << StatsNameKind::artist
            << QList { group("dac", "dac", 1), group(club, "Diamond Art Club", 1) };
        // "b" comes before "a", so the order isn't alphabetical. The missing and the blank name
        // add no group and no count.
        QTest::newRow("keys in the order first met, blanks skipped")
            << Names { "B", std::nullopt, "a", "  ", "b" } << StatsNameKind::artist
            << QList { group("b", "B", 2), group("a", "a", 1) };
    }
    void groupsNames()
    {
        QFETCH(Names, names);
        QFETCH(StatsNameKind, kind);
        QFETCH(QList<StatsNameTotal>, groups);
        QCOMPARE(groupStatsNames(entriesOf(names), kind), groups);
    }

    void groupsSizes_data()
    {
        QTest::addColumn<PictureDimensions>("dimensions");
        QTest::addColumn<std::optional<StatsSizeGroup>>("size");
        const auto cm = SizeMeasureUnit::cm;
        // The upper bounds belong to the smaller group: 1600 cm² is still small and 3600 still
        // medium, while 40 x 40.1 = 1604 and 60 x 60.1 = 3606 fall in the next one.
        QTest::newRow("40 x 40 cm is exactly 1600")
            << canvas(40, 40, cm) << std::optional(StatsSizeGroup::small);
        QTest::newRow("40 x 40.1 cm")
            << canvas(40, 40.1, cm) << std::optional(StatsSizeGroup::medium);
        QTest::newRow("60 x 60 cm is exactly 3600")
            << canvas(60, 60, cm) << std::optional(StatsSizeGroup::medium);
        QTest::newRow("60 x 60.1 cm")
            << canvas(60, 60.1, cm) << std::optional(StatsSizeGroup::large);
        // 16 in is 40.64 cm, and 40.64 squared is about 1651.6. Without the conversion the area
        // would be 256 and the kit small.
        QTest::newRow("16 x 16 in is 1651.6 cm²")
            << canvas(16, 16, SizeMeasureUnit::inch) << std::optional(StatsSizeGroup::medium);
        // A side of 0 gives no group; an area of 0 must not count as small.
        QTest::newRow("no size") << canvas(0, 40, cm) << std::optional<StatsSizeGroup>();
    }
    void groupsSizes()
    {
        QFETCH(PictureDimensions, dimensions);
        QFETCH(std::optional<StatsSizeGroup>, size);
        Project kit = kitWith(ProjectStatusTypes::started);
        kit.edit().dimensions = dimensions;
        QCOMPARE(sizeGroupOf(kit), size);
    }

    void describesTheCollection()
    {
        QList<Project> kits;
        const auto add = [&kits](DrillType type,
                             std::optional<PictureDimensions> size,
                             QStringList tags,
                             std::optional<QString> shop,
                             std::optional<QString> artist) {
            Project kit = kitWith(ProjectStatusTypes::started);
            kit.edit().drillType = type;
            kit.edit().dimensions = size;
            kit.edit().tags = tags;
            kit.edit().obtainedFrom = shop;
            kit.edit().artistName = artist;
            kits.append(kit);
        };
        // The four kits cover several rules at once: a crystal round drill, a repeated tag, a kit
        // without a size, two spellings of one shop, and "dac" as an artist beside "DAC" as a
        // shop.
        add(DrillType::CrystalRound,
            canvas(30, 40, SizeMeasureUnit::cm),
            { "t1", "t2", "t1" },
            "Zebra Crafts",
            "dac");
        add(DrillType::Round, std::nullopt, { "t2" }, "DAC", std::nullopt);
        add(DrillType::Square,
            canvas(90, 90, SizeMeasureUnit::cm),
            { "t2", "t3" },
            "Apple Art",
            "Anna");
        add(DrillType::Round, canvas(50, 50, SizeMeasureUnit::cm), {}, "diamond art club", "anna");

        const StatsCollection collection = statsCollection(kits);
        QCOMPARE(collection.kits, 4);
        // CrystalRound counts as round, which makes 3 with the two Round kits. A shape no kit has
        // keeps its entry with 0.
        QCOMPARE(collection.shapes,
            (std::map<DrillShape, int> {
                { DrillShape::square, 1 }, { DrillShape::round, 3 }, { DrillShape::special, 0 } }));
        // The areas are 1200, 8100 and 2500 cm², one for each group. The kit without a size is in
        // none, so the sizes add up to 3 of the 4 kits.
        QCOMPARE(collection.sizes,
            (std::map<StatsSizeGroup, int> { { StatsSizeGroup::small, 1 },
                { StatsSizeGroup::medium, 1 },
                { StatsSizeGroup::large, 1 } }));
        // A tag given twice to one kit counts once; most used first.
        QCOMPARE(collection.tags,
            (QList<StatsTagCount> {
                StatsTagCount { "t2", 3 }, StatsTagCount { "t1", 1 }, StatsTagCount { "t3", 1 } }));
        // Most kits first, equal counts by the name shown.
        QCOMPARE(collection.shops,
            (QList<StatsNameTotal> {
                StatsNameTotal { "diamond art club", "Diamond Art Club", 2, 0 },
                StatsNameTotal { "apple art", "Apple Art", 1, 0 },
                StatsNameTotal { "zebra crafts", "Zebra Crafts", 1, 0 } }));
        // "Anna" and "anna" are one artist, shown as first met; the kit without an artist is left
        // out. Totals are 0 in these lists, which count kits and not money.
        QCOMPARE(collection.artists,
            (QList<StatsNameTotal> {
                StatsNameTotal { "anna", "Anna", 2, 0 }, StatsNameTotal { "dac", "dac", 1, 0 } }));
    }

    void describesAnEmptyCollection()
    {
        const StatsCollection collection = statsCollection({});
        QCOMPARE(collection.kits, 0);
        // Readers of the maps can rely on an entry for each shape and size even when there are no
        // kits.
        QCOMPARE(collection.shapes.size(), size_t(3));
        QCOMPARE(collection.sizes.size(), size_t(3));
        QVERIFY(collection.tags.isEmpty() && collection.shops.isEmpty());
    }

    void countsSpendingOfThePeriod()
    {
        const QList<Project> kits {
            boughtKit(localAt(2026, 1, 5), 25.0, std::nullopt, "DAC"),
            boughtKit(localAt(2026, 3, 2), 40.0, "USD", "Sparkle"),
            boughtKit(localAt(2026, 3, 9), 10.0, std::nullopt, "Diamond Art Club"),
            boughtKit(localAt(2026, 2, 1), 70.0, "EUR", "Sparkle"),
            boughtKit(localAt(2026, 2, 1), std::nullopt),
            boughtKit(localAt(2025, 6, 1), 1'000.0),
        };
        // Of the six kits the one from 2025 is outside the year, leaving 5. One of those has no
        // cost, so 4 are priced, and 3 of them are in dollars, counting those without a currency:
        // 25 + 40 + 10 = 75.
        const StatsMoney money = statsMoney(kits, StatsYear { 2026 }, kUsd, 2024, kMoneyNow);
        QCOMPARE(money.kits, 5);
        QCOMPARE(money.pricedKits, 4);
        QCOMPARE(money.pricedInCurrency, 3);
        QCOMPARE(money.spent, 75.0);
        // Index 0 is January. March holds 40 + 10 = 50, and February stays 0 because its 70 is in
        // euros. Months without spending keep their bar.
        QList<double> months(12, 0.0);
        months[0] = 25.0;
        months[2] = 50.0;
        QList<double> spending;
        for (const StatsBucket &bucket : money.spending)
            spending << bucket.value;
        QCOMPARE(spending, months);
        // The euro kit stays out of the shops; the rest by total, largest first.
        QCOMPARE(money.topShops,
            (QList<StatsNameTotal> { StatsNameTotal { "sparkle", "Sparkle", 1, 40.0 },
                StatsNameTotal { "diamond art club", "Diamond Art Club", 2, 35.0 } }));
        // The fields after the currency are the amount spent, its number of kits, the amount
        // earned and its number of kits.
        QCOMPARE(money.otherCurrencies,
            (QList<StatsCurrencyTotal> { StatsCurrencyTotal { kEur, 70.0, 1, 0.0, 0 } }));

        // All time takes every kit, an undated one too, and one bar per year.
        QList<Project> allKits = kits;
        allKits.append(boughtKit(QDateTime(), 5.0));
        // The spending is 75 + 1000 + 5 = 1080 dollars over 7 kits. The undated 5 has no year to
        // go to, so the bars add up to only 1075.
        const StatsMoney allTime = statsMoney(allKits, StatsAllTime {}, kUsd, 2025, kMoneyNow);
        QCOMPARE(allTime.kits, 7);
        QCOMPARE(allTime.spent, 1'080.0);
        QCOMPARE(allTime.spending,
            (QList<StatsBucket> { StatsBucket { 2025, std::nullopt, 1'000.0 },
                StatsBucket { 2026, std::nullopt, 75.0 } }));
    }

    void aKitWithoutCurrencyFollowsTheDisplayCurrency()
    {
        const QList<Project> kits { boughtKit(localAt(2026, 1, 5), 10.0),
            boughtKit(localAt(2026, 1, 6), 20.0, "EUR") };
        const StatsMoney inDollars
            = statsMoney(kits, StatsAllTime {}, kUsd, std::nullopt, kMoneyNow);
        QCOMPARE(inDollars.spent, 10.0);
        QCOMPARE(inDollars.otherCurrencies.size(), 1);
        QCOMPARE(inDollars.otherCurrencies.first().currency, kEur);
        // The same kits seen in euros: the kit without a currency now counts as 10 euros, with no
        // conversion, and the sum is 10 + 20 = 30.
        const StatsMoney inEuros = statsMoney(kits, StatsAllTime {}, kEur, std::nullopt, kMoneyNow);
        QCOMPARE(inEuros.spent, 30.0);
        QCOMPARE(inEuros.pricedInCurrency, 2);
        QVERIFY(inEuros.otherCurrencies.isEmpty());
    }

    void ordersOtherCurrenciesBySpendingThenCode()
    {
        const QDateTime day = localAt(2026, 1, 5);
        // GBP leads with 20 spent; CAD and EUR tie at 10 and go by code. JPY has earned 15 but
        // spent nothing, so it comes last: earnings don't affect the order.
        const QList<Project> kits { boughtKit(day, 10.0, "EUR"),
            boughtKit(day, 10.0, "CAD"),
            boughtKit(day, 20.0, "GBP"),
            soldKit(day, std::nullopt, 15.0, "JPY") };
        QStringList codes;
        for (const StatsCurrencyTotal &total :
            statsMoney(kits, StatsYear { 2026 }, kUsd, std::nullopt, kMoneyNow).otherCurrencies)
            codes << total.currency.code;
        QCOMPARE(codes, (QStringList { "GBP", "CAD", "EUR", "JPY" }));
    }

    void countsSalesAndProfit_data()
    {
        QTest::addColumn<QList<Project>>("kits");
        QTest::addColumn<double>("earned");
        QTest::addColumn<int>("soldKits");
        QTest::addColumn<std::optional<double>>("profit");
        QTest::addColumn<int>("soldWithCost");
        const QDateTime day = localAt(2026, 2, 1);
        // The kit counts as sold, but without a cost there is nothing to base a profit on, so the
        // profit is missing rather than 0.
        QTest::newRow("sold without a sale price")
            << QList { soldKit(day, std::nullopt, std::nullopt) } << 0.0 << 1
            << std::optional<double>() << 0;
        // With a known cost a missing sale price counts as 0, which gives a loss of 40.
        QTest::newRow("a price of 40 and no sale price")
            << QList { soldKit(day, 40.0, std::nullopt) } << 0.0 << 1 << std::optional(-40.0) << 1;
        // Both sales are earned, 100 + 30 = 130, but the second kit has no cost. The profit is 100
        // - 40 = 60 over one kit; taking the 30 in would overstate it.
        QTest::newRow("profit only over priced sold kits")
            << QList { soldKit(day, 40.0, 100.0), soldKit(day, std::nullopt, 30.0) } << 130.0 << 2
            << std::optional(60.0) << 1;
        QTest::newRow("a broken sale price counts as none")
            << QList { soldKit(day, 10.0, kNaN) } << 0.0 << 1 << std::optional(-10.0) << 1;
        // A sale in euros leaves all the dollar figures untouched, the number of sold kits
        // included.
        QTest::newRow("another currency earns apart") << QList { soldKit(day, 40.0, 100.0, "EUR") }
                                                      << 0.0 << 0 << std::optional<double>() << 0;
        QTest::newRow("sold in another year") << QList { soldKit(localAt(2025, 2, 1), 40.0, 100.0) }
                                              << 0.0 << 0 << std::optional<double>() << 0;
    }
    void countsSalesAndProfit()
    {
        QFETCH(QList<Project>, kits);
        QFETCH(double, earned);
        QFETCH(int, soldKits);
        QFETCH(std::optional<double>, profit);
        QFETCH(int, soldWithCost);
        const StatsMoney money
            = statsMoney(kits, StatsYear { 2026 }, kUsd, std::nullopt, kMoneyNow);
        QCOMPARE(money.earned, earned);
        QCOMPARE(money.soldKits, soldKits);
        QCOMPARE(money.profit, profit);
        QCOMPARE(money.soldWithCost, soldWithCost);
    }

    void keepsSalesInAnotherCurrencyUnderThatCurrency()
    {
        const QList<Project> kits { soldKit(localAt(2026, 2, 1), 40.0, 100.0, "EUR") };
        const StatsMoney money
            = statsMoney(kits, StatsYear { 2026 }, kUsd, std::nullopt, kMoneyNow);
        // The sale of 100 is listed with one sold kit. The cost of 40 doesn't appear as spending,
        // since the kit was given no order date in the year.
        QCOMPARE(money.otherCurrencies,
            (QList<StatsCurrencyTotal> { StatsCurrencyTotal { kEur, 0.0, 0, 100.0, 1 } }));
    }

    void countsKitsGivenAwayInThePeriod()
    {
        Project gifted = kitWith(ProjectStatusTypes::completedGifted);
        gifted.edit().dateFinished = localAt(2026, 1, 3);
        Project earlier = gifted;
        // Half an hour before the new year in local time. West of Greenwich this moment is already
        // 2026 in UTC, so the year must be taken from the local date.
        earlier.edit().dateFinished = localAt(2025, 12, 31, 23, 30);
        Project kept = gifted;
        // Same date as the gifted kit, so only the status keeps it out of both counts: 1 for the
        // year, 2 for all time with the earlier gift.
        kept.edit().status = ProjectStatusTypes::completedKept;
        const QList<Project> kits { gifted, earlier, kept };
        QCOMPARE(statsMoney(kits, StatsYear { 2026 }, kUsd, std::nullopt, kMoneyNow).givenAway, 1);
        QCOMPARE(statsMoney(kits, StatsAllTime {}, kUsd, std::nullopt, kMoneyNow).givenAway, 2);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a source
// file; without it the meta-object through which Qt Test finds the slots would be undefined.
MOSALO_TEST(StatsMoneyTest)
#include "stats_money_test.moc"
