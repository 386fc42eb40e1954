/*
 * Checks a whole filter selection against small in-memory kits: which kits pass, how many filters
 * count as applied, and how a selection is copied, read from JSON and turned into text. Kits come
 * from sampleKits or selectionKitWith, options mostly from a ProjectsFilterAllOptions built in the
 * test, and the two meet in isPass together with the ids of the known tags. Options are held by
 * shared pointer, so a selection filled from the presets shares objects with them until copy()
 * makes new ones. Presets are picked by position, so reordering a preset list changes what these
 * tests select.
 */
#include "pages/projects/projects_filter_selections.h"

#include "l10n/texts/projects_texts.h"
#include "models/project.h"
#include "pages/projects/projects_filter_all_options.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <memory>
#include <stdexcept>

using namespace mosalo;

namespace {

// Starts from default fields, lets the callback change what the test cares about and moves the
// result into the kit. Fields the callback leaves alone keep their defaults, so a test has to set
// each one its filter needs.
template <class Change>
Project selectionKitWith(Change &&change)
{
    ProjectFields fields;
    change(fields);
    return Project(std::move(fields));
}

// A small collection with one kit of each kind the tests tell apart.
QList<Project> sampleKits()
{
    // Tests address these kits by position: 0 is started, 1 is on hold, 2 is completed and kept, 3
    // has nothing but defaults. Add new kits at the end so that the at() calls still hit the right
    // one.
    return {
        selectionKitWith([](ProjectFields &k) {
            k.status = ProjectStatusTypes::started;
            k.cost = 12.0;
            k.tags = { "red" };
            k.dateOrdered = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
            k.dateFinished = QDateTime(QDate(2024, 3, 20), QTime(18, 0));
        }),
        selectionKitWith([](ProjectFields &k) {
            k.status = ProjectStatusTypes::onHold;
            k.drillType = DrillType::Round;
            k.dimensions = PictureDimensions { 30, 40, SizeMeasureUnit::cm };
        }),
        selectionKitWith([](ProjectFields &k) {
            k.status = ProjectStatusTypes::completedKept;
            k.rating = 4.5;
            k.obtainedFrom = "Amber";
            // This id is absent from kKnownTags, so the kit behaves like one whose only tag was
            // deleted.
            k.tags = { "gone" };
        }),
        Project(),
    };
}

// Selections after the filters page's reset: every choice group holds only its any option.
std::shared_ptr<ProjectsFilterSelections> resetSelections(const ProjectsFilterAllOptions &presets)
{
    // Relies on the any option coming first in each preset list. The date, obtained-from, artist
    // and tag groups are not filled here and stay empty.
    auto selections = std::make_shared<ProjectsFilterSelections>();
    selections->projectStatusTypes = { presets.statusOptions.first() };
    selections->sizeOptions = { presets.sizeOptionsCm.first() };
    selections->priceOptions = { presets.priceOptionAny(QStringLiteral("$")) };
    selections->numberOfDrillsOptions = { presets.numberOfDrillsOptions.first() };
    selections->drillTypeOptions = { presets.drillTypeOptions.first() };
    selections->fullPartialOptions = { presets.fullPartialOptions.first() };
    selections->ratingOptions = { presets.ratingOptions.first() };
    return selections;
}

// The ids that count as existing tags in isPass. "gone" is left out on purpose: the tests use it
// as the id of a deleted tag.
const QSet<QString> kKnownTags { "red", "blue" };

// Varies just the type and the bounds; passing std::nullopt for min or max leaves that side of the
// range open.
std::shared_ptr<DatesFilterOption> dateOption(
    DatesFilterOptionType type, std::optional<QDateTime> min, std::optional<QDateTime> max)
{
    return std::make_shared<DatesFilterOption>(type, QStringLiteral("d"), std::nullopt, min, max);
}

} // namespace

