// The projects tab: the library (toolbar, counts, search, layout choice, sort, empty and
// no-match states) and the workspace (the narrow list beside the inspector) it turns into while
// a kit is selected.
#include "desktop/library/desktop_project_sections_view.h"
#include "desktop/library/desktop_projects_list_pane.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/inspector/desktop_project_inspector.h"
#include "desktop/projects/inspector/inspector_test_account.h"
#include "desktop/projects/library_test_account.h"
#include "desktop/widgets/desktop_search_field.h"
#include "pages/projects/filter_options.h"
#include "pages/projects/projects_filter_selections.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/tags/tags_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/feature_flags.h"
#include "services/image_uploads_service.h"
#include "services/mosa_shared_preferences.h"
#include "support/feature_flags_fixture.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "support/widget_finders.h"
#include "utils/locator.h"
#include "widgets/photo_thumbnails.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::child;

namespace {

// The stored name written out in full: the first-start test expects the page to save its layout
// choice under exactly this key, and finds nothing there until the user has chosen.
const QString kGridKey = QStringLiteral("tab_projects_grid_view_enabled");
// What the shell leaves the page in the narrowest window (1024 wide, less the 236 sidebar and its
// divider).
constexpr int kNarrowestPageWidth = 1024 - 237;

// Tests count on these names. An "o" and an "r" each occur in all four, while "ocean", "forest"
// and "rose" each match one. By name the order is k3, k2, k4, k1, which differs from the order
// here, so a sorted list can be told from an unsorted one.
QList<Project> libraryKits()
{
    using S = ProjectStatusTypes;
    return { test::libraryKit(QStringLiteral("k1"), QStringLiteral("Ocean Breeze"), S::started, 36),
        test::libraryKit(QStringLiteral("k2"), QStringLiteral("Forest Path"), S::started),
        test::libraryKit(QStringLiteral("k3"), QStringLiteral("Desert Rose"), S::completedKept),
        test::libraryKit(QStringLiteral("k4"), QStringLiteral("Harbour Lights"), S::notReceived) };
}

// The page holds two search fields at once, so this one is looked up by its object name. The
// workspace's field is reached through listPane() and its searchField().
DesktopSearchField *librarySearch(const QWidget *page)
{
    return child<DesktopSearchField>(page, "librarySearch");
}

DesktopProjectsListPane *listPane(const QWidget *page)
{
    return child<DesktopProjectsListPane>(page, "desktopProjectsListPane");
}

// Gives the object name of the page that the library's stack shows. The tests expect
// libraryLoading before the list arrives, then projectSections, emptyLibrary or noMatches.
QString shownContent(const QWidget *page)
{
    return child<QStackedWidget>(page, "libraryContent")->currentWidget()->objectName();
}

// Reads the count as the user sees it, which also covers the singular ("1 item") and the
// translation. The bare number comes from shownKitCount().
QString toolbarCount(const QWidget *page)
{
    return child<QLabel>(page, "toolbarSubtitle")->text();
}

// The list pane's rows: headings as their text, kits as their ids.
QStringList paneRows(const QWidget *page)
{
    // Reads the model and not the painted view, so rows scrolled out of sight are included.
    const QAbstractItemModel *model = listPane(page)->list()->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // A heading's text carries its count, as in "Started · 2", so comparing rows also checks
        // how many kits a section claims to hold.
        rows << (index.data(DesktopProjectsListPane::kIsHeadingRole).toBool()
                ? index.data(Qt::DisplayRole).toString()
                : index.data(DesktopProjectsListPane::kKitIdRole).toString());
    }
    return rows;
}

// Every kit of libraryKits() in the list pane, under its status heading, in name order.
QStringList allLibraryRows()
{
    // Under "Started", Forest Path (k2) stands before Ocean Breeze (k1) although libraryKits()
    // lists k1 first, so these rows hold only if the pane sorts within a section.
    return { QStringLiteral("Started · 2"),
        "k2",
        "k1",
        QStringLiteral("Not Received · 1"),
        "k4",
        QStringLiteral("Completed - Kept · 1"),
        "k3" };
}

