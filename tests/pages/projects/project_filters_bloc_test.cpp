/*
 * Checks the editing state behind the filters page: which options are chosen, how many kits each
 * preset matches and when listeners hear of a change. A test builds a bloc from kits, an optional
 * applied selection and a currency symbol, picks presets by id from the bloc's own lists, hands
 * them to an update method and reads the selection back. The selection changes at once, but its
 * publication is posted and arrives in a later turn of the event loop. A bloc built without an
 * applied selection also posts one publication on opening, so tests that count signals flush it
 * first with deliverPosted().
 */
#include "pages/projects/project_filters_bloc.h"

#include "models/project.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// Fields that `change` leaves alone keep the defaults of ProjectFields, and the counting test
// relies on some of them.
template <class Change>
Project blocKitWith(Change &&change)
{
    ProjectFields fields;
    change(fields);
    return Project(std::move(fields));
}

// Keeps the order of the group, so comparisons with its result check order and duplicates as well
// as membership.
QStringList idsOf(const FilterOptionList &group)
{
    QStringList ids;
    for (const auto &option : group)
        ids.append(option->optionId);
    return ids;
}

// Returns the shared pointer from the list, not a copy of the option. A change made through it
// therefore reaches the bloc's own preset.
FilterOption byId(const FilterOptionList &presets, const QString &id)
{
    for (const auto &option : presets) {
        if (option->optionId == id)
            return option;
    }
    // Ends the whole run, so a mistyped id cannot go on as a null option that every caller would
    // dereference or pass on.
    qFatal("no preset %s", qPrintable(id));
    return nullptr;
}

