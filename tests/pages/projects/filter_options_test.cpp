/*
 * Exercises filter options one at a time: which kits they pass, which chip and list texts they
 * give, and how they come back from their JSON map. Most checks are pairs of slots in which Qt
 * Test runs the `_data` slot first to fill a table, then calls the slot of the same name once per
 * row, which fetches columns by the names declared there. Small helpers build the input, so a row
 * states just the values it is about. The rows share no mutable fixture. What they do share is the
 * process-wide default locale, set before the first test and changed back after the last.
 */
#include "pages/projects/filter_options.h"

#include "l10n/texts/projects_texts.h"
#include "models/project.h"
#include "pages/projects/projects_filter_all_options.h"
#include "support/log_capture.h"
#include "support/metatypes.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QLocale>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace mosalo;

// Qt Test stores column values by meta type, so a type used with addColumn and QFETCH has to be
// declared to QMetaType. The macro specialises a Qt template and must therefore stand outside any
// namespace, before the test class uses the types.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(mosalo::FilterOption)
Q_DECLARE_METATYPE(mosalo::Project)
Q_DECLARE_METATYPE(mosalo::DatesFilterOptionType)

namespace {

// Builds a kit by letting the callback edit default-constructed fields, which are then moved into
// the Project. Whatever the callback leaves alone keeps its default, so a row differs from
// `Project()` in the named fields only.
template <class Change>
Project kitWith(Change &&change)
{
    ProjectFields fields;
    change(fields);
    return Project(std::move(fields));
}

Tag tag(const char *id, const char *label, double position)
{
    Tag made;
    made.id = QString::fromLatin1(id);
    made.label = QString::fromLatin1(label);
    made.position = position;
    return made;
}

// Sets the dimensions even when a side is missing. A kit with one side is thus a different case
// from `Project()`, where no dimensions are set here at all, and the rows below test both.
Project kitSized(std::optional<double> width, std::optional<double> height, SizeMeasureUnit unit)
{
    // Capturing by reference works because kitWith calls the lambda before it returns, while the
    // parameters are still alive.
    return kitWith([&](ProjectFields &k) {
        k.dimensions = PictureDimensions { width, height, unit };
    });
}

// Gives a date and time in the local zone. The extra milliseconds are added to the QTime, which
// wraps at midnight without moving the date, so they must stay within the day: 23:59 plus 59'999
// ms is 23:59:59.999.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute).addMSecs(ms));
}

// Uses a fixed id and no title, because the size rows look at the unit and the bounds alone.
// Either bound may be absent, which leaves that end open.
FilterOption sizeOption(SizeMeasureUnit unit, std::optional<double> min, std::optional<double> max)
{
    return std::make_shared<SizeFilterOption>(unit, QStringLiteral("size"), std::nullopt, min, max);
}

} // namespace

