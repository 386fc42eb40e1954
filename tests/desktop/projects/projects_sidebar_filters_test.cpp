// The projects tab's sidebar filters: what each click applies to the kit list, which rows and
// chips show as selected for an applied filter, and the counts of all kits.
#include "desktop/projects/projects_sidebar_filters.h"

#include "desktop/widgets/desktop_filter_row.h"
#include "pages/projects/filter_options.h"
#include "pages/projects/projects_bloc.h"
#include "pages/projects/projects_filter_selections.h"
#include "pages/projects/published_projects_repository.h"
#include "pages/tags/person_tags.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/loaded_tags_repository.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

using namespace mosalo;
using Status = ProjectStatusTypes;

namespace {

using FilterChange = std::function<void(ProjectsFilterSelections &)>;

// Builds a kit whose id is also its name, so a test needs one short string per kit. The defaults
// give a fully drilled square kit without tags; a test passes only the values its checks depend
// on.
Project kit(const QString &id,
    Status status,
    DrillType drillType = DrillType::Square,
    QStringList tags = {},
    FullOrPartialDrillType coverage = FullOrPartialDrillType::Full)
{
    Project kit = Project::createEmptyProject(status);
    kit.edit().documentID = id;
    kit.edit().projectName = id;
    kit.edit().drillType = drillType;
    kit.edit().fullOrPartialDrillType = coverage;
    // Tags are stored as ids, not labels. An id whose tag has since been deleted can stay on a
    // kit, which the tag rows test relies on.
    kit.edit().tags = std::move(tags);
    return kit;
}

// Needs an applied filter: the pointer is read without a null check, whereas the two helpers below
// answer null with an empty list. The statuses come back in the order the filter holds them, so a
// comparison checks the order too.
QList<Status> statusesOf(const AppliedFilters &filters)
{
    QList<Status> statuses;
    // The cast is unchecked, so each option in the list must be a ProjectStatusFilterOption. A
    // filter that holds an OptionAny among its statuses, as one data row below builds, must not be
    // passed here.
    for (const FilterOption &option : filters->projectStatusTypes)
        statuses.append(static_cast<const ProjectStatusFilterOption &>(*option).status);
    return statuses;
}

QList<DrillType> drillTypesOf(const AppliedFilters &filters)
{
    QList<DrillType> types;
    // No applied filter counts as no chosen types. A polling comparison can therefore call this
    // before a click has taken effect and simply try again.
    if (!filters)
        return types;
    for (const FilterOption &option : filters->drillTypeOptions)
        types.append(static_cast<const DrillTypeFilterOption &>(*option).drillType);
    return types;
}

// Works like drillTypesOf for the coverage options: null gives an empty list, and the order is
// that of the filter.
QList<FullOrPartialDrillType> coveragesOf(const AppliedFilters &filters)
{
    QList<FullOrPartialDrillType> coverages;
    if (!filters)
        return coverages;
    for (const FilterOption &option : filters->fullPartialOptions)
        coverages.append(static_cast<const FullPartialFilterOption &>(*option).fullOrPartial);
    return coverages;
}

// A kit list with its holder and the panel over it, shown in a sidebar-wide column. With tags,
// the account's tags live in a synchronised database and the tags flag is on.
class Library {
public:
    // Members are built in the order they are declared, not in the order of this list: the
    // preferences come first, and the repository is ready before the bloc that takes it. Without
    // tags no tags repository is made, and the scope, the bloc and the panel work with a null one.
    // The tags flag is added to the caller's flags, so both can be on together.
    explicit Library(bool withTags, QStringList flagsOn = {})
        : features_(withTags ? flagsOn << FeatureFlags::tags : flagsOn)
        , account_(QStringLiteral("sidebar"))
        , tags_(withTags ? test::loadedTagsRepository(account_.database()) : nullptr)
        , scope_(tags_.get(), &features_.flags())
        , bloc_(
              repository_, PersonTags(tags_.get(), &features_.flags()), preferences_.preferences())
    {
        // Starts the watch while nothing is published yet, so the bloc is already listening when a
        // test calls publish().
        bloc_.watchAllStarted();
    }

    // Closes the bloc while the panel, the repository and the preferences still exist; the members
    // are destroyed only after this body has run.
    ~Library() { bloc_.close(); }

    // The flags become ready some time after construction. Tests wait for this before they publish
    // kits or build the panel, which reads the flags.
    [[nodiscard]] bool ready() const { return features_.isReady(); }