// Runs the posted calls, where the bloc's publications wait.
void deliverPosted()
{
    // Runs the calls queued so far; processEvents() then takes up whatever else is pending.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// The filters page's editing state: presets, counts, the edited selection and its publication.
class ProjectFiltersBlocTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithoutFilterWithEveryChoiceGroupAtAnyAndPublishesOnce()
    {
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        QSignalSpy published(&bloc, &ProjectFiltersBloc::selectionsPublished);
        QCOMPARE(published.count(), 0); // delivered in a later turn, to listeners connected now
        const auto &selections = *bloc.selections();
        QCOMPARE(idsOf(selections.projectStatusTypes), QStringList { "any_status" });
        QCOMPARE(idsOf(selections.sizeOptions), QStringList { "any_size" });
        QCOMPARE(idsOf(selections.priceOptions), QStringList { "any_price" });
        QCOMPARE(idsOf(selections.numberOfDrillsOptions), QStringList { "any_number_of_drills" });
        QCOMPARE(idsOf(selections.drillTypeOptions), QStringList { "any_drill_type" });
        QCOMPARE(idsOf(selections.fullPartialOptions), QStringList { "any_full_partial" });
        QCOMPARE(idsOf(selections.ratingOptions), QStringList { "any_rating" });
        // These groups have no any option: being empty is how they say that nothing is filtered.
        // The seven any options above do not count as applied filters either.
        QVERIFY(selections.dateFilterOptions.isEmpty());
        QVERIFY(selections.obtainedFromOptions.isEmpty());
        QVERIFY(selections.artistNameOptions.isEmpty());
        QVERIFY(selections.tagOptions.isEmpty());
        QCOMPARE(selections.numberOfAppliedFilters(), 0);

        // Returns at the first signal. The further deliverPosted() gives a second, unwanted
        // publication the chance to arrive before the count is compared.
        QVERIFY(published.wait(1000));
        deliverPosted();
        QCOMPARE(published.count(), 1);
        // Compares shared pointers: listeners receive the object that selections() returns, not a
        // copy of it.
        QCOMPARE(published.first().first().value<std::shared_ptr<ProjectsFilterSelections>>(),
            bloc.selections());
    }

    void choiceGroupKeepsSeveralOptionsAndFallsBackToAny_data()
    {
        // Each step: "+" selects, "-" deselects the drill-type preset of that id.
        QTest::addColumn<QStringList>("steps");
        // The ids the group must hold after the last step.
        QTest::addColumn<QStringList>("group");
        QTest::newRow("round then square")
            << QStringList { "+Round", "+Square" } << QStringList { "Round", "Square" };
        QTest::newRow("deselecting both gives any")
            << QStringList { "+Round", "+Square", "-Round", "-Square" }
            << QStringList { "any_drill_type" };
        // Any excludes the other options: choosing it clears them instead of joining them.
        QTest::newRow("any while round is chosen gives any")
            << QStringList { "+Round", "+any_drill_type" } << QStringList { "any_drill_type" };
        QTest::newRow("selecting again keeps one entry")
            << QStringList { "+Round", "+Round" } << QStringList { "Round" };
        QTest::newRow("deselecting the only choice gives any")
            << QStringList { "-Square" } << QStringList { "any_drill_type" };
    }
    void choiceGroupKeepsSeveralOptionsAndFallsBackToAny()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, group);
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        // Lets the opening publication pass before the spy is connected, so that only the steps
        // are counted.
        deliverPosted();
        QSignalSpy published(&bloc, &ProjectFiltersBloc::selectionsPublished);
        for (const auto &step : steps) {
            bloc.updateDrillTypeOption(
                byId(bloc.allOptions().drillTypeOptions, step.mid(1)), step.startsWith('+'));
        }
        QCOMPARE(idsOf(bloc.selections()->drillTypeOptions), group);
        deliverPosted();
        // Each step publishes once, even one that leaves the group as it was, such as the second
        // "+Round". Publications waiting together are not merged into one.
        QCOMPARE(published.count(), steps.size());
    }

    void customDrillsRangeJoinsThePresetsWhileItHasABound()
    {
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        const auto &presets = bloc.allOptions().numberOfDrillsOptions;
        bloc.updateNumberOfDrillsOption(byId(presets, "drills_5000_to_20000"), true);
        // The arguments are the lower and the upper bound. One bound is enough for the custom
        // range to join, and the preset chosen before stays.
        bloc.updateCustomNumberOfDrillsOptionValues(std::nullopt, 8000);
        QCOMPARE(idsOf(bloc.selections()->numberOfDrillsOptions),
            (QStringList { "drills_5000_to_20000", "custom_drills" }));
        const auto custom = bloc.customNumberOfDrillsOptionIfPresent();
        QVERIFY(custom);
        QCOMPARE(custom->max, std::optional<double>(8000));
        QVERIFY(!custom->min);

        // Without any bound the custom range leaves the group, while the preset remains and keeps
        // any_number_of_drills out.
        bloc.updateCustomNumberOfDrillsOptionValues(std::nullopt, std::nullopt);
        QCOMPARE(idsOf(bloc.selections()->numberOfDrillsOptions),
            QStringList { "drills_5000_to_20000" });
        QVERIFY(!bloc.customNumberOfDrillsOptionIfPresent());

        // Now the preset goes first, while the custom range still fills the group. Clearing the
        // range then removes the last entry, and the any option takes its place.
        bloc.updateCustomNumberOfDrillsOptionValues(100, std::nullopt);
        bloc.updateNumberOfDrillsOption(byId(presets, "drills_5000_to_20000"), false);
        bloc.updateCustomNumberOfDrillsOptionValues(std::nullopt, std::nullopt);
        QCOMPARE(idsOf(bloc.selections()->numberOfDrillsOptions),
            QStringList { "any_number_of_drills" });
    }

    void rangeOptionWithoutBoundsIsNeverSelected()
    {
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        // In a new bloc the custom ranges and the date presets have no bounds yet. Selecting one
        // is accepted without an error and changes nothing, so a caller must set a bound first.
        bloc.updatePriceOption(byId(bloc.priceOptions(), "custom_price"), true);
        QCOMPARE(idsOf(bloc.selections()->priceOptions), QStringList { "any_price" });
        bloc.updateSizeOption(byId(bloc.allOptions().sizeOptionsCm, "custom_size_cm"), true);
        QCOMPARE(idsOf(bloc.selections()->sizeOptions), QStringList { "any_size" });
        bloc.updateDateOption(bloc.allOptions().dateOptions.first(), true);
        QVERIFY(bloc.selections()->dateFilterOptions.isEmpty());
    }

    void customSizeRangeIsTheOneOfTheCurrentUnit()
    {
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        // Must come before the values: they are written to the custom range of the unit in force
        // at that moment.
        bloc.changeSizeMeasurement(SizeMeasureUnit::inch);
        bloc.updateCustomSizeOptionValues(4, 12.5);
        QCOMPARE(idsOf(bloc.selections()->sizeOptions), QStringList { "custom_size_inch" });
        const auto custom = bloc.customSizeOptionIfPresent();
        // Compares pointers, so the result must be the inch list's own object. The cast only
        // brings the two pointer types together.
        QCOMPARE(custom,
            std::static_pointer_cast<SizeFilterOption>(
                byId(bloc.allOptions().sizeOptionsInch, "custom_size_inch")));
        QCOMPARE(custom->measureUnit, SizeMeasureUnit::inch);
    }

    void switchingUnitsDropsTheChosenSizes()
    {
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        bloc.updateSizeOption(byId(bloc.allOptions().sizeOptionsCm, "size_20_40cm"), true);
        QCOMPARE(idsOf(bloc.selections()->sizeOptions), QStringList { "size_20_40cm" });
        // Each unit has its own list of presets. The chosen centimetre preset is dropped, not
        // converted, and the group falls back to any_size.
        bloc.changeSizeMeasurement(SizeMeasureUnit::inch);
        QCOMPARE(bloc.selections()->sizeMeasureUnit, SizeMeasureUnit::inch);
        QCOMPARE(idsOf(bloc.selections()->sizeOptions), QStringList { "any_size" });
    }

    void countsEachPresetOverAllKits()
    {
        const QList<Project> kits {
            blocKitWith([](ProjectFields &k) {
                // This one kit counts in three size presets: its sides span 10 to 50 cm, which
                // touches below 20, 20 to 40 and 40 to 60, although neither side lies between 20
                // and 40. The two kits without dimensions count in none.
                k.dimensions = PictureDimensions { 10, 50, SizeMeasureUnit::cm };
                k.cost = 15.0;
                k.status = ProjectStatusTypes::started;
            }),
            blocKitWith([](ProjectFields &k) {
                k.cost = 10.0;
                k.rating = 3.0;
                k.status = ProjectStatusTypes::started;
            }),
            blocKitWith([](ProjectFields &k) { k.numberOfDrills = 20000.0; }),
        };
        ProjectFiltersBloc bloc(kits, nullptr, QStringLiteral("$"));
        const auto &all = bloc.allOptions();
        const auto count = [](const FilterOptionList &presets, const char *id) {
            return byId(presets, QString::fromLatin1(id))->numberOfResults;
        };
        QCOMPARE(count(all.sizeOptionsCm, "size_less_than_20_cm"), 1);
        QCOMPARE(count(all.sizeOptionsCm, "size_20_40cm"), 1);
        QCOMPARE(count(all.sizeOptionsCm, "size_40_60cm"), 1);
        QCOMPARE(count(all.sizeOptionsCm, "size_60plus_cm"), 0);
        // In inches the bounds become 20, 20-40, 40-80 and 80 cm.
        QCOMPARE(count(all.sizeOptionsInch, "size_less_than_8_inch"), 1);
        // The 50 cm side reaches into 40 to 80 cm, and nothing reaches the 80 cm of the last
        // preset.
        QCOMPARE(count(all.sizeOptionsInch, "size_16_32inch"), 1);
        QCOMPARE(count(all.sizeOptionsInch, "size_32plus_inch"), 0);
        // The costs 15 and 10 both match, so the lower bound belongs to the range.
        QCOMPARE(count(bloc.priceOptions(), "price_10_to_20"), 2);
        QCOMPARE(count(bloc.priceOptions(), "price_less_than_5"), 1);
        QCOMPARE(count(bloc.priceOptions(), "price_50_plus"), 0);
        // The kit with 20000 drills lies on the edge the two presets share and counts in both, so
        // the counts of a group can add up to more than the number of kits.
        QCOMPARE(count(all.numberOfDrillsOptions, "drills_5000_to_20000"), 1);
        QCOMPARE(count(all.numberOfDrillsOptions, "drills_20000_to_50000"), 1);
        QCOMPARE(count(all.statusOptions, "started"), 2);
        // The third kit sets no status and counts under the default one.
        QCOMPARE(count(all.statusOptions, "notReceived"), 1);
        QCOMPARE(count(all.ratingOptions, "without_rating"), 2);
        QCOMPARE(count(all.ratingOptions, "rating_3"), 1);
        // None of the kits sets these two fields, so all three count under the defaults, Square
        // and Full.
        QCOMPARE(count(all.drillTypeOptions, "Square"), 3);
        QCOMPARE(count(all.fullPartialOptions, "Full"), 3);
        // Neither the any options nor the custom ranges receive a count.
        QCOMPARE(count(all.statusOptions, "any_status"), 0);
        QCOMPARE(count(all.sizeOptionsCm, "custom_size_cm"), 0);
        QCOMPARE(count(bloc.priceOptions(), "custom_price"), 0);
        QCOMPARE(count(all.numberOfDrillsOptions, "custom_drills"), 0);
    }

    void priceOptionsAreBuiltOnceWithTheFirstSymbol()
    {
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        const FilterOptionList first = bloc.priceOptions();
        // The list already exists with the dollar sign, so the euro sign passed here has no
        // effect. A bloc for another currency has to be a new one.
        const FilterOptionList &later = bloc.allOptions().priceOptions(QString::fromUtf8("€"));
        QCOMPARE(later, first); // the same objects
        QCOMPARE(byId(later, "price_less_than_5")->title, QStringLiteral("Less than $10"));
        QCOMPARE(static_cast<const PriceFilterOption &>(*byId(later, "price_less_than_5")).max,
            std::optional<double>(10));
        // The any option is the first entry of that same list, whatever symbol is passed.
        QCOMPARE(bloc.allOptions().priceOptionAny(QString()), first.first());
    }

    void collectsNamesOncePerSpellingInCodeUnitOrder()
    {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair
        // As a code point U+FF21 is below U+1F600, but as a code unit it is above the emoji's
        // first surrogate. The pair therefore tells the two sort orders apart.
        const QString fullwidthA = QString(QChar(0xFF21));
        const QList<Project> kits {
            blocKitWith([](ProjectFields &k) { k.obtainedFrom = "amber"; }),
            blocKitWith([](ProjectFields &k) { k.obtainedFrom = "Amber"; }),
            blocKitWith([](ProjectFields &k) {
                k.obtainedFrom = "Amber";
                k.artistName = "zoe";
            }),
            blocKitWith([&](ProjectFields &k) { k.artistName = fullwidthA; }),
            blocKitWith([&](ProjectFields &k) { k.artistName = emoji; }),
            blocKitWith([](ProjectFields &k) { k.artistName = "Zed"; }),
            Project(),
        };
        ProjectFiltersBloc bloc(kits, nullptr, QStringLiteral("$"));
        // "Amber" occurs in two kits and is listed once. "amber" is a spelling of its own and
        // comes second, because A is 0x41 and a is 0x61. Kits without a source add no empty entry.
        QCOMPARE(bloc.allObtainSources(), (QStringList { "Amber", "amber" }));
        // By UTF-16 code unit the surrogate 0xD83D sorts before 0xFF21.
        QCOMPARE(bloc.allArtistNames(), (QStringList { "Zed", "zoe", emoji, fullwidthA }));
    }

    void resetKeepsTheDatesOfTheDatePresets()
    {
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        const auto preset = std::static_pointer_cast<DatesFilterOption>(
            byId(bloc.allOptions().dateOptions, "date_finished"));
        const QDateTime end(QDate(2024, 3, 31), QTime(0, 0));
        // Written straight into the bloc's preset. It has to happen before the update call, which
        // ignores a date option without bounds.
        preset->max = end;
        bloc.updateDateOption(preset, true);
        QCOMPARE(bloc.selections()->dateFilterOptions, FilterOptionList { preset });
        bloc.updateDrillTypeOption(bloc.allOptions().drillTypeOptions.at(1), true);
        bloc.updateUntaggedOnly(true);

        bloc.resetAllFilters();
        QVERIFY(bloc.selections()->dateFilterOptions.isEmpty());
        // The reset takes the preset out of the selection but leaves its date, so choosing it
        // again would bring back the same range.
        QCOMPARE(preset->max, std::optional<QDateTime>(end));
        QCOMPARE(idsOf(bloc.selections()->drillTypeOptions), QStringList { "any_drill_type" });
        QVERIFY(bloc.selections()->tagOptions.isEmpty());
        QCOMPARE(bloc.selections()->numberOfAppliedFilters(), 0);
    }

    void opensWithACopyOfTheAppliedSelectionWithoutPublishing()
    {
        auto applied = std::make_shared<ProjectsFilterSelections>();
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        const QDateTime end(QDate(2024, 6, 30), QTime(0, 0));
        applied->dateFilterOptions
            = { std::make_shared<DatesFilterOption>(DatesFilterOptionType::DatesFilerOptionStarted,
                QStringLiteral("date_started"),
                QStringLiteral("Started"),
                start,
                end) };
        applied->priceOptions = { std::make_shared<PriceFilterOption>(
            QStringLiteral("custom_price"), std::nullopt, 1.0, 5.0, true) };
        applied->sizeMeasureUnit = SizeMeasureUnit::inch;

        // The bloc takes its copy while it is built, so the applied selection has to be complete
        // before this line.
        ProjectFiltersBloc bloc({}, applied, QStringLiteral("$"));
        QSignalSpy published(&bloc, &ProjectFiltersBloc::selectionsPublished);
        deliverPosted();
        // Unlike a bloc opened without a selection, this one has nothing new to tell its
        // listeners.
        QCOMPARE(published.count(), 0);
        QVERIFY(bloc.selections() != applied);
        // The two are different objects, so their contents are compared through their text form.
        QCOMPARE(bloc.selections()->toString(), applied->toString());

        const auto &started = static_cast<const DatesFilterOption &>(
            *byId(bloc.allOptions().dateOptions, "date_started"));
        // The applied dates are carried over into the preset with the same id; date_ordered, which
        // was not applied, stays without bounds.
        QCOMPARE(started.min, std::optional<QDateTime>(start));
        QCOMPARE(started.max, std::optional<QDateTime>(end));
        const auto &ordered = static_cast<const DatesFilterOption &>(
            *byId(bloc.allOptions().dateOptions, "date_ordered"));
        QVERIFY(!ordered.min && !ordered.max);

        // The applied custom range is a copy; typing replaces it by the preset's own object.
        QCOMPARE(bloc.customPriceOptionIfPresent()->min, std::optional<double>(1.0));
        bloc.updateCustomPriceOptionValues(2.0, 6.0);
        QCOMPARE(bloc.selections()->priceOptions,
            FilterOptionList { byId(bloc.priceOptions(), "custom_price") });
        const auto &original
            = static_cast<const PriceFilterOption &>(*applied->priceOptions.first());
        // The edit to 2.0 did not reach the selection handed in, which still belongs to the
        // caller.
        QCOMPARE(original.min, std::optional<double>(1.0));
    }

    void unsetOptionRemovesOneActiveOption()
    {
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        const auto &all = bloc.allOptions();
        bloc.updateProjectStatuses(byId(all.statusOptions, "onHold"), true);
        bloc.updateRatingOption(byId(all.ratingOptions, "rating_2"), true);
        bloc.updateObtainedFromOption(
            std::make_shared<ObtainedFromOption>(QStringList { "Amber" }), true);
        bloc.updateTags({ "red" });
        // Lets the opening publication and those of the four updates pass before the spy is
        // connected.
        deliverPosted();
        QSignalSpy published(&bloc, &ProjectFiltersBloc::selectionsPublished);
        // The options are gathered once, before the first removal. Status, rating, source and tag
        // give one each, and every removal publishes once, hence the 4 below.
        for (const auto &option : bloc.selections()->activeOptions())
            bloc.unsetOption(option);
        const auto &selections = *bloc.selections();
        QCOMPARE(idsOf(selections.projectStatusTypes), QStringList { "any_status" });
        QCOMPARE(idsOf(selections.ratingOptions), QStringList { "any_rating" });
        QVERIFY(selections.obtainedFromOptions.isEmpty());
        QVERIFY(selections.tagOptions.isEmpty());
        deliverPosted();
        QCOMPARE(published.count(), 4);

        bloc.unsetOption(
            all.statusOptions.first()); // an any option: nothing, not even a publication
        deliverPosted();
        QCOMPARE(published.count(), 4);
    }

    void namesGroupHoldsOneOptionWithNamesOrNothing()
    {
        ProjectFiltersBloc bloc({}, nullptr, QStringLiteral("$"));
        const auto kim = std::make_shared<ArtistNameOption>(QStringList { "Kim" });
        bloc.updateArtistNameOption(kim, true);
        QCOMPARE(bloc.selections()->artistNameOptions, FilterOptionList { kim });
        // An option without names clears the group even though it is being selected: an empty list
        // of names stands for no filter.
        bloc.updateArtistNameOption(std::make_shared<ArtistNameOption>(QStringList()), true);
        QVERIFY(bloc.selections()->artistNameOptions.isEmpty());
        bloc.updateObtainedFromOption(
            std::make_shared<ObtainedFromOption>(QStringList { "Amber" }), true);
        // The names differ from the chosen ones, yet the group is emptied: deselecting does not
        // look at which names the option carries.
        bloc.updateObtainedFromOption(
            std::make_shared<ObtainedFromOption>(QStringList { "Bolt" }), false);
        QVERIFY(bloc.selections()->obtainedFromOptions.isEmpty());
    }

    void publishesNothingOnceDestroyed()
    {
        int received = 0;
        QObject listener;
        auto bloc
            = std::make_unique<ProjectFiltersBloc>(QList<Project>(), nullptr, QStringLiteral("$"));
        connect(bloc.get(), &ProjectFiltersBloc::selectionsPublished, &listener, [&received] {
            ++received;
        });
        // Keeps the selection alive past the bloc, for the last check.
        const auto selections = bloc->selections();
        // The event loop has not run yet, so the opening publication and the one from this change
        // are both still waiting when the bloc is destroyed.
        bloc->updateUntaggedOnly(true);
        bloc.reset();
        deliverPosted();
        QCOMPARE(received, 0);
        QVERIFY(selections->isUntaggedOnly()); // the edited selection outlives the bloc
    }
};

MOSALO_TEST(ProjectFiltersBlocTest)
#include "project_filters_bloc_test.moc"