// Sends real key events one character at a time, so the field reacts as it does to a user. The
// keys add to the text already there: a caller that wants to replace it selects it first.
void typeInto(DesktopSearchField *field, const QString &text)
{
    field->input()->setFocus();
    QTest::keyClicks(field->input(), text);
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of a
// data-driven one, so no state carries over. A test usually calls open(), which makes an account
// with the given kits and a page in the window, then acts through the widgets or through the
// account's bloc and selection and checks both sides. Tests that need the moment before the list
// arrives, a flow or other services build the account and the page themselves.
class DesktopProjectsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup()
    {
        // The order matters: the page reads the account's objects, so it goes before the account,
        // and the window that is its parent goes last. If the test has already deleted the page,
        // the pointer is null and this does nothing.
        delete page_.data();
        account_.reset();
        screen_.reset();
    }

    void firstStartShowsTheListAndKeepsTheGridChoice()
    {
        open(libraryKits());
        auto *sections = child<DesktopProjectSectionsView>(page_, "projectSections");
        auto *grid = child<QAbstractButton>(page_, "gridSegment");
        auto *list = child<QAbstractButton>(page_, "listSegment");
        QVERIFY(!page_->isGridView());
        QVERIFY(!sections->isGridView());
        QVERIFY(list->isChecked() && !grid->isChecked());
        MosaSharedPreferences &preferences = account_->preferences.preferences();
        // Showing the default must not store it: a missing key means the user has not chosen yet.
        QVERIFY(!preferences.contains(kGridKey));

        QTest::mouseClick(grid, Qt::LeftButton);
        QVERIFY(page_->isGridView() && sections->isGridView());
        QVERIFY(grid->isChecked() && !list->isChecked());
        QCOMPARE(preferences.value<bool>(kGridKey), std::optional(true));

        // A new page (the next start) reads the choice back.
        delete page_.data();
        // The account and its preferences stay the same, so the grid can come back only from what
        // the first page stored.
        page_ = account_->makePage(screen_->window());
        sections = child<DesktopProjectSectionsView>(page_, "projectSections");
        QVERIFY(page_->isGridView() && sections->isGridView());
        QVERIFY(child<QAbstractButton>(page_, "gridSegment")->isChecked());

        QTest::mouseClick(child<QAbstractButton>(page_, "listSegment"), Qt::LeftButton);
        QVERIFY(!page_->isGridView() && !sections->isGridView());
        // Going back to the list stores false and does not remove the key, so "chose the list"
        // stays distinct from "never chose".
        QCOMPARE(preferences.value<bool>(kGridKey), std::optional(false));
    }

    // Each row is one run of the test below: the text typed, then the number of kits, the count's
    // wording and the content page expected for it.
    void toolbarCountsTheKitsShown_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("countText");
        QTest::addColumn<QString>("content");
        QTest::newRow("every kit") << "" << 4 << "4 items"
                                   << "projectSections";
        QTest::newRow("one match") << "ocean" << 1 << "1 item"
                                   << "projectSections";
        // Each of the four names contains an "o", so this search is active and yet hides nothing.
        QTest::newRow("several matches") << "o" << 4 << "4 items"
                                         << "projectSections";
        QTest::newRow("no match") << "zzz" << 0 << "0 items"
                                  << "noMatches";
    }
    void toolbarCountsTheKitsShown()
    {
        QFETCH(QString, search);
        QFETCH(int, count);
        QFETCH(QString, countText);
        QFETCH(QString, content);
        account_ = std::make_unique<test::LibraryAccount>(libraryKits());
        page_ = account_->makePage(screen_->window());
        // The list has not arrived yet.
        QVERIFY(std::holds_alternative<ProjectsLoading>(account_->bloc().state()));
        // These checks have to come before the wait below, which runs the event loop and lets the
        // list arrive. A list still loading counts as zero but must not look like an empty
        // library.
        QCOMPARE(shownContent(page_), QStringLiteral("libraryLoading"));
        QCOMPARE(toolbarCount(page_), QStringLiteral("0 items"));
        QCOMPARE(page_->shownKitCount(), 0);

        QTRY_VERIFY(account_->listShown());
        typeInto(librarySearch(page_), search);
        // Compared without waiting: the search has to take effect as the keys arrive, with no
        // delay before the count and the content change.
        QCOMPARE(account_->bloc().searchText(), search);
        QCOMPARE(page_->shownKitCount(), count);
        QCOMPARE(toolbarCount(page_), countText);
        QCOMPARE(shownContent(page_), content);
    }

    void filtersCountInTheToolbar()
    {
        open(libraryKits());
        // Sets the filter straight on the bloc, without the filter's own controls, so the test
        // covers how the page follows the bloc. Two of the four kits, k1 and k2, are started.
        account_->bloc().changeFilters([](ProjectsFilterSelections &selections) {
            selections.projectStatusTypes
                = { std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::started) };
        });
        QCOMPARE(page_->shownKitCount(), 2);
        QCOMPARE(toolbarCount(page_), QStringLiteral("2 items"));
        // The search narrows what the filter left: of k1 and k2, only Forest Path remains.
        typeInto(librarySearch(page_), QStringLiteral("forest"));
        QCOMPARE(toolbarCount(page_), QStringLiteral("1 item"));
    }

    void emptyLibraryOffersANewKitOnlyWithAFlow()
    {
        open({});
        QCOMPARE(shownContent(page_), QStringLiteral("emptyLibrary"));
        QCOMPARE(toolbarCount(page_), QStringLiteral("0 items"));
        // Without the kit editor the buttons are hidden and Ctrl+N does nothing.
        QVERIFY(child(page_, "emptyLibraryAdd")->isHidden());
        // The toolbar's button is a separate widget from the one in the empty state, so both have
        // to be checked.
        QVERIFY(child(page_, "newProjectButton")->isHidden());
        QTest::keyClick(page_, Qt::Key_N, Qt::ControlModifier);

        delete page_.data();
        test::RecordingFlow flow;
        page_ = account_->makePage(screen_->window(), &flow);
        QVERIFY(!child(page_, "emptyLibraryAdd")->isHidden());
        QTest::mouseClick(child(page_, "emptyLibraryAdd"), Qt::LeftButton);
        QTest::mouseClick(child(page_, "newProjectButton"), Qt::LeftButton);
        // The clicks before may have moved the focus, and the shortcut is meant to be tried from
        // the page itself.
        page_->setFocus();
        QTest::keyClick(page_, Qt::Key_N, Qt::ControlModifier);
        // The button of the empty state, the toolbar's button and Ctrl+N each add one entry, and
        // the three entries are the same.
        QCOMPARE(flow.created, QStringList(3, QStringLiteral("toolbar:0")));
        // The page was given a pointer to the local flow, so it is deleted here, before the flow
        // goes out of scope, and not left to cleanup().
        delete page_.data();
    }

    void ctrlFFocusesTheShownSearch_data()
    {
        QTest::addColumn<bool>("workspace");
        QTest::newRow("library") << false;
        QTest::newRow("workspace") << true;
    }
    // Both search fields exist in either mode, so Ctrl+F has to pick the one the user can see: the
    // toolbar's in the library, the pane's in the workspace.
    void ctrlFFocusesTheShownSearch()
    {
        QFETCH(bool, workspace);
        open(libraryKits());
        if (workspace)
            account_->selection().select(QStringLiteral("k2"), false);
        QCOMPARE(page_->showsWorkspace(), workspace);
        // The shortcut works from where the focus is, so a page that did not take the focus would
        // fail here with a clearer cause than at the end.
        QVERIFY(page_->hasFocus() || page_->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(page_, Qt::Key_F, Qt::ControlModifier);
        DesktopSearchField *expected
            = workspace ? listPane(page_)->searchField() : librarySearch(page_);
        // Compares with the inner line edit, since that is what takes the typing, not the search
        // field around it.
        QTRY_COMPARE(QApplication::focusWidget(), expected->input());
    }

    void escapeClearsTheSelection()
    {
        open(libraryKits());
        account_->selection().select(QStringLiteral("k1"), false);
        QVERIFY(page_->showsWorkspace());
        listPane(page_)->list()->setFocus();
        // The key goes to the focused list and not to the page, so the page has to act on Escape
        // while one of its children has the focus.
        QTest::keyClick(listPane(page_)->list(), Qt::Key_Escape);
        QCOMPARE(account_->selection().state(), std::nullopt);
        QVERIFY(!page_->showsWorkspace());
    }

    void showsTheWorkspaceOnlyForAKitTheRepositoryHolds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("isWishList");
        QTest::addColumn<bool>("workspace");
        QTest::newRow("a kit of the list") << "k3" << false << true;
        QTest::newRow("an id the repository does not hold") << "gone" << false << false;
        // The same id as the first row, so the wishlist flag alone must keep the workspace closed.
        QTest::newRow("a wishlist item") << "k3" << true << false;
    }
    void showsTheWorkspaceOnlyForAKitTheRepositoryHolds()
    {
        QFETCH(QString, id);
        QFETCH(bool, isWishList);
        QFETCH(bool, workspace);
        open(libraryKits());
        account_->selection().select(id, isWishList);
        QCOMPARE(page_->showsWorkspace(), workspace);
        // The page never changes the selection itself.
        QCOMPARE(account_->selection().state(), (DesktopSelection { id, isWishList }));
        // The pane follows the id even when it has no such row: "gone" stays its selected id. A
        // wishlist item leaves it with none, although k3 is one of its kits.
        QCOMPARE(
            listPane(page_)->selectedId(), isWishList ? std::nullopt : std::optional<QString>(id));
    }

    void followsTheRepositoryForTheSelectedKit()
    {
        account_ = std::make_unique<test::LibraryAccount>(libraryKits());
        page_ = account_->makePage(screen_->window());
        // Selected before the list arrives: the workspace opens with it.
        account_->selection().select(QStringLiteral("k1"), false);
        // The selection names a kit the repository has not delivered yet, so the page must wait
        // with the library and open the workspace later, without a second selection.
        QVERIFY(!page_->showsWorkspace());
        QTRY_VERIFY(page_->showsWorkspace());
        // Deleted elsewhere: the library comes back rather than an inspector of nothing.
        test::awaitTask(account_->scope->projects().deleteProject(QStringLiteral("k1")));
        QTRY_VERIFY(!page_->showsWorkspace());
        // Leaving the workspace does not clear the selection: it still names k1, as the page only
        // decides what to show for it.
        QCOMPARE(account_->selection().state(), (DesktopSelection { QStringLiteral("k1"), false }));
    }

    void givesEachSelectedKitItsOwnInspector()
    {
        open(libraryKits());
        // The page from open() is replaced because this test needs its own inspector factory. The
        // account keeps its loaded list, so the selections below take effect at once.
        delete page_.data();
        QStringList made;
        int closes = 0;
        DesktopProjectsPageServices services = account_->services();
        std::function<void()> close;
        services.inspector
            = [&](const Project &kit, std::function<void()> onClose, QWidget *parent) {
                  made << kit->documentID.value_or(QString());
                  // Holds the callback of the latest inspector, which is k2's after both
                  // selections. It lives in the test and not in the inspector, so calling it can
                  // destroy that inspector without destroying the function being run.
                  close = std::move(onClose);
                  auto *inspector = new QWidget(parent);
                  inspector->setObjectName(QStringLiteral("testInspector"));
                  // Counting destruction shows that an old inspector is really gone and not just
                  // hidden behind the new one.
                  connect(inspector, &QObject::destroyed, [&closes] { ++closes; });
                  return inspector;
              };
        page_ = new DesktopProjectsPage(std::move(services), screen_->window());
        account_->selection().select(QStringLiteral("k1"), false);
        account_->selection().select(QStringLiteral("k2"), false);
        QCOMPARE(made, (QStringList { QStringLiteral("k1"), QStringLiteral("k2") }));
        // Selecting k2 has destroyed k1's inspector by now, with no turn of the event loop in
        // between. A deletion put off until later would still read 0.
        QCOMPARE(closes, 1);
        QCOMPARE(page_->findChildren<QWidget *>(QStringLiteral("testInspector")).size(), 1);
        // Its close action clears the selection, and the library drops it.
        close();
        QCOMPARE(account_->selection().state(), std::nullopt);
        QVERIFY(!page_->showsWorkspace());
        QCOMPARE(closes, 2);
    }

    void clearAllRemovesTheSearchAndEveryFilter()
    {
        open(libraryKits());
        // The "o" matches all four kits, so it is the filter below, on a status none of them has,
        // that empties the list. Clearing just one of the two would leave something behind for the
        // checks to find.
        typeInto(librarySearch(page_), QStringLiteral("o"));
        account_->bloc().changeFilters([](ProjectsFilterSelections &selections) {
            selections.projectStatusTypes
                = { std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::abandoned) };
        });
        QCOMPARE(shownContent(page_), QStringLiteral("noMatches"));
        QTest::mouseClick(child(page_, "clearAllButton"), Qt::LeftButton);
        QCOMPARE(account_->bloc().searchText(), QString());
        // A null pointer stands for no filter at all, which is not the same as a set of filters
        // with nothing chosen in it.
        QCOMPARE(account_->bloc().filtersApplied(), nullptr);
        QCOMPARE(librarySearch(page_)->text(), QString());
        // The pane's field is hidden while the library shows, but it has to be emptied too, or the
        // old text would return with the next selected kit.
        QCOMPARE(listPane(page_)->searchField()->text(), QString());
        QCOMPARE(shownContent(page_), QStringLiteral("projectSections"));
        QCOMPARE(page_->shownKitCount(), 4);
    }

    void theClearButtonEmptiesTheSearch()
    {
        open(libraryKits());
        DesktopSearchField *search = librarySearch(page_);
        QVERIFY(!search->isClearButtonShown());
        typeInto(search, QStringLiteral("rose"));
        QVERIFY(search->isClearButtonShown());
        QCOMPARE(page_->shownKitCount(), 1);
        QTest::mouseClick(child(search, "searchClear"), Qt::LeftButton);
        QCOMPARE(search->text(), QString());
        QCOMPARE(account_->bloc().searchText(), QString());
        QCOMPARE(page_->shownKitCount(), 4);
        QVERIFY(!search->isClearButtonShown());
        // typeInto() gave the field the focus, so the clear button must take it away again and not
        // merely leave it alone.
        QVERIFY(!search->input()->hasFocus());
    }

    void theSearchCarriesIntoTheListPane()
    {
        open(libraryKits());
        typeInto(librarySearch(page_), QStringLiteral("ocean"));
        // The user picks the kit in the library's sections.
        auto *sections = child<DesktopProjectSectionsView>(page_, "projectSections");
        // The tile has an empty rectangle until the sections are laid out, and a click at its
        // centre would then miss the kit.
        QTRY_VERIFY(!sections->tileRect(QStringLiteral("k1")).isEmpty());
        // A scroll area gets its mouse events through the viewport, so the click goes there, at
        // the tile's centre.
        QTest::mouseClick(sections->viewport(),
            Qt::LeftButton,
            {},
            sections->tileRect(QStringLiteral("k1")).center());
        QVERIFY(page_->showsWorkspace());
        DesktopSearchField *paneSearch = listPane(page_)->searchField();
        QCOMPARE(paneSearch->text(), QStringLiteral("ocean"));
        // The heading counts the kits shown and not those of the status: "Started · 1" while the
        // search hides k2.
        QCOMPARE(paneRows(page_), (QStringList { QStringLiteral("Started · 1"), "k1" }));

        // Typing in the pane searches the same text the library shows.
        paneSearch->input()->selectAll();
        // With the old text selected, the key replaces it: the search becomes "r" and not
        // "oceanr".
        typeInto(paneSearch, QStringLiteral("r"));
        QCOMPARE(account_->bloc().searchText(), QStringLiteral("r"));
        QCOMPARE(librarySearch(page_)->text(), QStringLiteral("r"));
        // Each of the four names has an "r", so all the rows return, in their sections.
        QCOMPARE(paneRows(page_), allLibraryRows());
    }

    void theListPaneGroupsBySection()
    {
        open(libraryKits());
        account_->selection().select(QStringLiteral("k4"), false);
        QCOMPARE(paneRows(page_), allLibraryRows());
        // A tap selects the kit directly.
        DesktopProjectsListPane *pane = listPane(page_);
        // Takes the click's place from the kit's id, so the test does not depend on the heights of
        // rows and headings.
        QTest::mouseClick(pane->list()->viewport(),
            Qt::LeftButton,
            {},
            pane->rowRect(QStringLiteral("k3")).center());
        QCOMPARE(account_->selection().state(), (DesktopSelection { QStringLiteral("k3"), false }));
        QCOMPARE(pane->selectedId(), std::optional(QStringLiteral("k3")));

        // A sorted list is one section under its fixed title.
        child<QMenu>(page_, "sortMenu")
            ->findChild<QAction *>(QStringLiteral("sort_nameAZ"))
            ->trigger();
        // By name: Desert Rose (k3), Forest Path (k2), Harbour Lights (k4), Ocean Breeze (k1). The
        // status headings are gone and the one title counts all four.
        QCOMPARE(paneRows(page_),
            (QStringList { QStringLiteral("Name (A → Z) · 4"), "k3", "k2", "k4", "k1" }));
    }

    void theSortMenuShowsAndChangesTheSortType()
    {
        open(libraryKits());
        auto *face = child<QAbstractButton>(page_, "sortButton");
        auto *menu = child<QMenu>(page_, "sortMenu");
        QCOMPARE(face->text(), QStringLiteral("Sort: Active First"));
        QCOMPARE(face->toolTip(), QStringLiteral("Sort"));
        QStringList names;
        for (const QAction *action : menu->actions())
            names << action->objectName();
        // Fixes the order of the entries as well as their names. A separator would show up too, as
        // an action without a name.
        QCOMPARE(names,
            (QStringList { "sort_activeFirst",
                "sort_defaultOrder",
                "sort_completedFirst",
                "sort_recentlyStarted",
                "sort_recentlyOrdered",
                "sort_recentlyFinished",
                "sort_nameAZ",
                "sort_nameZA",
                "sort_highestRating",
                "sort_mostTimeSpent" }));
        QVERIFY(menu->actions().first()->isChecked());

        menu->findChild<QAction *>(QStringLiteral("sort_nameZA"))->trigger();
        QCOMPARE(account_->bloc().sortType(), ProjectSortType::nameZA);
        QCOMPARE(face->text(), QStringLiteral("Sort: Name (Z → A)"));
        // Collects every checked entry, so the test fails if the earlier sort keeps its mark
        // beside the new one.
        QStringList checked;
        for (const QAction *action : menu->actions())
            if (action->isChecked())
                checked << action->objectName();
        QCOMPARE(checked, QStringList { QStringLiteral("sort_nameZA") });
    }

    // At every width the window allows the page (the narrowest window less the sidebar, up to a
    // wide one), in every language and with the longest sort, the toolbar's controls stand side
    // by side inside it; the search gives up width first, then the sort's label.
    void theToolbarLaysOutAtEveryWidth_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char *language : { "en", "de", "es", "uk", "fr", "nl" }) {
            // Gives 24 rows, six languages by four widths, with names such as "de 800". The 963 is
            // a 1200-wide window less the same 237 that kNarrowestPageWidth takes off.
            for (const int width : { kNarrowestPageWidth, 800, 963, 1200 })
                QTest::addRow("%s %d", language, width) << QString::fromLatin1(language) << width;
        }
    }
    void theToolbarLaysOutAtEveryWidth()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        // Set before the page is made, so the page is built in this language. A change under an
        // open page is tested in followsAChangeOfLanguage().
        screen_->setLanguage(language);
        account_ = std::make_unique<test::LibraryAccount>(libraryKits());
        // Without a flow the new-project button is hidden, which would fail the visibility check
        // and leave the toolbar with more room than it has in use.
        test::RecordingFlow flow;
        page_ = account_->makePage(screen_->window(), &flow);
        QTRY_VERIFY(account_->listShown());
        account_->bloc().onSortChanged(ProjectSortType::recentlyFinished);
        page_->resize(width, 640);
        QTest::qWait(50);

        auto *toolbar = child(page_, "desktopToolbar");
        QList<QWidget *> controls;
        for (const char *name : { "toolbarTitle",
                 "toolbarSubtitle",
                 "librarySearch",
                 "viewSwitch",
                 "sortButton",
                 "newProjectButton" })
            controls << child(page_, name);
        // The first x not yet taken. QRect::right() is the last column inside the box, hence the
        // added 1: a control at x 10 that is 100 wide ends at 109, and the next may start at 110.
        int right = 0;
        for (QWidget *control : controls) {
            QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
            // The controls may sit inside other widgets, so their positions are mapped to the
            // toolbar before they are compared with each other.
            const QRect box(control->mapTo(toolbar, QPoint(0, 0)), control->size());
            QVERIFY2(toolbar->rect().contains(box), qPrintable(control->objectName()));
            QVERIFY2(box.left() >= right, qPrintable(control->objectName()));
            right = box.right() + 1;
        }
        // These positions belong to the list of names above: 2 is the search and 4 the sort
        // button. A name added before them shifts both.
        const QWidget *search = controls.at(2);
        const QWidget *sort = controls.at(4);
        // The search shrinks from 250 down to 120 and no further. Once it is there, the sort
        // button has to give way.
        QVERIFY(search->width() >= 120);
        // The sort gives up width only once the search has given all it can.
        if (sort->width() < sort->sizeHint().width())
            QCOMPARE(search->width(), 120);
        // With room enough, nothing gives up width.
        if (width >= 1200) {
            QCOMPARE(search->width(), 250);
            QCOMPARE(sort->width(), sort->sizeHint().width());
        }
    }

    void searchHintsFollowTheTagsSwitch_data()
    {
        QTest::addColumn<bool>("tagsOn");
        QTest::addColumn<QString>("libraryHint");
        QTest::addColumn<QString>("paneHint");
        QTest::newRow("tags on") << true << "Search names, artists and tags"
                                 << "Search names, artists and tags";
        // With tags off the two hints differ, and the pane's carries the number of kits.
        QTest::newRow("tags off") << false << "Search projects"
                                  << "Filter 4 projects";
    }
    void searchHintsFollowTheTagsSwitch()
    {
        QFETCH(bool, tagsOn);
        QFETCH(QString, libraryHint);
        QFETCH(QString, paneHint);
        account_ = std::make_unique<test::LibraryAccount>(libraryKits());
        // Made directly, to hand the tags switch to the services.
        page_ = new DesktopProjectsPage(account_->services(nullptr, tagsOn), screen_->window());
        QTRY_VERIFY(account_->listShown());
        QCOMPARE(librarySearch(page_)->hint(), libraryHint);
        QCOMPARE(listPane(page_)->searchField()->hint(), paneHint);
    }

    void followsAChangeOfLanguage()
    {
        open(libraryKits());
        account_->selection().select(QStringLiteral("k1"), false);
        screen_->setLanguage(QStringLiteral("de"));
        // The new texts may take a turn of the event loop to arrive, so the first check waits and
        // the ones after it rely on that wait.
        QTRY_COMPARE(toolbarCount(page_), QStringLiteral("4 Einträge"));
        QCOMPARE(paneRows(page_).first(), QStringLiteral("Begonnen · 2"));
        QCOMPARE(child<QAbstractButton>(page_, "sortButton")->text(),
            QStringLiteral("Sortierung: Aktive zuerst"));
        QCOMPARE(listPane(page_)->searchField()->hint(), QStringLiteral("4 Projekte filtern"));
    }

    void theAccountsPageIsMadeFromItsScopeAndGoesWithIt()
    {
        account_ = std::make_unique<test::LibraryAccount>(libraryKits());
        MosaSharedPreferences &preferences = account_->preferences.preferences();
        // Set before the page is made. The page must then open as a grid, which shows that it
        // reads this account's preferences.
        preferences.set(kProjectsGridView, true);
        // The program-wide services the start-up registers and the workspace hands on.
        // Nothing is uploaded here: the editor is never opened.
        ImageUploadsService::Dependencies uploads;
        uploads.api.apiHost = QStringLiteral("http://127.0.0.1:9");
        locator().emplace<ImageUploadsService>(std::move(uploads));
        locator().emplace<ColorCodesService>(QList<ColorCatalogueSource> {});
        // Kept in a QPointer because the page is to be deleted along with the account, and the
        // last check needs to see that.
        QPointer<QWidget> made = makeDesktopProjectsPage(account_->workspace(), screen_->window());
        auto *page = qobject_cast<DesktopProjectsPage *>(made.data());
        QVERIFY(page);
        QCOMPARE(made->parentWidget(), screen_->window());
        QVERIFY(page->isGridView());
        QTRY_COMPARE(page->shownKitCount(), 4);
        // A selected kit opens in the kit inspector, whose close button clears the selection.
        desktopSelectionOf(*account_->scope).select(QStringLiteral("k1"), false);
        QTRY_VERIFY(page->showsWorkspace());
        auto *inspector = page->findChild<DesktopProjectInspector *>();
        QVERIFY(inspector);
        QCOMPARE(inspector->kit()->projectName, QStringLiteral("Ocean Breeze"));
        QTest::mouseClick(inspector->findChild<QAbstractButton *>(QStringLiteral("inspectorClose")),
            Qt::LeftButton);
        QTRY_VERIFY(!page->showsWorkspace());
        QCOMPARE(desktopSelectionOf(*account_->scope).state(), std::nullopt);
        // The page reads the account's objects: it goes before they close.
        account_.reset();
        // The window, its parent, still exists here, so the page went because the account closed.
        QVERIFY(!made);
    }