    // Waits until the list holds the new tag: the next one then goes after it, not beside it.
    Tag createTag(const QString &label, TagColor color)
    {
        // Only for a library made with tags, since tags_ is null otherwise. A failed creation is
        // not reported here: the caller gets a default Tag.
        const Tag tag = test::awaitTask(tags_->createTag(label, color)).value_or(Tag {});
        (void)QTest::qWaitFor([&] {
            // Looks for the new id in the repository's current list, which can lag behind the
            // finished creation. The result of the wait is dropped, so after a timeout the tag is
            // still returned.
            return std::any_of(tags_->currentTags().cbegin(),
                tags_->currentTags().cend(),
                [&tag](const Tag &known) { return known.id == tag.id; });
        });
        return tag;
    }

    // Publishes the kits and waits until the list shows them.
    [[nodiscard]] bool publish(const QList<Project> &kits)
    {
        repository_.publishKits(kits);
        // Only the loading state is waited out. Once a first list has arrived the condition can
        // hold at once, before a later list is processed, so checks after a second publish() have
        // to poll or wait themselves.
        return QTest::qWaitFor(
            [this] { return !std::holds_alternative<ProjectsLoading>(bloc_.state()); });
    }

    // Call this before row(), chip() or selectedNames(), which all search the panel. Tests that
    // publish first get a panel whose counts can be compared without waiting.
    ProjectsSidebarFilters *showPanel(QWidget *window)
    {
        // The column has two possible owners: this pointer and its parent window. The library must
        // go first, so that the column leaves the window before the window deletes its children.
        // Each test keeps its library as a local, which ends before cleanup() drops the screen.
        column_ = std::make_unique<QWidget>(window);
        column_->setGeometry(0, 0, 236, 720);
        auto *layout = new QVBoxLayout(column_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The column owns the panel as its Qt parent, so panel_ is only a view of it and must not
        // be deleted separately.
        panel_ = new ProjectsSidebarFilters(
            bloc_, repository_, scope_, &features_.flags(), column_.get());
        layout->addWidget(panel_);
        // A child added to a window that is already shown stays hidden until it is shown itself.
        // click() and the visibility checks depend on this call.
        column_->show();
        return panel_;
    }

    // Returns null when no row has that name, which is how tests see that a deleted tag's row is
    // gone. A row that is merely hidden is still found, so its visibility needs its own check.
    [[nodiscard]] DesktopFilterRow *row(const QString &name) const
    {
        return panel_->findChild<DesktopFilterRow *>(name);
    }
    // Searches by the base button class, so drill type chips and coverage chips are found the same
    // way. Hidden chips are found too.
    [[nodiscard]] QAbstractButton *chip(const QString &name) const
    {
        return panel_->findChild<QAbstractButton *>(name);
    }
    // The rows and chips shown as selected, by object name, in the order they stand in.
    [[nodiscard]] QStringList selectedNames() const
    {
        // Rows are listed first and chips after them, so an expected list names its rows before
        // its chips even when a chip was clicked first.
        QStringList names;
        for (const DesktopFilterRow *row : panel_->findChildren<DesktopFilterRow *>()) {
            if (row->isSelected())
                names.append(row->objectName());
        }
        QList<QAbstractButton *> chips = panel_->findChildren<QAbstractButton *>();
        // Child order need not be the order on screen, so chips are sorted by line and then from
        // left to right. A chip at x 80, y 10 comes before one at x 0, y 40, because the pair
        // compares y first.
        std::sort(chips.begin(), chips.end(), [](QAbstractButton *l, QAbstractButton *r) {
            return std::pair(l->y(), l->x()) < std::pair(r->y(), r->x());
        });
        for (const QAbstractButton *chip : chips) {
            if (chip->isChecked())
                names.append(chip->objectName());
        }
        return names;
    }
    // Null when nothing is filtered. Tests use this to tell a removed filter from one that is
    // present but holds no options.
    [[nodiscard]] AppliedFilters applied() const { return bloc_.filtersApplied(); }

    [[nodiscard]] ProjectsBloc &bloc() { return bloc_; }
    [[nodiscard]] test::PublishedProjectsRepository &repository() { return repository_; }
    [[nodiscard]] PowerSyncTagsRepository &tags() { return *tags_; }
    [[nodiscard]] FeatureFlags &flags() { return features_.flags(); }
    [[nodiscard]] QWidget *column() const { return column_.get(); }

private:
    // The order of these members matters. Each is declared after those its constructor uses, and
    // destruction runs backwards: the column goes first with the panel in it, then the bloc, then
    // the repository, tags, database, flags and preferences they were built on.
    test::TempPreferences preferences_;
    test::FeatureFlagsFixture features_;
    test::AccountDatabaseFixture account_;
    std::unique_ptr<PowerSyncTagsRepository> tags_;
    PersonTagsScope scope_;
    test::PublishedProjectsRepository repository_;
    ProjectsBloc bloc_;
    std::unique_ptr<QWidget> column_;
    // Null until showPanel() has run, and owned by column_. The lookups above use it without a
    // check.
    ProjectsSidebarFilters *panel_ = nullptr;
};

// Presses the middle of the widget with the left button. A failed QVERIFY leaves only this helper:
// the failure is recorded, but the calling test goes on to its next line.
void click(QWidget *widget)
{
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// Makes the std::function type known to Qt's metatype system, through which test data columns
// pass. The macro specialises a global template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(FilterChange)

class ProjectsSidebarFiltersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so each case starts with a
    // new screen.
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    // The counts are of all kits: the finished row adds the three completed statuses.
    void countsEveryKitByStatusGroup()
    {
        Library library(false);
        QTRY_VERIFY(library.ready());
        QVERIFY(library.publish({ kit("a", Status::started),
            kit("b", Status::started),
            kit("c", Status::completedKept),
            kit("d", Status::completedSold),
            kit("e", Status::completedGifted),
            kit("f", Status::onHold),
            kit("w", Status::wishList) }));
        library.showPanel(screen_->window());

        // The wish list kit counts here but in none of the status rows checked below: 2 started, 1
        // on hold and 3 finished make 6 of the 7.
        QCOMPARE(library.row("allProjectsRow")->count(), 7);
        QCOMPARE(library.row("statusRow_notReceived")->count(), 0);
        QCOMPARE(library.row("statusRow_receivedNotStarted")->count(), 0);
        QCOMPARE(library.row("statusRow_started")->count(), 2);
        QCOMPARE(library.row("statusRow_onHold")->count(), 1);
        QCOMPARE(library.row("statusRow_finished")->count(), 3);
        QCOMPARE(library.row("statusRow_finished")->label(), QStringLiteral("Finished"));

        // A filter that hides every kit changes no count; a new list does.
        library.bloc().changeFilters([](ProjectsFilterSelections &selections) {
            selections.projectStatusTypes
                = { std::make_shared<ProjectStatusFilterOption>(Status::receivedNotStarted) };
        });
        QCOMPARE(library.row("statusRow_started")->count(), 2);
        QVERIFY(library.publish({ kit("a", Status::started), kit("g", Status::onHold) }));
        // The filter for kits received but not started is still applied and neither new kit
        // matches it, yet the count must be 2. The new list can reach the panel after publish()
        // returns, hence the polling.
        QTRY_COMPARE(library.row("allProjectsRow")->count(), 2);
        QCOMPARE(library.row("statusRow_started")->count(), 1);
        QCOMPARE(library.row("statusRow_finished")->count(), 0);
    }

    // What shows as selected for a filter applied anywhere (the sidebar or the filters page).
    void selectionFollowsTheAppliedFilter_data()
    {
        QTest::addColumn<FilterChange>("change");
        QTest::addColumn<QStringList>("selected");
        // Returns a filter change that holds its own copy of the list, because it runs long after
        // this helper has returned. It appends the statuses in the given order, which lets a row
        // test that order plays no part.
        const auto statuses = [](QList<Status> list) {
            return [list](ProjectsFilterSelections &selections) {
                for (const Status status : list)
                    selections.projectStatusTypes.append(
                        std::make_shared<ProjectStatusFilterOption>(status));
            };
        };
        // An empty function means that changeFilters() is not called at all, so this row checks
        // the panel's starting state.
        QTest::newRow("no filter") << FilterChange() << QStringList { "allProjectsRow" };
        QTest::newRow("only an any status") << FilterChange(
            [](ProjectsFilterSelections &selections) {
                // The status list is not empty, but its one option names no status, so it must
                // count as no status choice. The rating narrows the list as well, and the expected
                // names show that it neither selects a row nor deselects all projects.
                selections.projectStatusTypes
                    = { std::make_shared<OptionAny>(QStringLiteral("any_status"), std::nullopt) };
                selections.ratingOptions = { std::make_shared<RatingFilterOption>(
                    4.0, QStringLiteral("4"), QStringLiteral("4")) };
            }) << QStringList { "allProjectsRow" };
        QTest::newRow("one status")
            << FilterChange(statuses({ Status::onHold })) << QStringList { "statusRow_onHold" };
        // The finished row itself applies kept, sold, gifted. Here gifted comes first, so the row
        // can be selected only if the statuses are compared without regard to order.
        QTest::newRow("the completed statuses in another order")
            << FilterChange(statuses(
                   { Status::completedGifted, Status::completedKept, Status::completedSold }))
            << QStringList { "statusRow_finished" };
        // Part of a group must not pass for the whole group. Nothing is selected, not even all
        // projects, because a status filter is in force.
        QTest::newRow("two completed statuses match no row")
            << FilterChange(statuses({ Status::completedKept, Status::completedSold }))
            << QStringList {};
        QTest::newRow("two unrelated statuses match no row")
            << FilterChange(statuses({ Status::started, Status::onHold })) << QStringList {};
        QTest::newRow("untagged only is not all projects") << FilterChange(
            [](ProjectsFilterSelections &selections) { selections.showUntaggedKits(true); })
                                                           << QStringList { "noTagsRow" };
        // All projects stays selected because it stands for the absence of a status or tag choice;
        // drill types and coverage leave it alone. The chips are expected in the order they stand
        // in, Round before Square.
        QTest::newRow("drill types and coverage")
            << FilterChange([](ProjectsFilterSelections &selections) {
                   selections.drillTypeOptions
                       = { std::make_shared<DrillTypeFilterOption>(DrillType::Round),
                             std::make_shared<DrillTypeFilterOption>(DrillType::Square) };
                   selections.fullPartialOptions = { std::make_shared<FullPartialFilterOption>(
                       FullOrPartialDrillType::Partial) };
               })
            << QStringList {
                   "allProjectsRow", "drillChip_Round", "drillChip_Square", "coverageChip_Partial"
               };
    }

    void selectionFollowsTheAppliedFilter()
    {
        QFETCH(FilterChange, change);
        QFETCH(QStringList, selected);
        Library library(true);
        QTRY_VERIFY(library.ready());
        // The tag section appears only when the account has a tag, and the untagged case needs its
        // row.
        library.createTag(QStringLiteral("Gift"), TagColor::red);
        // One round and one square kit, since a drill type gets a chip only when some kit has it.
        // The last data row expects both chips.
        QVERIFY(library.publish({ kit("a", Status::onHold, DrillType::Round),
            kit("b", Status::completedKept, DrillType::Square) }));
        library.showPanel(screen_->window());
        if (change)
            library.bloc().changeFilters(change);
        QTRY_COMPARE(library.selectedNames(), selected);
    }

    void finishedAppliesTheCompletedStatusesAndAllProjectsClearsStatusAndTags()
    {
        Library library(true);
        QTRY_VERIFY(library.ready());
        const Tag gift = library.createTag(QStringLiteral("Gift"), TagColor::red);
        QVERIFY(library.publish({ kit("a", Status::started, DrillType::Round, { gift.id }),
            kit("b", Status::completedSold, DrillType::Round, { gift.id }),
            kit("c", Status::completedKept, DrillType::Square) }));
        library.showPanel(screen_->window());

        click(library.row("statusRow_finished"));
        QTRY_VERIFY(library.applied());
        // This comparison includes the order: the row applies kept, sold, gifted.
        QCOMPARE(statusesOf(library.applied()),
            (QList<Status> {
                Status::completedKept, Status::completedSold, Status::completedGifted }));
        QCOMPARE(library.selectedNames(), QStringList { "statusRow_finished" });

        // Clicking the selected row again keeps the choice.
        click(library.row("statusRow_finished"));
        QTRY_COMPARE(library.selectedNames(), QStringList { "statusRow_finished" });
        // Still three statuses: the second click neither removed the group nor added it again.
        QCOMPARE(statusesOf(library.applied()).size(), 3);

        // Another status replaces it; tags and drill types stay.
        click(library.row(QStringLiteral("tagRow_") + gift.id));
        click(library.chip("drillChip_Round"));
        // The three clicks follow each other without waiting. The polling comparison below covers
        // their combined result.
        click(library.row("statusRow_started"));
        QTRY_COMPARE(library.selectedNames(),
            (QStringList {
                "statusRow_started", QStringLiteral("tagRow_") + gift.id, "drillChip_Round" }));
        QCOMPARE(statusesOf(library.applied()), QList<Status> { Status::started });
        QCOMPARE(library.applied()->tagIds(), QStringList { gift.id });

        click(library.row("allProjectsRow"));
        QTRY_COMPARE(
            library.selectedNames(), (QStringList { "allProjectsRow", "drillChip_Round" }));
        // Reading the filter is possible because the round drill type is still chosen. Had that
        // been cleared too, applied() would be null, as other tests here expect when the last
        // choice goes.
        QVERIFY(library.applied()->projectStatusTypes.isEmpty());
        QVERIFY(library.applied()->tagOptions.isEmpty());
        QCOMPARE(drillTypesOf(library.applied()), QList<DrillType> { DrillType::Round });
    }

    void abandonedRowNeedsItsFlagOrAnAbandonedKit_data()
    {
        QTest::addColumn<bool>("flagOn");
        QTest::addColumn<bool>("abandonedKit");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("count");
        QTest::newRow("neither") << false << false << false << 0;
        QTest::newRow("an abandoned kit") << false << true << true << 1;
        QTest::newRow("the flag") << true << false << true << 0;
        QTest::newRow("both") << true << true << true << 1;
    }

    // The row shows when the flag is on or when at least one kit is abandoned, while its count
    // depends on the kits alone. With the flag on and no such kit it is therefore visible with 0.
    void abandonedRowNeedsItsFlagOrAnAbandonedKit()
    {
        QFETCH(bool, flagOn);
        QFETCH(bool, abandonedKit);
        QFETCH(bool, shown);
        QFETCH(int, count);
        Library library(
            false, flagOn ? QStringList { FeatureFlags::abandonedStatus } : QStringList {});
        QTRY_VERIFY(library.ready());
        QList<Project> kits { kit("a", Status::started) };
        if (abandonedKit)
            kits.append(kit("z", Status::abandoned));
        QVERIFY(library.publish(kits));
        library.showPanel(screen_->window());
        // The row exists even while hidden, so this pointer is found in every data row and can be
        // kept across the lists published below.
        DesktopFilterRow *abandoned = library.row("statusRow_abandoned");
        QCOMPARE(abandoned->isVisible(), shown);
        QCOMPARE(abandoned->count(), count);

        // The row follows the kits: abandoning a kit brings it, giving it up takes it away again.
        QVERIFY(library.publish({ kit("a", Status::abandoned) }));
        QTRY_VERIFY(abandoned->isVisible());
        QVERIFY(library.publish({ kit("a", Status::started) }));
        // With the flag off the row must hide again once the last abandoned kit is gone; with the
        // flag on it stays.
        QTRY_COMPARE(abandoned->isVisible(), flagOn);
    }

    void tagRowsChooseSeveralTagsOrKitsWithoutTags()
    {
        Library library(true);
        QTRY_VERIFY(library.ready());
        const Tag a = library.createTag(QStringLiteral("Attic"), TagColor::blue);
        const Tag b = library.createTag(QStringLiteral("Box"), TagColor::green);
        const Tag c = library.createTag(QStringLiteral("Cellar"), TagColor::yellow);
        const Tag gone = library.createTag(QStringLiteral("Gone"), TagColor::gray);
        QVERIFY(library.publish({ kit("k1", Status::started, DrillType::Square, { a.id }),
            kit("k2", Status::started, DrillType::Square, { b.id, a.id }),
            kit("k3", Status::started, DrillType::Square, { gone.id }),
            kit("k4", Status::started) }));
        // Deleted after the kits were published, so k3 still carries an id that belongs to no tag
        // when the panel is built.
        test::awaitTask(library.tags().deleteTag(gone.id));
        library.showPanel(screen_->window());
        // Row names are made from the tag id, so they hold when a tag is renamed or moved.
        const QString rowA = QStringLiteral("tagRow_") + a.id;
        const QString rowB = QStringLiteral("tagRow_") + b.id;
        const QString rowC = QStringLiteral("tagRow_") + c.id;

        // A kit whose only tag was deleted counts as a kit without tags.
        QTRY_VERIFY(!library.row(QStringLiteral("tagRow_") + gone.id));
        // k2 carries two tags and counts in both rows, so Attic has k1 and k2, and Box has k2. The
        // two kits without tags are k4, which never had one, and k3, whose tag is gone.
        QCOMPARE(library.row(rowA)->count(), 2);
        QCOMPARE(library.row(rowB)->count(), 1);
        QCOMPARE(library.row(rowC)->count(), 0);
        QCOMPARE(library.row("noTagsRow")->count(), 2);
        QCOMPARE(library.row(rowA)->label(), QStringLiteral("Attic"));
        // The rows stand in the account's tag order, "No tags" last.
        QVERIFY(library.row(rowA)->y() < library.row(rowB)->y());
        QVERIFY(library.row(rowB)->y() < library.row(rowC)->y());
        QVERIFY(library.row(rowC)->y() < library.row("noTagsRow")->y());

        // Tags chosen in any order are filtered in the account's order.
        click(library.row(rowC));
        click(library.row(rowA));
        // Each click adds a tag to the choice. Cellar was clicked first, yet Attic leads both in
        // the panel and in the filter; the next click on Attic takes only that tag out again.
        QTRY_COMPARE(library.selectedNames(), (QStringList { rowA, rowC }));
        QCOMPARE(library.applied()->tagIds(), (QStringList { a.id, c.id }));
        click(library.row(rowA));
        QTRY_COMPARE(library.applied()->tagIds(), QStringList { c.id });
        QCOMPARE(library.selectedNames(), QStringList { rowC });

        // "No tags" drops the chosen tags; a tag ends it again.
        click(library.row("noTagsRow"));
        QTRY_COMPARE(library.selectedNames(), QStringList { "noTagsRow" });
        // Untagged only and a list of tags exclude each other: choosing one must clear the other,
        // in both directions.
        QVERIFY(library.applied()->isUntaggedOnly());
        QVERIFY(library.applied()->tagIds().isEmpty());
        click(library.row(rowB));
        QTRY_COMPARE(library.selectedNames(), QStringList { rowB });
        QVERIFY(!library.applied()->isUntaggedOnly());

        // Clicking the last chosen tag off leaves no filter at all.
        click(library.row(rowB));
        QTRY_VERIFY(!library.applied());
        QCOMPARE(library.selectedNames(), QStringList { "allProjectsRow" });
        click(library.row("noTagsRow"));
        QTRY_VERIFY(library.applied());
        click(library.row("noTagsRow"));
        QTRY_VERIFY(!library.applied());
    }

    void tagRowsFollowTheAccountsTags()
    {
        Library library(true);
        QTRY_VERIFY(library.ready());
        QVERIFY(library.publish({ kit("k1", Status::started) }));
        library.showPanel(screen_->window());
        // The heading is part of the panel from the start and only hidden, so one lookup serves
        // the whole test.
        QWidget *heading = library.column()->findChild<QWidget *>("tagsHeading");
        QVERIFY(heading);
        // Without tags there is no tag section at all.
        QVERIFY(!heading->isVisible());
        QVERIFY(!library.row("noTagsRow")->isVisible());

        // Not const, because the label of this copy is changed further down and written back.
        Tag gift = library.createTag(QStringLiteral("Gift"), TagColor::red);
        const QString rowName = QStringLiteral("tagRow_") + gift.id;
        QTRY_VERIFY(library.row(rowName));
        QVERIFY(heading->isVisible());
        QVERIFY(library.row("noTagsRow")->isVisible());
        // Kept so that the rename below can be shown to change this very widget and not replace
        // it.
        DesktopFilterRow *row = library.row(rowName);

        // A new tag and a new order move the rows.
        const Tag attic = library.createTag(QStringLiteral("Attic"), TagColor::blue);
        const QString atticRow = QStringLiteral("tagRow_") + attic.id;
        QTRY_VERIFY(library.row(atticRow));
        // Attic would come first by alphabet, but a new tag goes to the end, so Gift still stands
        // above it.
        QTRY_VERIFY(library.row(rowName)->y() < library.row(atticRow)->y());
        // Takes the ids of all the tags in their new order.
        test::awaitTask(library.tags().reorderTags({ attic.id, gift.id }));
        QTRY_VERIFY(library.row(atticRow)->y() < library.row(rowName)->y());
        QVERIFY(library.row(rowName)->y() < library.row("noTagsRow")->y());

        gift.label = QStringLiteral("Presents");
        QVERIFY(test::awaitTask(library.tags().updateTag(gift)));
        QTRY_COMPARE(row->label(), QStringLiteral("Presents"));
        QCOMPARE(library.row(rowName), row); // updated in place

        test::awaitTask(library.tags().deleteTag(gift.id));
        QTRY_VERIFY(!library.row(rowName));
        // Attic is still there, so the section stays; it goes only with the last tag, below.
        QVERIFY(heading->isVisible());
        test::awaitTask(library.tags().deleteTag(attic.id));
        QTRY_VERIFY(!heading->isVisible());
        QVERIFY(!library.row(atticRow));
    }

    // Only the drill types some kit has get a chip, in drill type order, then the coverages.
    void drillChipsOfferTheKitsTypes()
    {
        Library library(false);
        QTRY_VERIFY(library.ready());
        QVERIFY(library.publish({ kit("a", Status::started, DrillType::CrystalRound),
            kit("b", Status::started, DrillType::Square),
            kit("c", Status::started, DrillType::CrystalRound) }));
        library.showPanel(screen_->window());

        // Collects the texts of the visible chips from the whole column, so the coverage chips are
        // part of every expected list.
        const auto shownChips = [&library] {
            QList<QAbstractButton *> chips;
            for (QAbstractButton *chip : library.column()->findChildren<QAbstractButton *>()) {
                // A chip that is no longer offered can remain as a hidden child, so being found
                // does not mean being shown.
                if (chip->isVisible())
                    chips.append(chip);
            }
            // In reading order.
            std::sort(chips.begin(), chips.end(), [](QAbstractButton *l, QAbstractButton *r) {
                return std::pair(l->y(), l->x()) < std::pair(r->y(), r->x());
            });
            QStringList texts;
            for (QAbstractButton *chip : chips)
                texts.append(chip->text());
            return texts;
        };
        // Two crystal round kits give one chip. Square comes first although a crystal round kit
        // was published first, so the order is that of the types and not of the kits.
        QTRY_COMPARE(shownChips(),
            (QStringList { "Square", "Crystal Round", "Full Drill", "Partial Drill" }));

        // A kit of a new type brings its chip in its place; a type no kit has goes.
        QVERIFY(library.publish({ kit("a", Status::started, DrillType::CrystalRound),
            kit("d", Status::started, DrillType::Round) }));
        QTRY_COMPARE(shownChips(),
            (QStringList { "Round", "Crystal Round", "Full Drill", "Partial Drill" }));
    }

    // A selected type whose last kit goes keeps its chip, selected, so that the filter it
    // applies can still be seen and undone; clicked off, the chip goes.
    void aSelectedDrillChipStaysWhileNoKitHasItsType()
    {
        Library library(false);
        QTRY_VERIFY(library.ready());
        QVERIFY(library.publish({ kit("a", Status::started, DrillType::Round),
            kit("b", Status::started, DrillType::Square) }));
        library.showPanel(screen_->window());
        click(library.chip("drillChip_Square"));
        QTRY_COMPARE(drillTypesOf(library.applied()), QList<DrillType> { DrillType::Square });

        QVERIFY(library.publish({ kit("a", Status::started, DrillType::Round) }));
        // A fixed wait, because the checks below already hold before the new list arrives. Polling
        // would pass at once and miss a chip that vanishes a moment later.
        QTest::qWait(50);
        QAbstractButton *square = library.chip("drillChip_Square");
        QVERIFY(square && square->isVisible());
        QCOMPARE(library.selectedNames(), (QStringList { "allProjectsRow", "drillChip_Square" }));
        QCOMPARE(drillTypesOf(library.applied()), QList<DrillType> { DrillType::Square });

        click(square);
        // The square type was the only choice, so undoing it removes the filter. The chip then
        // loses its last reason to stay; it is hidden, not deleted, which is why its pointer is
        // still used on the next line.
        QTRY_VERIFY(!library.applied());
        QTRY_VERIFY(!square->isVisible());
        QVERIFY(library.chip("drillChip_Round")->isVisible());
    }

    void drillChipsToggleTypesAndOneCoverage()
    {
        Library library(false);
        QTRY_VERIFY(library.ready());
        QVERIFY(library.publish({ kit("a", Status::started, DrillType::Round),
            kit("b", Status::started, DrillType::Square) }));
        library.showPanel(screen_->window());

        click(library.chip("drillChip_Square"));
        QTRY_COMPARE(drillTypesOf(library.applied()), QList<DrillType> { DrillType::Square });
        click(library.chip("drillChip_Round"));
        // Drill types keep the order they were clicked in, Square then Round, unlike tags, which
        // follow the account's order. The names below still list Round first, because they follow
        // the places on screen.
        QTRY_COMPARE(drillTypesOf(library.applied()),
            (QList<DrillType> { DrillType::Square, DrillType::Round }));
        QCOMPARE(library.selectedNames(),
            (QStringList { "allProjectsRow", "drillChip_Round", "drillChip_Square" }));
        click(library.chip("drillChip_Square"));
        QTRY_COMPARE(drillTypesOf(library.applied()), QList<DrillType> { DrillType::Round });
        // The last type clicked off leaves no filter, not an empty one.
        click(library.chip("drillChip_Round"));
        QTRY_VERIFY(!library.applied());

        click(library.chip("coverageChip_Full"));
        QTRY_COMPARE(coveragesOf(library.applied()),
            QList<FullOrPartialDrillType> { FullOrPartialDrillType::Full });
        // Choosing Partial replaces Full where a drill type would have been added. Clicking the
        // chosen coverage again removes it, and with it the filter.
        click(library.chip("coverageChip_Partial"));
        QTRY_COMPARE(coveragesOf(library.applied()),
            QList<FullOrPartialDrillType> { FullOrPartialDrillType::Partial });
        QCOMPARE(
            library.selectedNames(), (QStringList { "allProjectsRow", "coverageChip_Partial" }));
        click(library.chip("coverageChip_Partial"));
        QTRY_VERIFY(!library.applied());
        QCOMPARE(library.selectedNames(), QStringList { "allProjectsRow" });
    }

    // The keyboard reaches rows and chips too.
    void spaceChoosesTheFocusedRowOrChip()
    {
        Library library(false);
        QTRY_VERIFY(library.ready());
        QVERIFY(library.publish({ kit("a", Status::onHold, DrillType::Round) }));
        library.showPanel(screen_->window());
        // The key is sent straight to the row, so the test covers how it reacts to Space and not
        // how the focus gets there.
        QTest::keyClick(library.row("statusRow_onHold"), Qt::Key_Space);
        QTRY_COMPARE(statusesOf(library.applied()), QList<Status> { Status::onHold });
        QTest::keyClick(library.chip("drillChip_Round"), Qt::Key_Space);
        QTRY_COMPARE(drillTypesOf(library.applied()), QList<DrillType> { DrillType::Round });
    }

    void textsFollowTheLanguage()
    {
        Library library(false);
        QTRY_VERIFY(library.ready());
        QVERIFY(library.publish({ kit("a", Status::completedKept, DrillType::Round) }));
        library.showPanel(screen_->window());
        // Set after the panel is shown, so texts that already stand in rows and chips have to
        // change in place.
        screen_->setLanguage(QStringLiteral("de"));
        QTRY_COMPARE(library.row("allProjectsRow")->label(), QStringLiteral("Alle Projekte"));
        QCOMPARE(library.row("statusRow_finished")->label(), QStringLiteral("Abgeschlossen"));
        QCOMPARE(library.chip("coverageChip_Full")->text(), QStringLiteral("Vollbild"));
    }

private:
    // Shared by the test functions but renewed for each one. A library's column is a child of its
    // window, so no library may outlive it.
    std::unique_ptr<test::ScreenFixture> screen_;
};

MOSALO_TEST(ProjectsSidebarFiltersTest)

MOSALO_SCREENSHOT_SCENE(ProjectsSidebarFilters, [](test::ScreenshotScene &scene) {
    // Only the tags flag is on. The abandoned row in the pictures comes from kit g alone.
    Library library(true);
    // If the flags are not ready before the wait runs out, the scene ends without saving a
    // picture.
    if (!QTest::qWaitFor([&library] { return library.ready(); }))
        return;
    const Tag attic = library.createTag(QStringLiteral("Attic shelf"), TagColor::blue);
    const Tag gift = library.createTag(QStringLiteral("Gift for Grandma Rosemary"), TagColor::pink);
    const Tag frame = library.createTag(QStringLiteral("Ready to frame"), TagColor::green);
    (void)library.publish({ kit("a", Status::started, DrillType::Round, { attic.id }),
        kit("b", Status::started, DrillType::Square, { gift.id, attic.id }),
        kit("c", Status::completedKept, DrillType::CrystalRound, { frame.id }),
        kit("d", Status::completedSold, DrillType::Square),
        kit("e", Status::onHold, DrillType::Square, {}, FullOrPartialDrillType::Partial),
        kit("f", Status::notReceived, DrillType::Special),
        kit("g", Status::abandoned, DrillType::Square) });
    library.showPanel(scene.screen().window());
    // A plain child widget does not fill its own background, and the pictures are taken of the
    // column, not of the window behind it.
    library.column()->setAutoFillBackground(true);
    scene.save(library.column(), QStringLiteral("projects_sidebar_filters"));

    library.bloc().changeFilters([&](ProjectsFilterSelections &selections) {
        // All three completed statuses are needed for the finished row to show as selected; two of
        // them would match no row.
        selections.projectStatusTypes
            = { std::make_shared<ProjectStatusFilterOption>(Status::completedKept),
                  std::make_shared<ProjectStatusFilterOption>(Status::completedSold),
                  std::make_shared<ProjectStatusFilterOption>(Status::completedGifted) };
        selections.showKitsWithTags({ attic.id, frame.id });
        selections.drillTypeOptions
            = { std::make_shared<DrillTypeFilterOption>(DrillType::Square) };
        selections.fullPartialOptions
            = { std::make_shared<FullPartialFilterOption>(FullOrPartialDrillType::Full) };
    });
    // Saves the same column again, with the same kits and tags, so this picture differs from the
    // first by what is selected.
    scene.save(library.column(), QStringLiteral("projects_sidebar_filters_chosen"));
})

#include "projects_sidebar_filters_test.moc"