// The whole selection: how groups combine, how filters are counted, copied and shown.
class ProjectsFilterSelectionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyAndResetSelectionsFilterNothing()
    {
        const ProjectsFilterAllOptions presets;
        // Has empty groups, while the reset selection holds any options. Both forms must mean "no
        // filter", so the loop puts them through the same checks.
        const ProjectsFilterSelections fresh;
        QCOMPARE(fresh.sizeMeasureUnit, SizeMeasureUnit::cm);
        const auto reset = resetSelections(presets);
        // A braced list in a range-for needs one element type, and reset.get() points to a
        // non-const object, hence the cast.
        for (const ProjectsFilterSelections *selections :
            { &fresh, static_cast<const ProjectsFilterSelections *>(reset.get()) }) {
            QCOMPARE(selections->numberOfAppliedFilters(), 0);
            for (const auto &kit : sampleKits())
                QVERIFY(selections->isPass(kit, kKnownTags));
        }
        const auto en = lookupAppLocalizations<ProjectsTexts>(QStringLiteral("en"));
        QVERIFY(
            reset->activeFilterTexts(FilterTextContext { *en, QStringLiteral("$"), {} }).isEmpty());
        QVERIFY(reset->activeOptions().isEmpty());
    }

    void everyGroupMustPassAndAnyOptionOfAGroupLetsThrough()
    {
        const ProjectsFilterAllOptions presets;
        ProjectsFilterSelections selections;
        selections.projectStatusTypes
            = { presets.statusOptions.at(3), presets.statusOptions.at(4) };
        // Pins which statuses sit at these preset positions, so a reordered list fails here with a
        // clear message and not in the isPass checks below.
        QCOMPARE(selections.projectStatusTypes.at(0)->optionId, QStringLiteral("started"));
        QCOMPARE(selections.projectStatusTypes.at(1)->optionId, QStringLiteral("onHold"));
        const auto kits = sampleKits();
        QVERIFY(selections.isPass(kits.at(0), kKnownTags));
        QVERIFY(selections.isPass(kits.at(1), kKnownTags));
        QVERIFY(!selections.isPass(kits.at(2), kKnownTags));
        // The count goes by group here: two chosen statuses are still one applied filter.
        QCOMPARE(selections.numberOfAppliedFilters(), 1);

        // A second group narrows further: the on-hold kit has no cost.
        selections.priceOptions = { presets.priceOptions(QStringLiteral("$")).at(2) }; // 10-20
        // The started kit costs 12.0, which lies within 10-20, and its status is still one of the
        // chosen two.
        QVERIFY(selections.isPass(kits.at(0), kKnownTags));
        QVERIFY(!selections.isPass(kits.at(1), kKnownTags));
        QCOMPARE(selections.numberOfAppliedFilters(), 2);
    }

    // Date filters differ from the other groups: they are joined with "and", so a kit has to
    // satisfy each of them, and each one adds to the count.
    void everyDateFilterMustHoldAndEachCounts()
    {
        ProjectsFilterSelections selections;
        selections.dateFilterOptions = {
            dateOption(DatesFilterOptionType::DatesFilerOptionOrdered,
                QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                std::nullopt),
            dateOption(DatesFilterOptionType::DatesFilerOptionFinished,
                std::nullopt,
                QDateTime(QDate(2024, 3, 31), QTime(0, 0))),
        };
        selections.projectStatusTypes
            = { std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::started),
                  std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::abandoned) };
        // Two date filters count 2 and the status group counts 1 despite its two options, which
        // makes 3.
        QCOMPARE(selections.numberOfAppliedFilters(), 3);
        const auto kits = sampleKits();
        // Ordered on 5 March is after the lower bound of 1 March, and finished on 20 March is
        // before the upper bound of 31 March.
        QVERIFY(selections.isPass(kits.at(0), kKnownTags));
        auto unfinished = kits.at(0);
        // With no finish date the kit fails the filter on that date, even though the filter sets
        // just an upper bound. A missing date is not treated as lying within an open range.
        unfinished.edit().dateFinished.reset();
        QVERIFY(!selections.isPass(unfinished, kKnownTags));
    }

    void tagGroupSeesOnlyTheIdsOfExistingTags_data()
    {
        // Qt Test runs this function first and then calls the one without the _data suffix once
        // per row. QFETCH finds the columns by these names and types, so both places have to
        // change together.
        QTest::addColumn<bool>("untagged");
        QTest::addColumn<QStringList>("chosenIds");
        QTest::addColumn<QStringList>("kitTagIds");
        QTest::addColumn<bool>("passes");
        // Reducing the kit's tags to the known ones turns { gone } into an empty list, so the kit
        // counts as untagged.
        QTest::newRow("untagged: the only tag was deleted")
            << true << QStringList() << QStringList { "gone" } << true;
        // Here { gone, blue } is reduced to { blue }, so one tag remains and the kit is not
        // untagged.
        QTest::newRow("untagged: one tag still exists")
            << true << QStringList() << QStringList { "gone", "blue" } << false;
        QTest::newRow("untagged: no tags") << true << QStringList() << QStringList() << true;
        // The chosen id equals the kit's id, yet the kit fails, because "gone" is dropped from its
        // tags before the comparison.
        QTest::newRow("chosen id of a deleted tag")
            << false << QStringList { "gone" } << QStringList { "gone" } << false;
        // Only "blue" survives the reduction, and one match with the chosen ids is enough.
        QTest::newRow("chosen existing tag among deleted ones")
            << false << QStringList { "gone", "blue" } << QStringList { "gone", "blue" } << true;
        QTest::newRow("kit lacks the chosen tag")
            << false << QStringList { "red" } << QStringList { "blue" } << false;
    }
    void tagGroupSeesOnlyTheIdsOfExistingTags()
    {
        QFETCH(bool, untagged);
        QFETCH(QStringList, chosenIds);
        QFETCH(QStringList, kitTagIds);
        QFETCH(bool, passes);
        ProjectsFilterSelections selections;
        if (untagged)
            selections.showUntaggedKits(true);
        else
            selections.showKitsWithTags(chosenIds);
        const Project kit = selectionKitWith([&](ProjectFields &k) { k.tags = kitTagIds; });
        QCOMPARE(selections.isPass(kit, kKnownTags), passes);
        // Holds for each row, also for the one with two chosen ids: they sit in a single option
        // and count once.
        QCOMPARE(selections.numberOfAppliedFilters(), 1);
    }

    void untaggedOptionAloneStillSeesTheDeletedTag()
    {
        // The reduction belongs to the selection: the option on the kit itself sees the id.
        ProjectsFilterSelections selections;
        selections.showUntaggedKits(true);
        const Project kit = selectionKitWith([](ProjectFields &k) { k.tags = { "gone" }; });
        QVERIFY(selections.isPass(kit, kKnownTags));
        QVERIFY(!selections.tagOptions.first()->isPass(kit));
        // …and the kit's other fields are still tested on the kit itself.
        selections.projectStatusTypes
            = { std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::started) };
        // The tag group still lets this kit through, as checked above, so the refusal comes from
        // its default status, which is not started.
        QVERIFY(!selections.isPass(kit, kKnownTags));
    }

    void tagGroupHoldsEitherTagsOrUntagged()
    {
        ProjectsFilterSelections selections;
        selections.showKitsWithTags({ "red", "blue" });
        // The lists are compared in order, so the ids must come back in the order they were given.
        QCOMPARE(selections.tagIds(), (QStringList { "red", "blue" }));
        QVERIFY(!selections.isUntaggedOnly());
        QCOMPARE(selections.tagOptions.first()->optionId, QStringLiteral("filter_tags"));

        // Choosing untagged replaces the tags option instead of joining it, which is why the group
        // size stays 1. Choosing tags again swaps it back.
        selections.showUntaggedKits(true);
        QVERIFY(selections.isUntaggedOnly());
        QVERIFY(selections.tagIds().isEmpty());
        QCOMPARE(selections.tagOptions.size(), 1);

        selections.showKitsWithTags({ "red" });
        QVERIFY(!selections.isUntaggedOnly());
        QCOMPARE(selections.tagIds(), QStringList { "red" });

        // An empty list of ids clears the group; it does not leave an option that no kit could
        // match.
        selections.showKitsWithTags({});
        QVERIFY(selections.tagOptions.isEmpty());
        selections.showUntaggedKits(true);
        // Switching untagged off removes its option, which leaves the group empty and the count at
        // 0.
        selections.showUntaggedKits(false);
        QVERIFY(selections.tagOptions.isEmpty());
        QCOMPARE(selections.numberOfAppliedFilters(), 0);
    }

    void copyKeepsEveryChoiceWithNewObjects()
    {
        const ProjectsFilterAllOptions presets;
        auto original = resetSelections(presets);
        // Inch is not the default unit, so a copy that forgot this field would show cm.
        original->sizeMeasureUnit = SizeMeasureUnit::inch;
        auto customPrice = std::make_shared<PriceFilterOption>(
            QStringLiteral("custom_price"), std::nullopt, 2.5, 30.0, true);
        original->priceOptions = { customPrice };
        original->projectStatusTypes = { presets.statusOptions.at(1) };
        original->dateFilterOptions = { dateOption(DatesFilterOptionType::DatesFilerOptionStarted,
            QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC),
            std::nullopt) };
        original->obtainedFromOptions
            = { std::make_shared<ObtainedFromOption>(QStringList { "Amber" }) };
        original->showKitsWithTags({ "red" });

        const auto copy = original->copy();
        // Compares the pointers, not the contents: copy() must return another object.
        QVERIFY(copy != original);
        QCOMPARE(copy->sizeMeasureUnit, SizeMeasureUnit::inch);
        // The text form contains the selection's JSON map, so equal texts mean that both would be
        // written out alike.
        QCOMPARE(copy->toString(), original->toString());
        QCOMPARE(copy->numberOfAppliedFilters(), original->numberOfAppliedFilters());

        QCOMPARE(copy->priceOptions.size(), 1);
        QVERIFY(copy->priceOptions.first() != customPrice);
        // The static_cast is not checked at run time, so it depends on copy() keeping the class of
        // the option.
        const auto &price = static_cast<const PriceFilterOption &>(*copy->priceOptions.first());
        QCOMPARE(price.min, std::optional<double>(2.5));
        QCOMPARE(price.max, std::optional<double>(30.0));
        QVERIFY(price.editable);
        const auto &date = static_cast<const DatesFilterOption &>(*copy->dateFilterOptions.first());
        // QDateTime equality compares points in time and would miss a change from UTC to local
        // time, so the time spec is checked separately.
        QCOMPARE(date.min->timeSpec(), Qt::UTC);

        // The lists are the copy's own: editing them leaves the original alone.
        copy->priceOptions.clear();
        // The original holds the preset's own status object. If copy() had shared it, the 99 would
        // show up in the preset two lines below.
        copy->projectStatusTypes.first()->numberOfResults = 99;
        QCOMPARE(original->priceOptions.size(), 1);
        QCOMPARE(presets.statusOptions.at(1)->numberOfResults, 0);
        // The copy's price group is empty by now, so the answers match only as long as price alone
        // decides none of the sample kits.
        for (const auto &kit : sampleKits())
            QCOMPARE(copy->isPass(kit, kKnownTags), original->isPass(kit, kKnownTags));
    }

    void countsSurviveCopyOnlyForStatusDrillTypeCoverageAndRating()
    {
        const ProjectsFilterAllOptions presets;
        ProjectsFilterSelections selections;
        // None of the positions chosen here is an any option. activeOptions() leaves those out, so
        // the loop below would never set their count.
        selections.projectStatusTypes = { presets.statusOptions.at(1) };
        selections.drillTypeOptions = { presets.drillTypeOptions.at(1) };
        selections.fullPartialOptions = { presets.fullPartialOptions.at(2) };
        selections.ratingOptions = { presets.ratingOptions.at(3) };
        selections.sizeOptions = { presets.sizeOptionsCm.at(2) };
        selections.numberOfDrillsOptions = { presets.numberOfDrillsOptions.at(1) };
        selections.priceOptions = { presets.priceOptions(QStringLiteral("$")).at(1) };
        // Writes through the shared pointers, so the options inside the selection itself get the
        // count of 5 before it is copied.
        for (const auto &option : selections.activeOptions())
            option->numberOfResults = 5;
        const auto copy = selections.copy();
        QCOMPARE(copy->projectStatusTypes.first()->numberOfResults, 5);
        QCOMPARE(copy->drillTypeOptions.first()->numberOfResults, 5);
        QCOMPARE(copy->fullPartialOptions.first()->numberOfResults, 5);
        QCOMPARE(copy->ratingOptions.first()->numberOfResults, 5);
        QCOMPARE(copy->sizeOptions.first()->numberOfResults, 0);
        QCOMPARE(copy->numberOfDrillsOptions.first()->numberOfResults, 0);
        QCOMPARE(copy->priceOptions.first()->numberOfResults, 0);
    }

    void readsMapsOfUnknownClassesAsAny()
    {
        // Starting from a written map keeps the required unit in place, so that only the replaced
        // group is unusual.
        Json map = ProjectsFilterSelections().toJson();
        map["sizeOptions"] = Json::array(
            { Json { { "optionId", "size_huge" }, { "classType", "HugeSizeFilterOption" } } });
        const auto read = ProjectsFilterSelections::fromJson(map);
        QCOMPARE(read->sizeOptions.size(), 1);
        // An option of an unknown class does not make reading fail. It becomes an any option,
        // which adds nothing to the count and lets kits through.
        QCOMPARE(read->sizeOptions.first()->kind(), BaseFilterOption::Kind::any);
        QCOMPARE(read->numberOfAppliedFilters(), 0);
        QVERIFY(read->isPass(Project(), {}));
    }

    void missingGroupsStayEmptyWhileTheUnitIsRequired()
    {
        // A null group and an absent one are read alike, as an empty list.
        const auto read = ProjectsFilterSelections::fromJson(
            Json { { "sizeMeasureUnit", "inch" }, { "tagOptions", nullptr } });
        QCOMPARE(read->sizeMeasureUnit, SizeMeasureUnit::inch);
        QVERIFY(read->tagOptions.isEmpty());
        QVERIFY(read->projectStatusTypes.isEmpty());
        // The empty tag array is valid in itself, so the exception comes from the missing unit.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            (void)ProjectsFilterSelections::fromJson(Json { { "tagOptions", Json::array() } }));
    }

    void wronglyTypedKeysThrowNamingTheKey_data()
    {
        // The map is kept as JSON text and parsed in the test, so a row can hold any shape, even
        // one that is no map.
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("key");
        QTest::newRow("unit as number")
            << QByteArray(R"({"sizeMeasureUnit":1})") << "sizeMeasureUnit";
        QTest::newRow("group as map")
            << QByteArray(R"({"sizeMeasureUnit":"cm","priceOptions":{"min":1}})") << "priceOptions";
        // The message has to name the key inside the option, not the group that holds it.
        QTest::newRow("option inside a group") << QByteArray(
            R"({"sizeMeasureUnit":"cm","ratingOptions":[{"classType":"RatingFilterOption","rating":"4"}]})")
                                               << "rating";
        // There is no key to blame when the root itself is wrong, so a placeholder name in
        // brackets is expected.
        QTest::newRow("not a map") << QByteArray("null") << "(selections)";
    }
    void wronglyTypedKeysThrowNamingTheKey()
    {
        QFETCH(QByteArray, map);
        QFETCH(QString, key);
        try {
            (void)ProjectsFilterSelections::fromJson(parseJson(map.toStdString()));
            QFAIL("no exception");
        } catch (const std::invalid_argument &error) {
            // The quotes are part of the search, so "rating" is not found inside "ratingOptions".
            QVERIFY2(
                QString::fromUtf8(error.what()).contains(QLatin1Char('"') + key + QLatin1Char('"')),
                error.what());
        }
    }

    void activeOptionsFollowTheGroupOrderAndLeaveOutAny()
    {
        const ProjectsFilterAllOptions presets;
        auto selections = resetSelections(presets);
        // The groups are filled in a different order from the expected one, so the result cannot
        // simply follow the order of the calls.
        selections->showUntaggedKits(true);
        selections->artistNameOptions
            = { std::make_shared<ArtistNameOption>(QStringList { "Kim" }) };
        selections->ratingOptions = { presets.ratingOptions.at(1) };
        selections->sizeOptions = { presets.sizeOptionsCm.at(2) };
        selections->dateFilterOptions = { presets.dateOptions.at(0) };
        // The status group now holds the any option and completedKept side by side; just the
        // second may appear in the results.
        selections->projectStatusTypes.append(presets.statusOptions.at(5));
        QStringList ids;
        for (const auto &option : selections->activeOptions())
            ids.append(option->optionId);
        // The price, drill count, drill type and coverage groups hold only any options here, so
        // they contribute no id.
        QCOMPARE(ids,
            (QStringList { "completedKept",
                "date_ordered",
                "size_20_40cm",
                "without_rating",
                "filter_artist_name",
                "filter_untagged" }));

        const auto en = lookupAppLocalizations<ProjectsTexts>(QStringLiteral("en"));
        // The texts come in the same order as the ids. The date and untagged entries stand without
        // a group name in front.
        QCOMPARE(selections->activeFilterTexts(FilterTextContext { *en, QStringLiteral("$"), {} }),
            (QStringList { "Status: Completed - Kept",
                "Ordered",
                "Size: 20-40 cm",
                "Rating: Without rating",
                "Artist: Kim",
                "No tags" }));
    }

    void textFormWrapsTheCompactMap()
    {
        ProjectsFilterSelections selections;
        selections.showKitsWithTags({ "red" });
        // Compared as plain text, so key order matters: the unit first, then the groups, with
        // empty ones written as []. Inside an option, classType follows its own fields.
        QCOMPARE(selections.toString(),
            QStringLiteral("ProjectsFilterSelections({\"sizeMeasureUnit\":\"cm\","
                           "\"projectStatusTypes\":[],\"dateFilterOptions\":[],\"sizeOptions\":[],"
                           "\"priceOptions\":[],\"numberOfDrillsOptions\":[],"
                           "\"drillTypeOptions\":[],\"fullPartialOptions\":[],"
                           "\"ratingOptions\":[],\"obtainedFromOptions\":[],"
                           "\"artistNameOptions\":[],\"tagOptions\":[{\"tagIds\":[\"red\"],"
                           "\"classType\":\"TagsFilterOption\"}]})"));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
MOSALO_TEST(ProjectsFilterSelectionsTest)
#include "projects_filter_selections_test.moc"