private:
    // Returns once the list is shown, so the tests that call it can check counts and select kits
    // without waiting themselves.
    void open(const QList<Project> &kits)
    {
        account_ = std::make_unique<test::LibraryAccount>(kits);
        page_ = account_->makePage(screen_->window());
        QTRY_VERIFY(account_->listShown());
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::LibraryAccount> account_;
    // Does not own the page: the window is its parent and some tests delete it early. The pointer
    // then turns null, so cleanup() cannot delete it twice.
    QPointer<DesktopProjectsPage> page_;
};

MOSALO_TEST(DesktopProjectsPageTest)

namespace {

// Six kits over five statuses, so the pictures show several sections, one of them with two kits.
// Lavender Fields has no cover and shows how a kit without a photo looks. The scenes select and
// tag these kits by id.
QList<Project> sceneKits()
{
    using S = ProjectStatusTypes;
    const auto cover = [](int n) {
        return std::optional(QStringLiteral("https://photos.example.org/kit%1.jpg").arg(n));
    };
    return { test::libraryKit("s1", "Ocean Breeze", S::started, 36, cover(1)),
        test::libraryKit("s2", "Forest Path at Dawn", S::started, 52, cover(2)),
        test::libraryKit("s3", "Lavender Fields", S::onHold, 24),
        test::libraryKit("s4", "Harbour Lights", S::notReceived, 18, cover(3)),
        test::libraryKit("s5", "Desert Rose", S::completedKept, 30, cover(4)),
        test::libraryKit("s6", "Autumn Owl", S::completedGifted, 41, cover(5)) };
}

// The page's services with the kit inspector in its workspace.
DesktopProjectsPageServices withInspector(DesktopProjectsPageServices services,
    test::LibraryAccount &account,
    test::InspectorStandIns &standIns,
    bool tagsOn = false)
{
    services.inspector = [&account, &standIns, tagsOn](
                             const Project &kit, std::function<void()> close, QWidget *parent) {
        return new DesktopProjectInspector(
            test::inspectorServices(account, standIns, nullptr, tagsOn),
            kit,
            std::move(close),
            parent);
    };
    return services;
}

// The page of a scene in a window of the size the workspace gives the tab.
DesktopProjectsPage *scenePage(
    test::ScreenshotScene &scene, test::LibraryAccount &account, test::InspectorStandIns &standIns)
{
    // The window is sized first because the page takes its geometry from it below. No layout does
    // that here.
    scene.screen().window()->resize(1100, 720);
    auto *page = new DesktopProjectsPage(
        withInspector(account.services(), account, standIns), scene.screen().window());
    page->setGeometry(scene.screen().window()->rect());
    page->show();
    // After ten seconds without a list the scene goes on with a warning, and its pictures then
    // show the page as it stands.
    if (!QTest::qWaitFor([&account] { return account.listShown(); }, 10000))
        qWarning("The kit list did not arrive");
    return page;
}

} // namespace

