// The kit list's state: what it shows for the repository's kits, the search, the filters and the
// sort, and how it follows the repository and the account's tags.
#include "account/account_scope.h"
#include "l10n/texts/projects_texts.h"
#include "pages/projects/filter_options.h"
#include "pages/projects/projects_bloc.h"
#include "pages/projects/projects_filter_selections.h"
#include "published_projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/loaded_tags_repository.h"
#include "support/metatypes.h"
#include "support/signed_in_account.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;
using Status = ProjectStatusTypes;

// Lets the sort type be a column of the data tables below.
Q_DECLARE_METATYPE(mosalo::ProjectSortType)

namespace {

// Noon of the given day in local time; the tests only depend on which day comes first.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(12, 0));
}

// Starts from an empty project of the given status and sets only id and name. Passing nullopt as
// the name makes the unnamed kit that nameOf shows as "-".
Project kit(const QString &id, const std::optional<QString> &name, Status status)
{
    Project kit = Project::createEmptyProject(status);
    kit.edit().documentID = id;
    kit.edit().projectName = name;
    return kit;
}

// Replaces the kit's log with a single session that starts at noon on 1 February 2024. With 2
// hours, kit "a" gets session "a-s" from 12:00 to 14:00. No active time is set, so the hours come
// from the span.
Project withHours(Project kit, int hours)
{
    WorkLogRecord session;
    session.recordId = kit->documentID.value_or(QString()) + QStringLiteral("-s");
    session.timeStarted = day(2024, 2, 1);
    session.timeEnded = day(2024, 2, 1).addSecs(hours * 3600);
    kit.edit().workLogRecords = { session };
    return kit;
}

// Six kits with names in mixed case, one without a name, in four statuses.
QList<Project> collection()
{
    // Dates, ratings and hours are set on some kits only, so each sort meets kits that lack its
    // value. Where several kits have one the values differ, which makes the order of those kits
    // certain: ratings are 5, 4 and 3, hours 3, 2 and 1.
    Project apple = withHours(kit("a", QStringLiteral("apple"), Status::started), 2);
    apple.edit().dateStarted = day(2024, 3, 1);
    apple.edit().rating = 4;
    Project banana = kit("b", QStringLiteral("Banana"), Status::started);
    banana.edit().rating = 5;
    Project cherry = withHours(kit("c", QStringLiteral("cherry"), Status::completedSold), 1);
    cherry.edit().dateFinished = day(2024, 5, 1);
    cherry.edit().rating = 3;
    Project date = withHours(kit("d", QStringLiteral("Date"), Status::completedSold), 3);
    date.edit().dateFinished = day(2024, 6, 1);
    date.edit().dateStarted = day(2024, 4, 1);
    Project elder = kit("e", QStringLiteral("elder"), Status::onHold);
    elder.edit().dateOrdered = day(2024, 1, 1);
    elder.edit().artistName = QStringLiteral("Rosemary");
    Project fig = kit("f", QStringLiteral("fig"), Status::notReceived);
    fig.edit().dateOrdered = day(2023, 12, 1);
    Project unnamed = kit("n", std::nullopt, Status::abandoned);
    // Deliberately sorted neither by name nor by status, so that a list left unsorted would show.
    // Tests rely on two positions: fig comes first and Banana is at index 3.
    return { fig, date, unnamed, banana, elder, cherry, apple };
}

// The dash stands for a missing name in the expected lists; it is not stored in the kit.
QString nameOf(const Project &kit)
{
    return kit->projectName.value_or(QStringLiteral("-"));
}

// "title or status: name, name" per section.
QStringList sectionsText(const ProjectsState &state)
{
    QStringList lines;
    const auto *available = std::get_if<ProjectsAvailable>(&state);
    // A state without a list becomes a single line with its text form, so a failed comparison
    // shows which state was there instead.
    if (!available)
        return { textForm(state) };
    for (const SectionPtr &section : available->sectionsWithProjects) {
        QStringList names;
        for (const Project &kit : section->projects)
            names << nameOf(kit);
        // A section grouped by status has a status and is headed by its stored name; a sorted list
        // has only a title. The question mark would expose a section with neither.
        const QString heading = section->status ? toStoredName(*section->status)
                                                : section->title.value_or(QStringLiteral("?"));
        lines << heading + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    return lines;
}

// Joins the kits of the sections in display order. A state without a list also gives an empty
// result, so a test that expects no kits must check the state separately.
QList<Project> kitsOf(const ProjectsState &state)
{
    QList<Project> kits;
    if (const auto *available = std::get_if<ProjectsAvailable>(&state)) {
        for (const SectionPtr &section : available->sectionsWithProjects)
            kits += section->projects;
    }
    return kits;
}

} // namespace