// What one option lets through, its texts and its map form.
class FilterOptionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The default locale applies to the whole process. Fixing it keeps text formatted through a
    // default-constructed QLocale the same on machines with other regional settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Puts the system locale back so that a test object run later in the same process does not
    // inherit US English.
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    // The rule under test: at least one side must reach the minimum and at least one side must
    // stay within the maximum, and these may be different sides. For 10x50 against 20-40, 50 meets
    // the minimum and 10 meets the maximum, so the kit passes although neither side lies in the
    // range.
    void sizeOptionMeetsEachBoundWithEitherSide_data()
    {
        QTest::addColumn<Project>("kit");
        QTest::addColumn<FilterOption>("option");
        QTest::addColumn<bool>("passes");
        const auto cm = SizeMeasureUnit::cm;
        const auto inch = SizeMeasureUnit::inch;
        QTest::newRow("10x50 cm passes 20-40 cm with different sides")
            << kitSized(10, 50, cm) << sizeOption(cm, 20, 40) << true;
        // Both 10 and 15 are under 20. They do meet the maximum, so the minimum alone decides this
        // row.
        QTest::newRow("10x15 cm reaches no minimum of 20")
            << kitSized(10, 15, cm) << sizeOption(cm, 20, 40) << false;
        // The mirror case: 45 and 50 both meet the minimum of 20, but neither is within 40.
        QTest::newRow("45x50 cm stays under no maximum of 40")
            << kitSized(45, 50, cm) << sizeOption(cm, 20, 40) << false;
        // Bounds are taken into the kit's unit before comparing: 20 cm times 0.4 is 8 inch, and
        // the shorter side of 20 inch exceeds that. Comparing the bare numbers would let 20 pass
        // against 20.
        QTest::newRow("20x30 inch fails less than 20 cm (8 inch)")
            << kitSized(20, 30, inch) << sizeOption(cm, std::nullopt, 20) << false;
        QTest::newRow("6x30 inch passes less than 20 cm")
            << kitSized(6, 30, inch) << sizeOption(cm, std::nullopt, 20) << true;
        // Equality with a bound counts as meeting it, here at the maximum and in the next row at
        // the minimum.
        QTest::newRow("60x60 cm passes 40-60 cm inclusively")
            << kitSized(60, 60, cm) << sizeOption(cm, 40, 60) << true;
        QTest::newRow("60x60 cm passes more than 60 cm inclusively")
            << kitSized(60, 60, cm) << sizeOption(cm, 60, std::nullopt) << true;
        // 8 and 16 inch become 20 and 40 cm with the factor 2.5, and both 25 and 35 lie between
        // them.
        QTest::newRow("25x35 cm passes the inch preset 8-16")
            << kitSized(25, 35, cm) << sizeOption(inch, 8, 16) << true;
        QTest::newRow("10x12 inch passes the cm preset 20-40")
            << kitSized(10, 12, inch) << sizeOption(cm, 20, 40) << true;
        // The kit sits exactly on the converted bound to pin the factor. 8 times 2.5 is 20, which
        // 20 cm meets; with 2.54 the minimum would be 20.32 and the kit would fail.
        QTest::newRow("inch bounds become cm with 2.5, not 2.54")
            << kitSized(20, 20, cm) << sizeOption(inch, 8, 16) << true;
        // The same idea in the other direction: 40 times 0.4 is 16, so 16 inch meets the maximum.
        // Dividing by 2.54 would give about 15.75 and turn the kit away.
        QTest::newRow("cm bounds become inch with 0.4, not 1/2.54")
            << kitSized(16, 16, inch) << sizeOption(cm, 20, 40) << true;
        // A size option without bounds still demands dimensions, so it does not behave like the
        // "any" option.
        QTest::newRow("without dimensions")
            << Project() << sizeOption(cm, std::nullopt, std::nullopt) << false;
        // The width of 30 would satisfy the maximum of 40 by itself. The row fails because both
        // sides have to be known before a comparison counts, and the next row shows the same for a
        // lone height.
        QTest::newRow("with only a width")
            << kitSized(30, std::nullopt, cm) << sizeOption(cm, std::nullopt, 40) << false;
        QTest::newRow("with only a height")
            << kitSized(std::nullopt, 30, cm) << sizeOption(cm, 20, std::nullopt) << false;
    }
    void sizeOptionMeetsEachBoundWithEitherSide()
    {
        QFETCH(Project, kit);
        QFETCH(FilterOption, option);
        QFETCH(bool, passes);
        QCOMPARE(option->isPass(kit), passes);
    }

    // Covers the options that compare a single number. The value must exist and lie between the
    // bounds, both ends included, and an absent bound leaves its end open.
    void rangeOptionsNeedTheValueWithinInclusiveBounds_data()
    {
        QTest::addColumn<Project>("kit");
        QTest::addColumn<FilterOption>("option");
        QTest::addColumn<bool>("passes");
        // The explicit return type matters: a value streamed into a row must have exactly the type
        // of its column, and a shared_ptr to the derived class is not a FilterOption.
        const auto price
            = [](std::optional<double> min, std::optional<double> max) -> FilterOption {
            return std::make_shared<PriceFilterOption>(QStringLiteral("p"), std::nullopt, min, max);
        };
        const auto drills
            = [](std::optional<double> min, std::optional<double> max) -> FilterOption {
            return std::make_shared<NumberOfDrillsFilterOption>(
                QStringLiteral("d"), std::nullopt, min, max);
        };
        const auto costing = [](std::optional<double> cost) {
            return kitWith([&](ProjectFields &k) {
                k.cost = cost;
                // Shipping and tax are set in all the cost rows so that adding them would show. A
                // cost of 9 would become 16 and fail "up to 10", yet the row expects it to pass.
                k.shippingCost = 5.0;
                k.taxCost = 2.0;
            });
        };
        QTest::newRow("cost of exactly 10 passes up to 10")
            << costing(10.0) << price(std::nullopt, 10) << true;
        // With the row before, this pins the upper end: 10.0 passes and 10.01 does not, so nothing
        // is rounded before the comparison.
        QTest::newRow("cost just over 10 fails up to 10")
            << costing(10.01) << price(std::nullopt, 10) << false;
        QTest::newRow("shipping and tax are not added")
            << costing(9.0) << price(std::nullopt, 10) << true;
        QTest::newRow("cost 15 passes 10-20") << costing(15.0) << price(10, 20) << true;
        QTest::newRow("cost under the minimum") << costing(9.5) << price(10, 20) << false;
        // A missing cost is not read as zero, since zero would pass "up to 10".
        QTest::newRow("no cost fails an option with only a maximum")
            << costing(std::nullopt) << price(std::nullopt, 10) << false;
        QTest::newRow("no cost fails an option with only a minimum")
            << costing(std::nullopt) << price(50, std::nullopt) << false;
        // Even with both ends open the value has to be present, as with the size option.
        QTest::newRow("no cost fails an option without bounds")
            << costing(std::nullopt) << price(std::nullopt, std::nullopt) << false;
        // Equality at the lower end, for the drill count this time. The next row goes one past the
        // upper end.
        QTest::newRow("5000 drills pass 5000-20000")
            << kitWith([&](ProjectFields &k) { k.numberOfDrills = 5000.0; }) << drills(5000, 20000)
            << true;
        QTest::newRow("20001 drills fail 5000-20000")
            << kitWith([&](ProjectFields &k) { k.numberOfDrills = 20001.0; }) << drills(5000, 20000)
            << false;
        QTest::newRow("no drill count fails") << Project() << drills(std::nullopt, 5000) << false;
    }
    void rangeOptionsNeedTheValueWithinInclusiveBounds()
    {
        QFETCH(Project, kit);
        QFETCH(FilterOption, option);
        QFETCH(bool, passes);
        QCOMPARE(option->isPass(kit), passes);
    }

    // Each row lists the ids of the presets that should match a rating, in preset order. A rating
    // of 0 stands for unrated and belongs to `without_rating`, and 3.5 matches nothing because
    // ratings are not rounded to a neighbouring preset.
    void ratingMatchesNumericallyAndZeroMeansUnrated_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QStringList>("matchingPresets");
        QTest::newRow("4.0 matches preset 4") << 4.0 << QStringList { "rating_4" };
        QTest::newRow("3.5 matches none") << 3.5 << QStringList {};
        QTest::newRow("unrated matches only without_rating")
            << 0.0 << QStringList { "without_rating" };
        QTest::newRow("5 matches preset 5") << 5.0 << QStringList { "rating_5" };
    }
    // Runs one rating against the whole set of shipped presets, which also catches a second preset
    // matching by mistake.
    void ratingMatchesNumericallyAndZeroMeansUnrated()
    {
        QFETCH(double, rating);
        QFETCH(QStringList, matchingPresets);
        const Project kit = kitWith([&](ProjectFields &k) { k.rating = rating; });
        QStringList matching;
        // The options object is a temporary. The loop keeps it alive because ratingOptions is
        // reached by direct member access; going through a function that returns a reference would
        // not extend its life in the same way.
        for (const auto &option : ProjectsFilterAllOptions().ratingOptions) {
            // The "any" option passes every kit and would put its id into each result, so it is
            // left out.
            if (option->kind() != BaseFilterOption::Kind::any && option->isPass(kit))
                matching.append(option->optionId);
        }
        QCOMPARE(matching, matchingPresets);
    }

    // Covers options that compare a field with chosen values, letter case included. The kits are
    // built to differ from `Project()` in the one field that the option reads.
    void choiceOptionsMatchTheirFieldExactly_data()
    {
        QTest::addColumn<FilterOption>("option");
        QTest::addColumn<Project>("kit");
        QTest::addColumn<bool>("passes");
        // Kept as a pointer to the concrete class and shared by several rows. Each use is wrapped
        // in FilterOption(...) because the streamed type must equal the column type.
        const auto shops = std::make_shared<ObtainedFromOption>(QStringList { "Amber", "Bolt" });
        QTest::newRow("shop listed")
            << FilterOption(shops) << kitWith([&](ProjectFields &k) { k.obtainedFrom = "Amber"; })
            << true;
        QTest::newRow("shop match is case-sensitive")
            << FilterOption(shops) << kitWith([&](ProjectFields &k) { k.obtainedFrom = "amber"; })
            << false;
        QTest::newRow("kit without a shop") << FilterOption(shops) << Project() << false;
        const auto artists = std::make_shared<ArtistNameOption>(QStringList { "Kim" });
        QTest::newRow("artist listed")
            << FilterOption(artists) << kitWith([&](ProjectFields &k) { k.artistName = "Kim"; })
            << true;
        QTest::newRow("artist match is case-sensitive")
            << FilterOption(artists) << kitWith([&](ProjectFields &k) { k.artistName = "KIM"; })
            << false;
        const auto started
            = std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::started);
        QTest::newRow("status equal")
            << FilterOption(started)
            << kitWith([&](ProjectFields &k) { k.status = ProjectStatusTypes::started; }) << true;
        QTest::newRow("status different")
            << FilterOption(started)
            << kitWith([&](ProjectFields &k) { k.status = ProjectStatusTypes::onHold; }) << false;
        const auto round = std::make_shared<DrillTypeFilterOption>(DrillType::Round);
        QTest::newRow("drill type equal")
            << FilterOption(round)
            << kitWith([&](ProjectFields &k) { k.drillType = DrillType::Round; }) << true;
        // Round and CrystalRound are separate values, so a similar name does not count as a match.
        QTest::newRow("drill type different")
            << FilterOption(round)
            << kitWith([&](ProjectFields &k) { k.drillType = DrillType::CrystalRound; }) << false;
        const auto partial
            = std::make_shared<FullPartialFilterOption>(FullOrPartialDrillType::Partial);
        QTest::newRow("coverage equal") << FilterOption(partial) << kitWith([&](ProjectFields &k) {
            k.fullOrPartialDrillType = FullOrPartialDrillType::Partial;
        }) << true;
        QTest::newRow("coverage different") << FilterOption(
            partial) << kitWith([&](ProjectFields &k) {
            k.fullOrPartialDrillType = FullOrPartialDrillType::Full;
        }) << false;
        // One common id is enough. The kit's t2 and t3 meet the chosen t1 and t3 in t3, whereas t2
        // alone, in the next row, meets nothing.
        const auto tags = std::make_shared<TagsFilterOption>(QStringList { "t1", "t3" });
        QTest::newRow("one of the kit's tags is chosen") << FilterOption(
            tags) << kitWith([&](ProjectFields &k) {
            k.tags = { "t2", "t3" };
        }) << true;
        QTest::newRow("none of the kit's tags is chosen")
            << FilterOption(tags) << kitWith([&](ProjectFields &k) { k.tags = { "t2" }; }) << false;
        const auto untagged = std::make_shared<UntaggedOption>();
        QTest::newRow("untagged kit") << FilterOption(untagged) << Project() << true;
        // isPass gets no list of existing tags, so any id makes the kit tagged, even "gone". The
        // passesKnownTagIds rows further down reach the opposite result for the same id because
        // they do get such a list.
        QTest::newRow("tagged kit is not untagged")
            << FilterOption(untagged) << kitWith([&](ProjectFields &k) { k.tags = { "gone" }; })
            << false;
        QTest::newRow("any passes everything")
            << FilterOption(std::make_shared<OptionAny>(QStringLiteral("any_status"), std::nullopt))
            << Project() << true;
    }
    void choiceOptionsMatchTheirFieldExactly()
    {
        QFETCH(FilterOption, option);
        QFETCH(Project, kit);
        QFETCH(bool, passes);
        QCOMPARE(option->isPass(kit), passes);
    }

    // Tests the variant that receives the ids of existing tags and disregards kit ids outside that
    // set. The known set is fixed in the test slot as "kept" and "other", so "gone" plays the
    // deleted tag.
    void tagOptionsTestTheIdsOfExistingTagsOnly_data()
    {
        QTest::addColumn<FilterOption>("option");
        QTest::addColumn<QStringList>("kitTagIds");
        QTest::addColumn<bool>("passes");
        const auto tags = std::make_shared<TagsFilterOption>(QStringList { "gone", "kept" });
        // The id is both chosen and on the kit, and still fails because it is not in the known
        // set. Adding "kept" in the next row gives the option one id that counts.
        QTest::newRow("a chosen id of a deleted tag does not count")
            << FilterOption(tags) << QStringList { "gone" } << false;
        QTest::newRow("a chosen id of an existing tag counts")
            << FilterOption(tags) << QStringList { "gone", "kept" } << true;
        const auto untagged = std::make_shared<UntaggedOption>();
        // Once unknown ids are dropped nothing is left, so the kit counts as untagged. In the next
        // row "other" remains, so it does not.
        QTest::newRow("only deleted tags: untagged")
            << FilterOption(untagged) << QStringList { "gone" } << true;
        QTest::newRow("an existing tag: not untagged")
            << FilterOption(untagged) << QStringList { "gone", "other" } << false;
    }
    void tagOptionsTestTheIdsOfExistingTagsOnly()
    {
        QFETCH(FilterOption, option);
        QFETCH(QStringList, kitTagIds);
        QFETCH(bool, passes);
        const QSet<QString> known { "kept", "other" };
        // passesKnownTagIds is called on the concrete class, so the kind selects the cast. The
        // cast is unchecked and the else branch takes whatever is not a tags option, so a new row
        // must hold one of these two classes.
        if (option->kind() == BaseFilterOption::Kind::tags) {
            QCOMPARE(
                static_cast<const TagsFilterOption &>(*option).passesKnownTagIds(kitTagIds, known),
                passes);
        } else {
            QCOMPARE(
                static_cast<const UntaggedOption &>(*option).passesKnownTagIds(kitTagIds, known),
                passes);
        }
    }

    // A date option picks one of the kit's dates by type and compares it, time of day included,
    // with bounds that are themselves inclusive.
    void dateOptionComparesFullDateTimesInclusively_data()
    {
        QTest::addColumn<DatesFilterOptionType>("type");
        QTest::addColumn<std::optional<QDateTime>>("min");
        QTest::addColumn<std::optional<QDateTime>>("max");
        QTest::addColumn<Project>("kit");
        QTest::addColumn<bool>("passes");
        const auto finishedAt = [](std::optional<QDateTime> at) {
            return kitWith([&](ProjectFields &k) { k.dateFinished = at; });
        };
        const auto finished = DatesFilterOptionType::DatesFilerOptionFinished;
        // A typed empty optional is needed because a bare std::nullopt would not have the column's
        // type.
        const std::optional<QDateTime> none;
        const std::optional<QDateTime> marchEnd = local(2024, 3, 31);
        // The maximum is midnight at the start of 31 March and is not stretched to the end of that
        // day, so 10:00 on the 31st is already too late. A caller who wants the whole day has to
        // pass a later time.
        QTest::newRow("a maximum at midnight excludes a later time that day")
            << finished << none << marchEnd << finishedAt(local(2024, 3, 31, 10)) << false;
        QTest::newRow("the maximum itself passes")
            << finished << none << marchEnd << finishedAt(local(2024, 3, 31)) << true;
        QTest::newRow("the day before passes")
            << finished << none << marchEnd << finishedAt(local(2024, 3, 30, 23, 59)) << true;
        const std::optional<QDateTime> marchStart = local(2024, 3, 1);
        QTest::newRow("the minimum itself passes")
            << finished << marchStart << none << finishedAt(local(2024, 3, 1)) << true;
        // 2024 is a leap year, so the last millisecond before 1 March falls on 29 February at
        // 23:59:59.999.
        QTest::newRow("a millisecond before the minimum fails")
            << finished << marchStart << none << finishedAt(local(2024, 2, 29, 23, 59, 59'999))
            << false;
        // A kit without the date fails even when both ends are open, while in the next row any
        // existing date passes.
        QTest::newRow("no date of that kind fails")
            << finished << none << none << finishedAt(std::nullopt) << false;
        QTest::newRow("no bound passes any date")
            << finished << none << none << finishedAt(local(1999, 1, 1)) << true;
        // The kit has only a finish date, and 10 March lies inside the bounds. Passing would mean
        // that the option looked at the wrong date.
        QTest::newRow("an ordered filter reads the order date, not the finish date")
            << DatesFilterOptionType::DatesFilerOptionOrdered << marchStart << marchEnd
            << finishedAt(local(2024, 3, 10)) << false;
        // In a zone with daylight saving the two sides below carry different offsets.
        QTest::newRow("a winter minimum lets a summer date through")
            << finished << std::optional<QDateTime>(local(2024, 1, 15)) << none
            << finishedAt(local(2024, 7, 15)) << true;
        QTest::newRow("a winter maximum keeps a summer date out")
            << finished << none << std::optional<QDateTime>(local(2024, 1, 15))
            << finishedAt(local(2024, 7, 15)) << false;
        // Rows with a UTC bound and a local kit date check that instants are compared, not clock
        // readings. The same instant in local time passes, and one millisecond later fails,
        // whatever zone the machine is in.
        const QDateTime utcBound = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        QTest::newRow("a UTC bound compares the instant")
            << finished << none << std::optional<QDateTime>(utcBound)
            << finishedAt(utcBound.toLocalTime()) << true;
        QTest::newRow("a millisecond after a UTC bound fails")
            << finished << none << std::optional<QDateTime>(utcBound)
            << finishedAt(utcBound.addMSecs(1).toLocalTime()) << false;
    }
    void dateOptionComparesFullDateTimesInclusively()
    {
        QFETCH(DatesFilterOptionType, type);
        QFETCH(std::optional<QDateTime>, min);
        QFETCH(std::optional<QDateTime>, max);
        QFETCH(Project, kit);
        QFETCH(bool, passes);
        // The option is built here from its parts, so rows only name the type and the bounds. The
        // id and the missing title play no part in isPass.
        const DatesFilterOption option(type, QStringLiteral("date_x"), std::nullopt, min, max);
        QCOMPARE(option.isPass(kit), passes);
    }

    // The type names must survive a round trip with the spelling "DatesFilerOption". Changing the
    // spelling on one side would make names already written in that form unreadable.
    void dateTypeNamesKeepTheirSpellingAndFallBackWhenUnknown()
    {
        for (const auto type : { DatesFilterOptionType::DatesFilerOptionOrdered,
                 DatesFilterOptionType::DatesFilerOptionReceived,
                 DatesFilterOptionType::DatesFilerOptionStarted,
                 DatesFilterOptionType::DatesFilerOptionFinished }) {
            const QString name = DatesFilterOptionTypeBuilder::rawStringValue(type);
            QVERIFY2(name.startsWith(QLatin1String("DatesFilerOption")), qPrintable(name));
            QCOMPARE(DatesFilterOptionTypeBuilder::fromString(name), type);
        }
        // Starts capturing after the loop, so the count below covers just the unknown name.
        test::LogCapture log;
        // "DatesFilterOptionStarted" differs by one letter from a valid name and is treated as
        // unknown. The result is the ordered type, not the started one, and exactly one error
        // quotes the name.
        QCOMPARE(
            DatesFilterOptionTypeBuilder::fromString(QStringLiteral("DatesFilterOptionStarted")),
            DatesFilterOptionType::DatesFilerOptionOrdered);
        QCOMPARE(
            log.count(test::LogCapture::Level::error, QStringLiteral("DatesFilterOptionStarted")),
            1);
    }

    // Expected chip texts in English. A literal such as "" becomes an empty but non-null QString,
    // so only `QString()` says that no chip is expected.
    void chipTitlesInEnglish_data()
    {
        QTest::addColumn<FilterOption>("option");
        QTest::addColumn<QString>("chip"); // a null text: no chip
        // The last constructor argument is true exactly when no title is given, so rows without a
        // title act as custom ranges and rows with one as presets. The price and drills helpers do
        // the same.
        const auto size = [](std::optional<double> min,
                              std::optional<double> max,
                              std::optional<QString> title) -> FilterOption {
            return std::make_shared<SizeFilterOption>(SizeMeasureUnit::cm,
                QStringLiteral("custom_size_cm"),
                title,
                min,
                max,
                !title.has_value());
        };
        const auto price = [](std::optional<double> min,
                               std::optional<double> max,
                               std::optional<QString> title) -> FilterOption {
            return std::make_shared<PriceFilterOption>(
                QStringLiteral("p"), title, min, max, !title.has_value());
        };
        const auto drills = [](std::optional<double> min,
                                std::optional<double> max,
                                std::optional<QString> title) -> FilterOption {
            return std::make_shared<NumberOfDrillsFilterOption>(
                QStringLiteral("d"), title, min, max, !title.has_value());
        };
        const auto finished = [](std::optional<QDateTime> min, std::optional<QDateTime> max) {
            return FilterOption(
                std::make_shared<DatesFilterOption>(DatesFilterOptionType::DatesFilerOptionFinished,
                    QStringLiteral("date_finished"),
                    QStringLiteral("Finished"),
                    min,
                    max));
        };
        QTest::newRow("one shop") << FilterOption(
            std::make_shared<ObtainedFromOption>(QStringList { "Amber" }))
                                  << "Obtained from: Amber";
        // A single source is named, while two or more are replaced by their count. Artists follow
        // the same rule.
        QTest::newRow("two shops")
            << FilterOption(std::make_shared<ObtainedFromOption>(QStringList { "Amber", "Bolt" }))
            << "Obtained from: 2 sources";
        QTest::newRow("one artist")
            << FilterOption(std::make_shared<ArtistNameOption>(QStringList { "Kim" }))
            << "Artist: Kim";
        QTest::newRow("three artists")
            << FilterOption(std::make_shared<ArtistNameOption>(QStringList { "Kim", "Lee", "Max" }))
            << "Artist: 3 artists";
        // The chosen ids d, b, a, c appear in the order of the account's tags, not in the order of
        // choice. The first two are named and the other two become "+2".
        QTest::newRow("tags in the account's order, two shown")
            << FilterOption(std::make_shared<TagsFilterOption>(QStringList { "d", "b", "a", "c" }))
            << "Tags: A, B +2";
        // The unknown id is neither shown nor counted, so there is no "+1" after C.
        QTest::newRow("deleted tags are skipped")
            << FilterOption(std::make_shared<TagsFilterOption>(QStringList { "gone", "c" }))
            << "Tags: C";
        // The chip stays when no chosen tag is left, with nothing after its prefix. This differs
        // from the null text that stands for no chip.
        QTest::newRow("only deleted tags")
            << FilterOption(std::make_shared<TagsFilterOption>(QStringList { "gone" })) << "Tags: ";
        QTest::newRow("untagged") << FilterOption(std::make_shared<UntaggedOption>()) << "No tags";
        // A range keeps its decimals, while the one-sided texts in the next two rows cut the
        // number to a whole: 40.9 gives 40, not 41, and 7.5 gives 7.
        QTest::newRow("custom size range") << size(12.5, 40, std::nullopt) << "Size: 12.5 - 40 cm";
        QTest::newRow("custom size maximum is cut to whole")
            << size(std::nullopt, 40.9, std::nullopt) << "Size: Less than 40 cm";
        QTest::newRow("custom size minimum")
            << size(7.5, std::nullopt, std::nullopt) << "Size: More than 7 cm";
        // With neither bound there is nothing to describe, so the option gives no chip.
        QTest::newRow("custom size without bounds")
            << size(std::nullopt, std::nullopt, std::nullopt) << QString();
        QTest::newRow("size preset")
            << size(20, 40, QStringLiteral("20-40 cm")) << "Size: 20-40 cm";
        QTest::newRow("price preset up to 10")
            << price(std::nullopt, 10, QStringLiteral("Less than $10")) << "Price: Less than $10";
        // Prices in a range carry at most one decimal, and a tie goes up: 5.25 becomes 5.3, where
        // rounding ties to even would give 5.2. The whole number 20 gets no decimal.
        QTest::newRow("custom price range") << price(5.25, 20, std::nullopt) << "Price: $5.3 - $20";
        QTest::newRow("custom price minimum")
            << price(50.5, std::nullopt, std::nullopt) << "Price: More than $50";
        // The title passed in has thousands separators and the chip has none, so the expected text
        // is not simply a copy of the title.
        QTest::newRow("drills preset")
            << drills(5000, 20000, QStringLiteral("5,000-20,000")) << "Drills: 5000-20000";
        QTest::newRow("custom drills maximum")
            << drills(std::nullopt, 8000, std::nullopt) << "Drills: Less than 8000";
        QTest::newRow("custom drills range")
            << drills(1000, 2500.5, std::nullopt) << "Drills: 1000 - 2500.5";
        QTest::newRow("date range") << finished(local(2024, 3, 1), local(2024, 3, 31))
                                    << "Finished: March 01, 2024 - March 31, 2024";
        QTest::newRow("date maximum")
            << finished(std::nullopt, local(2024, 3, 31)) << "Finished: before March 31, 2024";
        QTest::newRow("date minimum")
            << finished(local(2024, 3, 1), std::nullopt) << "Finished: after March 01, 2024";
        // Unlike a size option without bounds, a date option keeps its chip and shows the bare
        // name.
        QTest::newRow("date without bounds") << finished(std::nullopt, std::nullopt) << "Finished";
        QTest::newRow("status") << FilterOption(
            std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::onHold))
                                << "Status: On Hold";
        QTest::newRow("drill type")
            << FilterOption(std::make_shared<DrillTypeFilterOption>(DrillType::Square))
            << "Drill Type: Square";
        QTest::newRow("without rating") << FilterOption(std::make_shared<RatingFilterOption>(
            0.0, QStringLiteral("without_rating"), QStringLiteral("Without rating")))
                                        << "Rating: Without rating";
        QTest::newRow("rating preset") << FilterOption(std::make_shared<RatingFilterOption>(
            3.0, QStringLiteral("rating_3"), QStringLiteral("3")))
                                       << "Rating: 3";
        // The option has a title but no chip, because "any" restricts nothing.
        QTest::newRow("any shows no chip") << FilterOption(
            std::make_shared<OptionAny>(QStringLiteral("any_status"), QStringLiteral("Any Status")))
                                           << QString();
    }
    void chipTitlesInEnglish()
    {
        QFETCH(FilterOption, option);
        QFETCH(QString, chip);
        const auto en = lookupAppLocalizations<ProjectsTexts>(QStringLiteral("en"));
        // The positions rise in list order, which fixes the order that the tag rows expect. "gone"
        // is left out on purpose so that it acts as a deleted tag.
        const QList<Tag> tags {
            tag("a", "A", 1),
            tag("b", "B", 2),
            tag("c", "C", 3),
            tag("d", "D", 4),
        };
        const FilterTextContext context { *en, QStringLiteral("$"), tags };
        const auto shown = option->localizedTitleForChip(context);
        // Tests for null rather than empty, so an expected empty text would still demand a chip.
        // It also comes before the text comparison, which may only read the optional when it holds
        // a value.
        QCOMPARE(shown.has_value(), !chip.isNull());
        if (shown)
            QCOMPARE(*shown, chip);
    }

    // List titles come from the text catalogue when the id is known there, and from the option's
    // own title otherwise. The known and unknown "any" rows carry the same title, "fallback", to
    // show which source was used.
    void listTitlesUseTheCatalogueForKnownIdsAndTheFallbackOtherwise_data()
    {
        QTest::addColumn<FilterOption>("option");
        QTest::addColumn<QString>("title");
        QTest::newRow("any of a known group") << FilterOption(std::make_shared<OptionAny>(
            QStringLiteral("any_full_partial"), QStringLiteral("fallback")))
                                              << "Any";
        QTest::newRow("any of an unknown group") << FilterOption(
            std::make_shared<OptionAny>(QStringLiteral("any_colour"), QStringLiteral("fallback")))
                                                 << "fallback";
        // Without a known id or a title the result is an empty text, not an error.
        QTest::newRow("any without title")
            << FilterOption(std::make_shared<OptionAny>(QStringLiteral("x"), std::nullopt)) << "";
        QTest::newRow("coverage") << FilterOption(
            std::make_shared<FullPartialFilterOption>(FullOrPartialDrillType::Full))
                                  << "Full Drill";
        // The stored title says dollars while the expected text says euros, so a known price
        // preset must be rebuilt with the symbol from the context.
        QTest::newRow("price preset with the context's symbol")
            << FilterOption(std::make_shared<PriceFilterOption>(
                   QStringLiteral("price_10_to_20"), QStringLiteral("$10-$20"), 10, 20))
            << QString::fromUtf8("€10-€20");
        // The bounds 3 and 4 are not turned into a list title. A custom range gets such text only
        // in its chip.
        QTest::newRow("custom size has its title only") << FilterOption(
            std::make_shared<SizeFilterOption>(SizeMeasureUnit::inch,
                QStringLiteral("custom_size_inch"),
                std::nullopt,
                3,
                4,
                true)) << "";
        QTest::newRow("shop option has no title")
            << FilterOption(std::make_shared<ObtainedFromOption>(QStringList { "Amber" })) << "";
    }
    void listTitlesUseTheCatalogueForKnownIdsAndTheFallbackOtherwise()
    {
        QFETCH(FilterOption, option);
        QFETCH(QString, title);
        const auto en = lookupAppLocalizations<ProjectsTexts>(QStringLiteral("en"));
        const FilterTextContext context { *en, QString::fromUtf8("€"), {} };
        QCOMPARE(option->localizedTitle(context), title);
    }

    // Each option goes to its map and back. Only the status, drill type, coverage and rating
    // classes carry their result count through the map; the others come back with 0.
    void mapFormReadsBackEveryClass_data()
    {
        QTest::addColumn<FilterOption>("option");
        QTest::addColumn<int>("countAfterwards");
        // Sets a non-zero count so that a lost one can be told from a kept one. The pointer is
        // passed by value but refers to the same option, so the change reaches the row.
        const auto counted = [](FilterOption option) {
            option->numberOfResults = 7;
            return option;
        };
        QTest::newRow("any") << counted(
            std::make_shared<OptionAny>(QStringLiteral("any_price"), QStringLiteral("Any Price")))
                             << 0;
        QTest::newRow("status") << counted(
            std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::completedSold))
                                << 7;
        QTest::newRow("drill type")
            << counted(std::make_shared<DrillTypeFilterOption>(DrillType::CrystalSpecial)) << 7;
        QTest::newRow("coverage") << counted(
            std::make_shared<FullPartialFilterOption>(FullOrPartialDrillType::Partial))
                                  << 7;
        QTest::newRow("rating") << counted(std::make_shared<RatingFilterOption>(
            2.0, QStringLiteral("rating_2"), QStringLiteral("2")))
                                << 7;
        // The second name has a non-ASCII letter, so the round trip also covers text encoding.
        QTest::newRow("shops") << counted(
            std::make_shared<ObtainedFromOption>(QStringList { "Amber", QString::fromUtf8("Bär") }))
                               << 0;
        QTest::newRow("artists") << counted(
            std::make_shared<ArtistNameOption>(QStringList { "Kim" }))
                                 << 0;
        QTest::newRow("tags") << counted(
            std::make_shared<TagsFilterOption>(QStringList { "t1", "t2" }))
                              << 0;
        QTest::newRow("untagged") << counted(std::make_shared<UntaggedOption>()) << 0;
        // The dates lie in March and July, which have different offsets in many zones with
        // daylight saving, and the 5 ms would vanish if the map kept whole seconds only.
        QTest::newRow("local dates") << counted(
            std::make_shared<DatesFilterOption>(DatesFilterOptionType::DatesFilerOptionReceived,
                QStringLiteral("date_received"),
                QStringLiteral("Received"),
                local(2024, 3, 1, 0, 0, 5),
                local(2024, 7, 31, 23, 59)))
                                     << 0;
        // A UTC bound has to come back as UTC. The row also covers a missing title and a missing
        // maximum.
        QTest::newRow("UTC date") << counted(
            std::make_shared<DatesFilterOption>(DatesFilterOptionType::DatesFilerOptionStarted,
                QStringLiteral("date_started"),
                std::nullopt,
                QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC),
                std::nullopt,
                true)) << 0;
        QTest::newRow("size") << counted(std::make_shared<SizeFilterOption>(SizeMeasureUnit::inch,
            QStringLiteral("custom_size_inch"),
            std::nullopt,
            7.5,
            std::nullopt,
            true)) << 0;
        QTest::newRow("price") << counted(std::make_shared<PriceFilterOption>(
            QStringLiteral("price_50_plus"), QStringLiteral("More than $50"), 50, std::nullopt))
                               << 0;
        QTest::newRow("drills") << counted(std::make_shared<NumberOfDrillsFilterOption>(
            QStringLiteral("custom_drills"), std::nullopt, 0.5, 8000, true))
                                << 0;
    }
    // Compares common fields first, then the whole map, so that class-specific fields are covered
    // without a cast for each class.
    void mapFormReadsBackEveryClass()
    {
        QFETCH(FilterOption, option);
        QFETCH(int, countAfterwards);
        const auto read = BaseFilterOption::fromJson(option->toJson());
        // Compares the pointers, not the contents: reading must produce a new object, or the
        // comparisons below would test an option against itself.
        QVERIFY(read != option);
        QCOMPARE(read->kind(), option->kind());
        QCOMPARE(read->optionId, option->optionId);
        QCOMPARE(read->title, option->title);
        QCOMPARE(read->numberOfResults, countAfterwards);
        // Gives the original the count expected after reading, so a difference in the dumps can
        // only come from another field.
        option->numberOfResults = countAfterwards;
        // Equal dumps show that writing the restored option gives the same map again. The
        // conversion to QString lets QCOMPARE print both texts on failure.
        QCOMPARE(QString::fromStdString(read->toJson().dump()),
            QString::fromStdString(option->toJson().dump()));
        if (option->kind() == BaseFilterOption::Kind::dates) {
            const auto &before = static_cast<const DatesFilterOption &>(*option);
            const auto &after = static_cast<const DatesFilterOption &>(*read);
            QCOMPARE(after.min.has_value(), before.min.has_value());
            // A mismatch in the check above ends the slot, so when the original has a minimum the
            // restored one has it too.
            if (before.min) {
                QCOMPARE(after.min->toMSecsSinceEpoch(), before.min->toMSecsSinceEpoch());
                // QDateTime equality looks at the instant alone, so a UTC time that came back as
                // local time would go unnoticed without this comparison.
                QCOMPARE(after.min->timeSpec(), before.min->timeSpec());
            }
        }
    }

    // These tag, untagged and shop maps hold no optionId, so the ids must come from the classes
    // themselves. An unknown class name becomes an "any" option that keeps the id and title it was
    // read with.
    void mapFormRestoresFixedIdsAndReadsUnknownClassesAsAny()
    {
        const auto tags = BaseFilterOption::fromJson(
            Json { { "tagIds", { "t1" } }, { "classType", "TagsFilterOption" } });
        QCOMPARE(tags->optionId, QStringLiteral("filter_tags"));
        QCOMPARE(BaseFilterOption::fromJson(Json { { "classType", "UntaggedOption" } })->optionId,
            QStringLiteral("filter_untagged"));
        QCOMPARE(BaseFilterOption::fromJson(Json { { "obtainSources", Json::array() },
                                                { "classType", "ObtainedFromOption" } })
                     ->optionId,
            QStringLiteral("filter_obtained_from"));

        const auto unknown = BaseFilterOption::fromJson(Json { { "optionId", "colour_red" },
            { "title", "Red" },
            { "classType", "ColourFilterOption" } });
        QCOMPARE(unknown->kind(), BaseFilterOption::Kind::any);
        QCOMPARE(unknown->optionId, QStringLiteral("colour_red"));
        QCOMPARE(unknown->title, QStringLiteral("Red"));
        // An option of an unknown class passes even an empty kit, so it hides nothing.
        QVERIFY(unknown->isPass(Project()));
    }

    // An unknown enum name is replaced by a fixed default instead of being refused. In these
    // classes the option id follows the enum value, which is why the status row expects
    // "notReceived" although its map says "x".
    void unknownEnumNamesFallBackAndAreLogged_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("optionId");
        QTest::newRow("status") << QByteArray(
            R"({"optionId":"x","classType":"ProjectStatusFilterOption","status":"paused"})")
                                << "notReceived";
        // Names are matched with their case: "round" is not Round and falls back to Square.
        QTest::newRow("drill type")
            << QByteArray(R"({"classType":"DrillTypeFilterOption","drillType":"round"})")
            << "Square";
        QTest::newRow("coverage") << QByteArray(
            R"({"classType":"FullPartialFilterOption","fullOrPartial":"Half"})")
                                  << "Full";
    }
    void unknownEnumNamesFallBackAndAreLogged()
    {
        QFETCH(QByteArray, map);
        QFETCH(QString, optionId);
        test::LogCapture log;
        const auto option = BaseFilterOption::fromJson(parseJson(map.toStdString()));
        QCOMPARE(option->optionId, optionId);
        // Counts all captured errors, so one bad name must not be reported twice and no other
        // error may appear.
        QCOMPARE(log.lines(test::LogCapture::Level::error).size(), 1);
    }

    // A wrong type is an error, in contrast to an unknown name, which falls back. The number text
    // "10" is not converted, 1 is not accepted as a boolean, and a single bad id condemns the
    // whole tag list.
    void wronglyTypedKeysThrowNamingTheKey_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("key");
        QTest::newRow("classType") << QByteArray(R"({"classType":5})") << "classType";
        QTest::newRow("price minimum as text")
            << QByteArray(R"({"classType":"PriceFilterOption","min":"10"})") << "min";
        QTest::newRow("tag ids as text")
            << QByteArray(R"({"classType":"TagsFilterOption","tagIds":"t1"})") << "tagIds";
        QTest::newRow("a tag id that is a number")
            << QByteArray(R"({"classType":"TagsFilterOption","tagIds":["t1",2]})") << "tagIds";
        // The value has the right JSON type but cannot be read as a date, and it is reported in
        // the same way as a wrong type.
        QTest::newRow("date that is no date")
            << QByteArray(R"({"classType":"DatesFilterOption","max":"yesterday"})") << "max";
        QTest::newRow("count as text")
            << QByteArray(R"({"classType":"RatingFilterOption","numberOfResults":"3"})")
            << "numberOfResults";
        QTest::newRow("editable as number")
            << QByteArray(R"({"classType":"SizeFilterOption","editable":1})") << "editable";
        // Here no key is to blame, so the message uses the placeholder "(option)".
        QTest::newRow("not a map") << QByteArray(R"([1,2])") << "(option)";
    }
    void wronglyTypedKeysThrowNamingTheKey()
    {
        QFETCH(QByteArray, map);
        QFETCH(QString, key);
        // The exception is caught by hand because its message is examined too. An exception that
        // is not a std::invalid_argument is not handled here and so does not count as the expected
        // result.
        try {
            (void)BaseFilterOption::fromJson(parseJson(map.toStdString()));
            QFAIL("no exception");
        } catch (const std::invalid_argument &error) {
            const QString message = QString::fromUtf8(error.what());
            // Searching for the key with its quotes stops a short one such as "min" from matching
            // inside another word.
            QVERIFY2(message.contains(QLatin1Char('"') + key + QLatin1Char('"')), error.what());
        }
    }

    // The value has 100,000 characters while the message must stay under 400, yet some of the
    // value has to appear in it so that the bad input can be recognised.
    void errorsQuoteOnlyAShortExcerptOfTheValue()
    {
        const std::string huge(100'000, 'x');
        try {
            (void)BaseFilterOption::fromJson(
                Json { { "classType", "PriceFilterOption" }, { "max", huge } });
            QFAIL("no exception");
        } catch (const std::invalid_argument &error) {
            QVERIFY(std::string_view(error.what()).size() < 400);
            QVERIFY(std::string_view(error.what()).find("xxxx") != std::string_view::npos);
        }
    }
};

MOSALO_TEST(FilterOptionsTest)
#include "filter_options_test.moc"