// The steps build on each other: the pictures after the grid click come from a page already
// switched to the grid. The two blocks keep the accounts apart, so the first is closed before the
// empty one is made.
MOSALO_SCREENSHOT_SCENE(DesktopProjectsPage, [](test::ScreenshotScene &scene) {
    {
        test::LibraryAccount account(sceneKits());
        test::InspectorStandIns standIns;
        DesktopProjectsPage *page = scenePage(scene, account, standIns);
        QTest::qWait(300); // the covers decode off the UI thread
        scene.save(page, QStringLiteral("projects_library_list"));
        // What the page gets of the least window and of a common one, beside the sidebar.
        for (const QSize window : { QSize(1024, 640), QSize(1200, 800) }) {
            // Takes off the sidebar and its divider as kNarrowestPageWidth does: a 1024 window
            // leaves 787 and a 1200 one leaves 963. The file is named after the window and not
            // after the page.
            page->resize(window.width() - 237, window.height());
            QTest::qWait(50);
            scene.save(page,
                QStringLiteral("projects_library_in_%1x%2")
                    .arg(window.width())
                    .arg(window.height()));
        }
        page->setGeometry(scene.screen().window()->rect());
        QTest::mouseClick(
            page->findChild<QWidget *>(QStringLiteral("gridSegment")), Qt::LeftButton);
        QTest::qWait(300);
        scene.save(page, QStringLiteral("projects_library_grid"));
        // The menu is a window of its own, so it is saved by itself and closed before the page is
        // used further.
        QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("sortButton")), Qt::LeftButton);
        auto *menu = page->findChild<QMenu *>(QStringLiteral("sortMenu"));
        QTest::qWait(100);
        scene.save(menu, QStringLiteral("projects_sort_menu"));
        menu->close();
        account.selection().select(QStringLiteral("s2"), false);
        QTest::qWait(300);
        scene.save(page, QStringLiteral("projects_workspace"));
        // The workspace takes the place of the library, so the selection is cleared first to bring
        // the library and its search back into view.
        account.selection().clear();
        typeInto(page->findChild<DesktopSearchField *>(QStringLiteral("librarySearch")),
            QStringLiteral("nothing like this"));
        scene.save(page, QStringLiteral("projects_no_matches"));
        delete page;
    }
    {
        test::LibraryAccount account;
        // With a flow the empty library shows its button for a new kit, so the picture includes
        // it.
        test::RecordingFlow flow;
        scene.screen().window()->resize(1100, 720);
        DesktopProjectsPage *page = account.makePage(scene.screen().window(), &flow);
        QTRY_VERIFY(account.listShown());
        scene.save(page, QStringLiteral("projects_empty_library"));
        delete page;
    }
})