// Drives the kit list through its public calls and reads the resulting state. Published kits
// arrive later through the event loop, so tests wait for them with QTRY macros, while a new
// search, filter or sort shows in the state as soon as the call returns.
class ProjectsBlocTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // New preferences for each test and data row, because a chosen sort is stored and would
    // otherwise become the starting sort of the next one.
    void init()
    {
        preferences_ = std::make_unique<test::TempPreferences>();
        repository_ = std::make_unique<test::PublishedProjectsRepository>();
    }

    // Undoes init in reverse order. The blocs that use both objects are locals of the tests and
    // are already gone by now.
    void cleanup()
    {
        repository_.reset();
        preferences_.reset();
    }

    void sectionedSortTypesGroupByStatusInTheirOrder_data()
    {
        QTest::addColumn<ProjectSortType>("type");
        QTest::addColumn<QStringList>("sections");
        // Only the order of the sections differs between the three types; abandoned stays last in
        // each. Within a section the kits go by name regardless of case: apple stands before
        // Banana, although a plain character comparison puts capitals first and the collection
        // lists Banana earlier.
        QTest::newRow("active first") << ProjectSortType::activeFirst
                                      << QStringList { "started: apple, Banana",
                                             "onHold: elder",
                                             "notReceived: fig",
                                             "completedSold: cherry, Date",
                                             "abandoned: -" };
        QTest::newRow("default order") << ProjectSortType::defaultOrder
                                       << QStringList { "notReceived: fig",
                                              "started: apple, Banana",
                                              "onHold: elder",
                                              "completedSold: cherry, Date",
                                              "abandoned: -" };
        QTest::newRow("completed first") << ProjectSortType::completedFirst
                                         << QStringList { "completedSold: cherry, Date",
                                                "started: apple, Banana",
                                                "onHold: elder",
                                                "notReceived: fig",
                                                "abandoned: -" };
    }

    void sectionedSortTypesGroupByStatusInTheirOrder()
    {
        QFETCH(ProjectSortType, type);
        QFETCH(QStringList, sections);
        auto bloc = started();
        // For the activeFirst row this selects the sort the bloc already has, since nothing was
        // stored; the result must be the same.
        bloc->onSortChanged(type);
        QCOMPARE(sectionsText(bloc->state()), sections);
    }

    // Every sorted type gives one section under its fixed title, in the order of its comparison.
    void sortedTypesFollowTheirComparison_data()
    {
        QTest::addColumn<ProjectSortType>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("first");
        // Only the kits that have the sorted value are listed, as the order of the others is not
        // fixed. Date was started on 1 April and apple on 1 March, so Date leads.
        QTest::newRow("recently started") << ProjectSortType::recentlyStarted << "Recently Started"
                                          << QStringList { "Date", "apple" };
        // elder was ordered on 1 January 2024 and fig a month earlier, so the year counts before
        // the month.
        QTest::newRow("recently ordered") << ProjectSortType::recentlyOrdered << "Recently Ordered"
                                          << QStringList { "elder", "fig" };
        QTest::newRow("recently finished")
            << ProjectSortType::recentlyFinished << "Recently Finished"
            << QStringList { "Date", "cherry" };
        // The name sorts can list the whole collection because no two names are equal. A missing
        // name counts as the lowest: first from A to Z, last from Z to A.
        QTest::newRow("name a-z") << ProjectSortType::nameAZ << "Name (A → Z)"
                                  << QStringList {
                                         "-", "apple", "Banana", "cherry", "Date", "elder", "fig"
                                     };
        QTest::newRow("name z-a") << ProjectSortType::nameZA << "Name (Z → A)"
                                  << QStringList {
                                         "fig", "elder", "Date", "cherry", "Banana", "apple", "-"
                                     };
        // Ratings 5, 4 and 3; the kits without one follow.
        QTest::newRow("highest rating") << ProjectSortType::highestRating << "Highest Rating"
                                        << QStringList { "Banana", "apple", "cherry" };
        // Date has 3 hours, apple 2 and cherry 1.
        QTest::newRow("most time spent") << ProjectSortType::mostTimeSpent << "Most Time Spent"
                                         << QStringList { "Date", "apple", "cherry" };
    }

    void sortedTypesFollowTheirComparison()
    {
        QFETCH(ProjectSortType, type);
        QFETCH(QString, title);
        QFETCH(QStringList, first);
        auto bloc = started();
        bloc->onSortChanged(type);
        const auto &available = std::get<ProjectsAvailable>(bloc->state());
        // One section without a status is what tells a sorted list from a grouped one.
        QCOMPARE(available.sectionsWithProjects.size(), 1);
        const SectionWithProjects &section = *available.sectionsWithProjects.first();
        QVERIFY(!section.status);
        QCOMPARE(section.title, title);
        const auto german = lookupAppLocalizations<ProjectsTexts>("de");
        QCOMPARE(section.sectionName(*german), title); // the same in every language

        // Kits that lack the sorted value must still be listed, so none may be dropped by the
        // sort.
        QCOMPARE(section.projects.size(), collection().size());
        QStringList names;
        for (const Project &kit : section.projects)
            names << nameOf(kit);
        // Compares only as many leading names as the row gives.
        QCOMPARE(names.mid(0, first.size()), first);
        // Kits without the date, rating or time come after every kit that has one, in no
        // particular order among themselves.
        for (qsizetype i = 1; i < section.projects.size(); ++i) {
            // Each neighbouring pair must not be in the wrong order; equal pairs give 0 and pass.
            // This also covers the part of the list after the names compared above.
            QVERIFY2(ProjectSortTypeExtension::compare(
                         type, section.projects.at(i - 1), section.projects.at(i))
                    <= 0,
                qPrintable(names.join(", ")));
        }
    }

    void theStoredSortTypeIsReadBack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<ProjectSortType>("type");
        // Only the exact name is accepted. Whatever else is stored, such as "NAMEZA" or a boolean,
        // falls back to activeFirst, as does a missing value.
        QTest::newRow("its name") << QVariant("nameZA") << ProjectSortType::nameZA;
        QTest::newRow("other letter case") << QVariant("NAMEZA") << ProjectSortType::activeFirst;
        QTest::newRow("empty") << QVariant("") << ProjectSortType::activeFirst;
        QTest::newRow("unknown name") << QVariant("byColour") << ProjectSortType::activeFirst;
        QTest::newRow("nothing stored") << QVariant() << ProjectSortType::activeFirst;
        QTest::newRow("not a text") << QVariant(true) << ProjectSortType::activeFirst;
    }

    void theStoredSortTypeIsReadBack()
    {
        QFETCH(QVariant, stored);
        QFETCH(ProjectSortType, type);
        MosaSharedPreferences &preferences = preferences_->preferences();
        // The boolean is written as a boolean, because turning it into text would test an unknown
        // name instead of a value of the wrong type. An invalid variant writes nothing at all.
        if (stored.typeId() == QMetaType::Bool)
            preferences.setValue(QStringLiteral("projects_sort_type"), stored.toBool());
        else if (stored.isValid())
            preferences.setValue(QStringLiteral("projects_sort_type"), stored.toString());
        // The sort type is read while the bloc is constructed, so no kits and no watchAllStarted
        // are needed here.
        ProjectsBloc bloc(*repository_, PersonTags(), preferences);
        QCOMPARE(bloc.sortType(), type);
    }

    void aChosenSortIsStoredAndKeepsSearchAndFilters()
    {
        auto bloc = started();
        // The letter e alone would leave apple, cherry, Date and elder. Together with the
        // completedSold filter below only cherry and Date remain, so losing either one would
        // change the result.
        bloc->onSearchTextChanged(QStringLiteral("e"));
        bloc->changeFilters([](ProjectsFilterSelections &selections) {
            selections.projectStatusTypes
                = { std::make_shared<ProjectStatusFilterOption>(Status::completedSold) };
        });
        const AppliedFilters filters = bloc->filtersApplied();
        QVERIFY(filters);
        bloc->onSortChanged(ProjectSortType::nameAZ);
        QCOMPARE(sectionsText(bloc->state()), QStringList { "Name (A → Z): cherry, Date" });
        // Compares the selections by identity: sorting must keep the applied object itself and not
        // replace it with an equal copy.
        QCOMPARE(bloc->filtersApplied(), filters);
        QCOMPARE(preferences_->preferences().get(kProjectsSortType), QStringLiteral("nameAZ"));

        // A second bloc over the same preferences starts with the stored sort, without any call to
        // onSortChanged.
        ProjectsBloc next(*repository_, PersonTags(), preferences_->preferences());
        QCOMPARE(next.sortType(), ProjectSortType::nameAZ);
    }

    void nothingToShowIsEmptyButASearchOrFilterKeepsTheList()
    {
        ProjectsBloc bloc(*repository_, PersonTags(), preferences_->preferences());
        // Watching starts before the list is published, because a list published earlier is not
        // picked up.
        bloc.watchAllStarted();
        repository_->publishKits({});
        QTRY_VERIFY(std::holds_alternative<ProjectsEmpty>(bloc.state()));

        // With a search text the page stays in its list state without sections, so an empty result
        // is told apart from an account without kits.
        bloc.onSearchTextChanged(QStringLiteral("x"));
        QCOMPARE(bloc.state(), ProjectsState(ProjectsAvailable {}));
        // Sorting again must not fall back to the empty state while the search is still set.
        bloc.onSortChanged(ProjectSortType::nameZA);
        QCOMPARE(bloc.state(), ProjectsState(ProjectsAvailable {}));
        // With the search gone and still no kits, the empty state returns.
        bloc.onSearchTextChanged(QString());
        QVERIFY(std::holds_alternative<ProjectsEmpty>(bloc.state()));

        // A filter that no kit passes keeps the list state, with the filters.
        repository_->publishKits(collection());
        QTRY_VERIFY(std::holds_alternative<ProjectsAvailable>(bloc.state()));
        // No kit in the collection is completedGifted, so the filter leaves nothing.
        bloc.changeFilters([](ProjectsFilterSelections &selections) {
            selections.projectStatusTypes
                = { std::make_shared<ProjectStatusFilterOption>(Status::completedGifted) };
        });
        const auto &available = std::get<ProjectsAvailable>(bloc.state());
        QVERIFY(available.sectionsWithProjects.isEmpty());
        QVERIFY(available.filtersApplied);

        // Sorting an empty result again gives an equal state, which is not announced.
        QSignalSpy changed(&bloc, &StateHolderBase::stateChanged);
        // The sort type does change here, but with no sections the state before and after is
        // equal, so the signal must stay silent.
        bloc.onSortChanged(ProjectSortType::highestRating);
        QCOMPARE(changed.count(), 0);
    }

    void changingFiltersWorksOnACopyAndClearsWhenNothingIsLeft()
    {
        auto bloc = started();
        bloc->changeFilters([](ProjectsFilterSelections &selections) {
            selections.projectStatusTypes
                = { std::make_shared<ProjectStatusFilterOption>(Status::started) };
        });
        // Keeps hold of the applied selections, to compare them after the next change.
        const AppliedFilters first = bloc->filtersApplied();
        QCOMPARE(sectionsText(bloc->state()), QStringList { "started: apple, Banana" });

        // The callback receives selections that already contain the started option, so appending
        // widens the filter from one status to two.
        bloc->changeFilters([](ProjectsFilterSelections &selections) {
            selections.projectStatusTypes.append(
                std::make_shared<ProjectStatusFilterOption>(Status::onHold));
        });
        // A changed filter has to be a new object, since states compare selections by identity and
        // a change made in place would look like no change.
        QVERIFY(bloc->filtersApplied() != first);
        QCOMPARE(first->projectStatusTypes.size(), 1); // the applied selections were not touched
        QCOMPARE(sectionsText(bloc->state()),
            (QStringList { "started: apple, Banana", "onHold: elder" }));

        // Selections left with nothing chosen are dropped, so filtersApplied becomes null and the
        // whole collection shows again.
        bloc->changeFilters(
            [](ProjectsFilterSelections &selections) { selections.projectStatusTypes.clear(); });
        QVERIFY(!bloc->filtersApplied());
        QCOMPARE(kitsOf(bloc->state()).size(), collection().size());
    }

    void theSearchLooksAtNamesAndArtistsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // Letter case is ignored, so APP finds apple.
        QTest::newRow("any case") << "APP" << QStringList { "apple" };
        // elder matches through its artist Rosemary, not its own name.
        QTest::newRow("the artist") << "rose" << QStringList { "elder" };
        // The leading space is part of the search text, and no name or artist contains " apple".
        QTest::newRow("not trimmed") << " apple" << QStringList {};
        // The dash exists only in nameOf, so a search for it must find nothing.
        QTest::newRow("a kit without a name is never found by it") << "-" << QStringList {};
    }

    void theSearchLooksAtNamesAndArtistsAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        auto bloc = started();
        // Gives one list in name order, so the found names do not depend on sections.
        bloc->onSortChanged(ProjectSortType::nameAZ);
        bloc->onSearchTextChanged(text);
        QStringList found;
        for (const Project &kit : kitsOf(bloc->state()))
            found << nameOf(kit);
        QCOMPARE(found, names);
        // Needed because kitsOf also returns nothing for a loading or empty state; the rows
        // without matches must still be in the list state.
        QVERIFY(std::holds_alternative<ProjectsAvailable>(bloc->state()));
    }

    void theSearchFindsKitsByTagLabelAndFollowsRenames()
    {
        // Declared before the bloc and so destroyed after it, because the bloc's PersonTags points
        // into it.
        Tagged tagged;
        QVERIFY(tagged.ready());
        const Tag roses = *test::awaitTask(tagged.tags->createTag("Roses", TagColor::red));
        QList<Project> kits = collection();
        // The kit stores the tag's id, not its label, so a search by label has to look the label
        // up in the account's tags.
        kits[3].edit().tags = { roses.id }; // Banana

        ProjectsBloc bloc(*repository_, tagged.personTags(), preferences_->preferences());
        bloc.watchAllStarted();
        repository_->publishKits(kits);
        QTRY_VERIFY(std::holds_alternative<ProjectsAvailable>(bloc.state()));
        bloc.onSortChanged(ProjectSortType::nameAZ);
        bloc.onSearchTextChanged(QStringLiteral("rose"));
        QStringList found;
        for (const Project &kit : kitsOf(bloc.state()))
            found << nameOf(kit);
        // Banana is found by its tag Roses and elder by its artist Rosemary.
        QCOMPARE(found, (QStringList { "Banana", "elder" }));

        // The id stays and only the label changes, so Banana keeps its tag.
        Tag renamed = roses;
        renamed.label = QStringLiteral("Tulips");
        QVERIFY(test::awaitTask(tagged.tags->updateTag(renamed)));
        // No kits are published again; the change of the tag alone must make the bloc repeat the
        // search. Banana drops out, as Tulips does not contain "rose".
        QTRY_COMPARE(kitsOf(bloc.state()).size(), 1);
        QCOMPARE(nameOf(kitsOf(bloc.state()).first()), QStringLiteral("elder"));
    }

    void deletingTheOnlyFilteredTagDropsTheFilters()
    {
        Tagged tagged;
        QVERIFY(tagged.ready());
        const Tag gift = *test::awaitTask(tagged.tags->createTag("Gift", TagColor::red));
        const Tag keep = *test::awaitTask(tagged.tags->createTag("Keep", TagColor::blue));
        QList<Project> kits = collection();
        kits[3].edit().tags = { gift.id };
        ProjectsBloc bloc(*repository_, tagged.personTags(), preferences_->preferences());
        bloc.watchAllStarted();
        repository_->publishKits(kits);
        QTRY_VERIFY(std::holds_alternative<ProjectsAvailable>(bloc.state()));

        // No kit has the keep tag and only Banana has gift. One kit still passes, so having one of
        // the chosen tags is enough.
        bloc.changeFilters([&](ProjectsFilterSelections &selections) {
            selections.showKitsWithTags({ gift.id, keep.id });
        });
        QCOMPARE(kitsOf(bloc.state()).size(), 1);
        // Deleting one of two filtered tags keeps the other in the filter.
        test::awaitTask(tagged.tags->deleteTag(keep.id));
        // The deletion reaches the bloc later, hence the waiting comparison. Dereferencing the
        // filters is possible because gift is still chosen and keeps them from being dropped.
        QTRY_COMPARE(bloc.filtersApplied()->tagIds(), QStringList { gift.id });

        test::awaitTask(tagged.tags->deleteTag(gift.id));
        // With the last tag gone nothing is chosen, so the filters become null and the collection
        // shows in full.
        QTRY_VERIFY(!bloc.filtersApplied());
        QCOMPARE(kitsOf(bloc.state()).size(), kits.size());
    }

    void staysLoadingUntilTheRepositoryPublishes()
    {
        // Published before the bloc exists, to show that it does not take over a list that is
        // already there.
        repository_->publishKits(collection());
        ProjectsBloc bloc(*repository_, PersonTags(), preferences_->preferences());
        bloc.watchAllStarted();
        // Gives the event loop time to deliver something, so the loading state below is not just a
        // matter of checking too early.
        QTest::qWait(20);
        QVERIFY(std::holds_alternative<ProjectsLoading>(bloc.state()));

        // Lists published within one turn are handled once, with the last one.
        QSignalSpy changed(&bloc, &StateHolderBase::stateChanged);
        QList<Project> kits = collection();
        // Both calls run without returning to the event loop. Handling each list separately would
        // give two state changes, first with two kits and then with seven.
        repository_->publishKits(kits.mid(0, 2));
        repository_->publishKits(kits);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(kitsOf(bloc.state()).size(), kits.size());
        // The repository's own list was not reordered.
        QCOMPARE(nameOf(repository_->currentProjects().first()), QStringLiteral("fig"));
        // One section for each status in the collection: started, onHold, notReceived,
        // completedSold and abandoned.
        QCOMPARE(bloc.allSections().size(), 5);
    }

    void closingEndsItsSubscriptionsButLeavesTheRepositoryOpen()
    {
        Tagged tagged;
        QVERIFY(tagged.ready());
        ProjectsBloc bloc(*repository_, tagged.personTags(), preferences_->preferences());
        bloc.watchAllStarted();
        repository_->publishKits(collection());
        QTRY_VERIFY(std::holds_alternative<ProjectsAvailable>(bloc.state()));
        // Attached after the list has arrived, so the expected count is 0 from here on.
        QSignalSpy changed(&bloc, &StateHolderBase::stateChanged);
        bloc.close();
        // Closing a second time must have no further effect.
        bloc.close();
        // The wishlist, the tag editors and the colours still read the repository.
        QVERIFY(!repository_->isClosed());
        QCOMPARE(repository_->stopWatchingCalls, 0);

        // Each source of change is tried after closing: a list without fig, a new tag, a search
        // and a sort. The list and the search would alter what is shown, so a subscription or
        // handler still at work would be noticed.
        repository_->publishKits(collection().mid(1));
        QVERIFY(test::awaitTask(tagged.tags->createTag("Gift", TagColor::red)));
        bloc.onSearchTextChanged(QStringLiteral("apple"));
        bloc.onSortChanged(ProjectSortType::nameZA);
        // Lets delayed deliveries arrive before the count is read.
        QTest::qWait(10);
        QCOMPARE(changed.count(), 0);
    }

    void textFormsAndEquality()
    {
        // Fixes the exact text of states and events, including "null" for absent filters and "[]"
        // for empty lists.
        QCOMPARE(
            textForm(ProjectsState(ProjectsLoading {})), QStringLiteral("ProjectsState.loading()"));
        QCOMPARE(
            textForm(ProjectsState(ProjectsEmpty {})), QStringLiteral("ProjectsState.empty()"));
        QCOMPARE(textForm(ProjectsState(ProjectsAvailable {})),
            QStringLiteral("ProjectsState.projectsAvailable(sectionsWithProjects: [], isLoading: "
                           "false, filtersApplied: null)"));
        QCOMPARE(textForm(ProjectsEvent(WatchAllStarted {})),
            QStringLiteral("ProjectsEvent.watchAllStarted()"));
        QCOMPARE(textForm(ProjectsEvent(OnFilterTextChanged { "rose" })),
            QStringLiteral("ProjectsEvent.onFilterTextChanged(filterText: rose)"));
        QCOMPARE(textForm(ProjectsEvent(ProjectSectionsUpdated {})),
            QStringLiteral(
                "ProjectsEvent.projectSectionsUpdated(errorOrItems: [], filters: null)"));

        // Sections and selections compare by identity.
        const auto section = std::make_shared<const SectionWithProjects>(
            SectionWithProjects { Status::started, std::nullopt, collection() });
        // Same content in a second object, to tell comparison by identity from comparison by
        // content.
        const auto sameContent = std::make_shared<const SectionWithProjects>(*section);
        const auto filters = std::make_shared<const ProjectsFilterSelections>();
        const ProjectsState one = ProjectsAvailable { { section }, false, filters };
        // The loading flag differs and the states are still equal, so a change of that flag alone
        // does not count as a new state.
        QCOMPARE(one, (ProjectsState(ProjectsAvailable { { section }, true, filters })));
        // Equal states must have equal hashes, so the hash has to leave the loading flag out as
        // well.
        QCOMPARE(
            qHash(one), qHash(ProjectsState(ProjectsAvailable { { section }, true, filters })));
        // An equal section in another object makes the state different, and so does a copy of the
        // filters.
        QVERIFY(one != ProjectsState(ProjectsAvailable { { sameContent }, false, filters }));
        QVERIFY(one != ProjectsState(ProjectsAvailable { { section }, false, filters->copy() }));
        // The two collections are built separately and the events are still equal, so received
        // kits are not compared by identity, unlike the applied filters below.
        QCOMPARE(ProjectsEvent(ProjectsReceived { collection() }),
            ProjectsEvent(ProjectsReceived { collection() }));
        QVERIFY(ProjectsEvent(OnFiltersApplied { filters })
            != ProjectsEvent(OnFiltersApplied { filters->copy() }));
    }

    void theAccountHasOneKitListStartedOverItsKits()
    {
        test::SignedInAccount account;
        // Writes the kit straight into the database before the list exists, so it can only appear
        // if the new bloc reads the account's store by itself.
        const SqlStatement insert
            = insertProjectStatement("k1", kit("k1", "Harbour", Status::started));
        test::awaitTask(account.databases->database()->execute(insert.sql, insert.params));
        QVERIFY(!account.scope->has(projectsBlocKey));

        // The first call creates the bloc and registers it in the scope; the second must return
        // the same object, not one with a search and filters of its own.
        ProjectsBloc &bloc = projectsBlocOf(*account.scope);
        QCOMPARE(&projectsBlocOf(*account.scope), &bloc);
        QVERIFY(account.scope->has(projectsBlocKey));
        // Started: the stored kit arrives with the first list.
        QTRY_VERIFY(std::holds_alternative<ProjectsAvailable>(bloc.state()));
        const auto &available = std::get<ProjectsAvailable>(bloc.state());
        QCOMPARE(available.sectionsWithProjects.first()->projects.first()->projectName,
            QStringLiteral("Harbour"));
    }

private:
    // The account's tags over a synchronised database, with the tags flag on.
    struct Tagged {
        // The members are initialised in the order they are declared, so the account's database
        // exists before the tags repository is loaded from it, and the repository is destroyed
        // first.
        Tagged()
            : features({ FeatureFlags::tags })
            , account(QStringLiteral("tags"))
            , tags(test::loadedTagsRepository(account.database()))
        {
        }
        // Has to be checked before tags is used: either the flags or the repository may have
        // failed to load, and the tests dereference tags directly.
        [[nodiscard]] bool ready() const { return features.isReady() && tags; }
        [[nodiscard]] PersonTags personTags() const
        {
            // Hands out plain pointers to members of this object, so it must outlive each bloc
            // that receives the result.
            return PersonTags(tags.get(), &features.flags());
        }
        test::FeatureFlagsFixture features;
        test::AccountDatabaseFixture account;
        std::unique_ptr<PowerSyncTagsRepository> tags;
    };

    // A holder that received the collection.
    std::unique_ptr<ProjectsBloc> started()
    {
        auto bloc = std::make_unique<ProjectsBloc>(
            *repository_, PersonTags(), preferences_->preferences());
        // Watching has to come first, since a list published before it would leave the bloc
        // loading.
        bloc->watchAllStarted();
        repository_->publishKits(collection());
        // QTRY_VERIFY leaves the enclosing function with a plain return, which does not compile in
        // one that returns a pointer, so it sits in a lambda of its own. If the wait fails the
        // test is marked as failed, but the bloc is still returned and the caller goes on.
        [&] { QTRY_VERIFY(std::holds_alternative<ProjectsAvailable>(bloc->state())); }();
        return bloc;
    }

    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<test::PublishedProjectsRepository> repository_;
};

MOSALO_TEST(ProjectsBlocTest)
#include "projects_bloc_test.moc"