namespace {

// The tags on the kits of the library and in the inspector, and the library filtered by one.
void tagsScene(test::ScreenshotScene &scene)
{
    test::FeatureFlagsFixture features(QStringList { FeatureFlags::tags });
    // If the flags do not get ready the scene ends here without a picture, and nothing has been
    // made yet that would need deleting.
    if (!QTest::qWaitFor([&features] { return features.isReady(); }))
        return;
    test::LibraryAccount account(sceneKits(), features.startFlags());
    TagsRepository &tags = account.scope->tags();
    QStringList ids;
    const QList<QPair<QString, TagColor>> made { { QStringLiteral("Gift"), TagColor::blue },
        { QStringLiteral("Winter"), TagColor::red },
        { QStringLiteral("Animals"), TagColor::green } };
    // Creates the tags one after another, so ids keeps the order of the list above: 0 is Gift, 1
    // is Winter and 2 is Animals.
    for (const auto &[label, color] : made) {
        const std::optional<Tag> tag = test::awaitTask(tags.createTag(label, color));
        if (!tag)
            return;
        ids << tag->id;
        // The next tag goes after this one only once the list holds it.
        const auto shown = [&account, &ids] {
            // Compares sizes: after the second tag the scope must hold two before the third is
            // made.
            return personTagsScopeOf(*account.scope).tags().size() == ids.size();
        };
        if (!QTest::qWaitFor(shown))
            return;
    }
    // Replaces the tags of the given kits: the function passed on ignores its arguments and
    // returns the new list for each kit.
    const auto tagKits = [&](const QStringList &kits, const QStringList &kitTags) {
        test::awaitTask(account.scope->projects().changeProjectTags(
            kits, [kitTags](const QString &, const QStringList &) { return kitTags; }));
    };
    // Ocean Breeze and Autumn Owl get Gift and Animals, Forest Path at Dawn gets all three,
    // Harbour Lights gets Winter, and the other two kits stay without tags.
    tagKits({ QStringLiteral("s1"), QStringLiteral("s6") }, { ids.at(0), ids.at(2) });
    tagKits({ QStringLiteral("s2") }, ids);
    tagKits({ QStringLiteral("s4") }, { ids.at(1) });
    test::InspectorStandIns standIns;
    DesktopProjectsPage *page = new DesktopProjectsPage(
        withInspector(account.services(nullptr, true), account, standIns, true),
        scene.screen().window());
    scene.screen().window()->resize(1100, 720);
    page->setGeometry(scene.screen().window()->rect());
    page->show();
    (void)QTest::qWaitFor([&account] { return account.listShown(); });
    account.bloc().changeFilters([&ids](ProjectsFilterSelections &selections) {
        // Filters by Gift, which leaves s1, s2 and s6 of the six kits.
        selections.showKitsWithTags({ ids.at(0) });
    });
    QTest::qWait(300);
    scene.save(page, QStringLiteral("projects_library_tag_filter"));
    // This kit passes the filter and carries all three tags, so the inspector shows the full set.
    account.selection().select(QStringLiteral("s2"), false);
    QTest::qWait(300);
    scene.save(page, QStringLiteral("projects_workspace_tags"));
    delete page;
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopProjectsPageTags, tagsScene)

#include "desktop_projects_page_test.moc"
