// The wishlist tab: the library (count, heart view, no-match view, grid or list), the split view
// of a selected item beside its inspector, the shared search and the page's keys, over a real
// account's repository.
#include "desktop/library/desktop_project_sections_view.h"
#include "desktop/library/desktop_projects_list_pane.h"
#include "desktop/projects/library_test_account.h"
#include "desktop/widgets/desktop_search_field.h"
#include "desktop/wishlist/desktop_wishlist_page.h"
#include "pages/tags/person_tags.h"
#include "pages/tags/person_tags_scope.h"
#include "pages/wishlist/wishlists_cubit.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/image_uploads_service.h"
#include "services/mosa_shared_preferences.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "support/widget_finders.h"
#include "utils/locator.h"
#include "widgets/icon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::child;

namespace {

// The tests read the stored choice under this literal key, not through kWishlistGridView, so
// renaming the stored key makes gridOrListKeepsTheSearchAndIsRemembered fail.
const QString kGridKey = QStringLiteral("tab_wishlist_grid_view_enabled");

// The item carries the wishList status and the isWishList flag; the flag is set here, after
// libraryKit() has built the kit. Without a cover argument the item has none.
Project wishItem(const QString &id, const QString &name, std::optional<QString> cover = {})
{
    Project kit = test::libraryKit(id, name, ProjectStatusTypes::wishList, 30, std::move(cover));
    kit.edit().isWishList = true;
    return kit;
}

// Three items and a kit of the projects, which the wishlist never shows.
QList<Project> wishlistKits()
{
    // The ids run against the name order: Autumn Owl is w3, Moonlit Bay w2 and Starry Night w1, so
    // a view sorted by id or by insertion cannot pass for one sorted by name. "Moon" is in the
    // names of w2 and of the kit k1, so a search for it that counts 1 also shows that the kit
    // stays out.
    return { wishItem(QStringLiteral("w1"), QStringLiteral("Starry Night")),
        wishItem(QStringLiteral("w2"), QStringLiteral("Moonlit Bay")),
        wishItem(QStringLiteral("w3"), QStringLiteral("Autumn Owl")),
        test::libraryKit(
            QStringLiteral("k1"), QStringLiteral("Moon Garden"), ProjectStatusTypes::started) };
}

// Twelve items of which the word "rose" finds three.
QList<Project> twelveItems()
{
    QList<Project> kits;
    // The three matches come first, as w0 to w2. "Primrose" has the word inside another word and
    // "Rose Garden" has it with a capital, so a search that looks only at whole words or heeds
    // case would find fewer.
    const QStringList names { "Wild Rose",
        "Rose Garden",
        "Primrose",
        "Tulips",
        "Daisies",
        "Lilies",
        "Orchids",
        "Poppies",
        "Violets",
        "Irises",
        "Peonies",
        "Lotus" };
    // The ids run from w0 to w11, which leaves w12 free for the item a test adds later.
    for (int n = 0; n < names.size(); ++n)
        kits << wishItem(QStringLiteral("w%1").arg(n), names.at(n));
    return kits;
}

// The field in the library's toolbar. The split view has a field of its own, reached through
// listPane(page)->searchField(), and both can be looked up whichever view is shown.
DesktopSearchField *librarySearch(const QWidget *page)
{
    return child<DesktopSearchField>(page, "wishlistSearch");
}

DesktopProjectsListPane *listPane(const QWidget *page)
{
    return child<DesktopProjectsListPane>(page, "desktopProjectsListPane");
}

// Gives the object name of the current view in the library's stack: wishlistLoading,
// emptyWishlist, noMatches or wishlistItems in these tests. Whether the split view is open is a
// separate question, answered by showsWorkspace().
QString shownContent(const QWidget *page)
{
    return child<QStackedWidget>(page, "wishlistContent")->currentWidget()->objectName();
}

QString toolbarCount(const QWidget *page)
{
    return child<QLabel>(page, "toolbarSubtitle")->text();
}

// The ids of the list pane's rows; a heading would show as its text.
QStringList paneRows(const QWidget *page)
{
    // Reads the model and not the painted rows, so a row scrolled out of sight is listed too.
    const QAbstractItemModel *model = listPane(page)->list()->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        rows << (index.data(DesktopProjectsListPane::kIsHeadingRole).toBool()
                ? index.data(Qt::DisplayRole).toString()
                : index.data(DesktopProjectsListPane::kKitIdRole).toString());
    }
    return rows;
}

// Sends one key at a time, so the page sees each text on the way: "moon" arrives as m, mo, moo and
// moon. The field is not emptied first, and it keeps the focus afterwards.
void typeInto(DesktopSearchField *field, const QString &text)
{
    field->input()->setFocus();
    QTest::keyClicks(field->input(), text);
}

// The account of the library's tests with the services of a wishlist page.
struct WishlistAccount : test::LibraryAccount {
    using LibraryAccount::LibraryAccount;

    // The result refers to objects of this account, such as its timer, and keeps flow as a plain
    // pointer, so a page made from it has to be deleted before both. Without a flow the page acts
    // on the selection itself.
    [[nodiscard]] DesktopWishlistPageServices wishlistServices(
        ProjectsFlow *flow = nullptr, bool tagsOn = false)
    {
        return DesktopWishlistPageServices { scope->projects(),
            personTagsOf(*scope),
            selection(),
            preferences.preferences(),
            personTagsScopeOf(*scope),
            DesktopProjectTileServices { *timer, tick, personTagsScopeOf(*scope), covers },
            [tagsOn] { return tagsOn; },
            flow,
            {} };
    }

    // The page becomes a child of the window and takes its size once, here, so the window has to
    // have its final size before the call. The tags switch is off for pages made this way.
    DesktopWishlistPage *makeWishlistPage(QWidget *window, ProjectsFlow *flow = nullptr)
    {
        auto *page = new DesktopWishlistPage(wishlistServices(flow), window);
        page->setGeometry(window->rect());
        page->show();
        return page;
    }
};

// Any state other than loading counts as arrived, also that of an empty wishlist. The list comes
// in through the event loop, so callers wait on this with QTRY_VERIFY or qWaitFor.
bool listArrived(const DesktopWishlistPage *page)
{
    return !std::holds_alternative<WishlistsLoading>(page->cubit().state());
}

} // namespace

// Each test starts with an empty screen from init() and makes the account with the items it needs,
// then the page. Tests that only need a page whose list has arrived use open().
class DesktopWishlistPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup()
    {
        // The order matters: the page uses the account's objects and is a child of the screen's
        // window, so it goes first. If a test has already deleted it, page_ is null and the delete
        // does nothing.
        delete page_.data();
        account_.reset();
        screen_.reset();
    }

    void clearAllEmptiesTheSearchAndShowsEveryItemAgain_data()
    {
        QTest::addColumn<QList<Project>>("kits");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("control");
        QTest::newRow("empty wishlist: the heart view") << QList<Project> {} << "emptyWishlist"
                                                        << "0 items"
                                                        << "clearAllButton";
        QTest::newRow("three items") << wishlistKits() << "wishlistItems"
                                     << "3 items"
                                     << "clearAllButton";
        QTest::newRow("the field's own clear button") << wishlistKits() << "wishlistItems"
                                                      << "3 items"
                                                      << "searchClear";
    }
    // Runs the same round for an empty and a filled wishlist: the first view, a search without
    // matches, then the clear control and the first view again. With a search text even the empty
    // wishlist shows the no-match view and not the heart view.
    void clearAllEmptiesTheSearchAndShowsEveryItemAgain()
    {
        QFETCH(QList<Project>, kits);
        QFETCH(QString, content);
        QFETCH(QString, count);
        QFETCH(QString, control);
        account_ = std::make_unique<WishlistAccount>(kits);
        page_ = account_->makeWishlistPage(screen_->window());
        // Checked before the event loop gets a chance to deliver the list; the QTRY_VERIFY below
        // then runs the loop until it is there.
        QCOMPARE(shownContent(page_), QStringLiteral("wishlistLoading"));
        QTRY_VERIFY(listArrived(page_));
        QCOMPARE(shownContent(page_), content);
        QCOMPARE(toolbarCount(page_), count);
        QCOMPARE(child<QLabel>(page_, "toolbarTitle")->text(), QStringLiteral("Wishlist"));
        // The icon is found in each data row, also when the items are shown, because the stack
        // keeps its hidden views alive.
        QCOMPARE(child<Icon>(page_, "emptyWishlistIcon")->codePoint(), char16_t(0xE87E));

        DesktopSearchField *search = librarySearch(page_);
        typeInto(search, QStringLiteral("zebra"));
        QCOMPARE(shownContent(page_), QStringLiteral("noMatches"));
        QCOMPARE(child<QLabel>(page_, "noMatchesText")->text(),
            QStringLiteral("No wishlist items match your search"));
        QCOMPARE(toolbarCount(page_), QStringLiteral("0 items"));
        // The switch from the items to the no-match view must not take the focus from the field,
        // or the user could not type on.
        QVERIFY(search->input()->hasFocus());

        // The clear button of the toolbar's field, or Clear All of the no-match view.
        QTest::mouseClick(
            child(control == QStringLiteral("searchClear") ? static_cast<QWidget *>(search)
                                                           : page_.data(),
                control.toLatin1().constData()),
            Qt::LeftButton);
        QCOMPARE(search->text(), QString());
        // The field and the cubit each hold the search text. Checking both shows that the clear
        // reached the filter and not just the visible field.
        QCOMPARE(page_->cubit().searchText(), QString());
        QVERIFY(!search->input()->hasFocus());
        QCOMPARE(shownContent(page_), content);
        QCOMPARE(toolbarCount(page_), count);
    }

    void showsTheItemsInNameOrderWithoutTheKits()
    {
        open(wishlistKits());
        auto *items = child<DesktopProjectSectionsView>(page_, "wishlistItems");
        QStringList shown;
        // tileRect() gives an empty rectangle for an id the view does not hold, which is how the
        // kit k1 is told from the items.
        for (const QString id : { "w1", "w2", "w3", "k1" })
            if (!items->tileRect(id).isEmpty())
                shown << id;
        QCOMPARE(shown.size(), 3);
        // One list without a heading: the first row starts at the top.
        QVERIFY(items->tileRect(QStringLiteral("w3")).top() <= 0);
        // Comparing the tops works because the page starts as a list, with one item below the
        // other; in a grid, neighbours could share the same top.
        QVERIFY(items->tileRect(QStringLiteral("w3")).top()
            < items->tileRect(QStringLiteral("w2")).top());
        QVERIFY(items->tileRect(QStringLiteral("w2")).top()
            < items->tileRect(QStringLiteral("w1")).top());
        QVERIFY(items->tileRect(QStringLiteral("k1")).isEmpty());
    }

    // The hint of the pane's field gives the size of the wishlist, not the number of matches: it
    // stays at 12 while "rose" leaves three rows, and goes to 13 when an item is added.
    void theSplitViewHintCountsTheWholeWishlist()
    {
        open(twelveItems());
        account_->selection().select(QStringLiteral("w0"), true);
        QVERIFY(page_->showsWorkspace());
        QCOMPARE(
            child<QLabel>(listPane(page_), "listPaneTitle")->text(), QStringLiteral("Wishlist"));
        QCOMPARE(
            child(listPane(page_), "listPaneAdd")->toolTip(), QStringLiteral("Add to Wish List"));
        DesktopSearchField *paneSearch = listPane(page_)->searchField();
        QCOMPARE(paneSearch->hint(), QStringLiteral("Filter 12 items"));
        typeInto(paneSearch, QStringLiteral("rose"));
        // One group without a heading, in name order.
        QCOMPARE(paneRows(page_), (QStringList { "w2", "w1", "w0" }));
        QCOMPARE(paneSearch->hint(), QStringLiteral("Filter 12 items"));
        // Typed in the pane, found in the toolbar's field: the two fields share one search text.
        QCOMPARE(librarySearch(page_)->text(), QStringLiteral("rose"));

        // A new item the search does not find still counts.
        Project added = wishItem(QStringLiteral("w12"), QStringLiteral("Sunflowers"));
        // The insert is finished when awaitTask() returns, but the page may hear of it later, so
        // the hint is polled. Only then are the rows compared, which "Sunflowers" must not join.
        test::awaitTask(account_->scope->projects().insertProject(added));
        QTRY_COMPARE(paneSearch->hint(), QStringLiteral("Filter 13 items"));
        QCOMPARE(paneRows(page_), (QStringList { "w2", "w1", "w0" }));
    }

    void searchHintsFollowTheTagsSwitch_data()
    {
        QTest::addColumn<bool>("tagsOn");
        QTest::addColumn<QString>("libraryHint");
        QTest::addColumn<QString>("paneHint");
        QTest::newRow("tags on") << true << "Search names and tags"
                                 << "Search names and tags";
        QTest::newRow("tags off") << false << "Search wishlist"
                                  << "Filter 3 items";
    }
    // With tags on, both fields show the same words. With tags off, the toolbar's field names the
    // wishlist and the pane's field counts it, three items here.
    void searchHintsFollowTheTagsSwitch()
    {
        QFETCH(bool, tagsOn);
        QFETCH(QString, libraryHint);
        QFETCH(QString, paneHint);
        account_ = std::make_unique<WishlistAccount>(wishlistKits());
        // Made directly because makeWishlistPage() leaves the tags switch off. The page is not
        // shown by the test; the hints can be read all the same.
        page_ = new DesktopWishlistPage(
            account_->wishlistServices(nullptr, tagsOn), screen_->window());
        QTRY_VERIFY(listArrived(page_));
        QCOMPARE(librarySearch(page_)->hint(), libraryHint);
        QCOMPARE(listPane(page_)->searchField()->hint(), paneHint);
    }

    void showsTheSplitViewOnlyForAWishlistItemTheRepositoryHolds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("isWishList");
        QTest::addColumn<bool>("workspace");
        QTest::newRow("a wishlist item") << "w2" << true << true;
        QTest::newRow("a kit of the projects") << "k1" << false << false;
        QTest::newRow("a kit of the projects marked as a wishlist item") << "k1" << true << false;
        QTest::newRow("an id the repository does not hold") << "gone" << true << false;
    }
    // Three things have to hold before the split view opens: the selection is marked as a wishlist
    // item, the repository holds the id, and the kit found is itself a wishlist item. The row with
    // k1 and true covers the last one, where the mark of the selection alone would say yes.
    void showsTheSplitViewOnlyForAWishlistItemTheRepositoryHolds()
    {
        QFETCH(QString, id);
        QFETCH(bool, isWishList);
        QFETCH(bool, workspace);
        open(wishlistKits());
        account_->selection().select(id, isWishList);
        QCOMPARE(page_->showsWorkspace(), workspace);
        // The page never changes the selection itself.
        QCOMPARE(account_->selection().state(), (DesktopSelection { id, isWishList }));
    }

    void aDeletedSelectedItemShowsTheLibrary()
    {
        account_ = std::make_unique<WishlistAccount>(wishlistKits());
        page_ = account_->makeWishlistPage(screen_->window());
        // Selected before the list arrives: the split view opens with it.
        account_->selection().select(QStringLiteral("w1"), true);
        // The item is selected but its list has not arrived, so the page still shows the library.
        // Nothing more is selected below: the arrival of the list opens the split view.
        QVERIFY(!page_->showsWorkspace());
        QTRY_VERIFY(page_->showsWorkspace());
        QCOMPARE(listPane(page_)->selectedId(), std::optional(QStringLiteral("w1")));
        // The page learns of the deletion from the repository and leaves the split view by itself;
        // three items less w1 make the count of two.
        test::awaitTask(account_->scope->projects().deleteProject(QStringLiteral("w1")));
        QTRY_VERIFY(!page_->showsWorkspace());
        QCOMPARE(shownContent(page_), QStringLiteral("wishlistItems"));
        QCOMPARE(toolbarCount(page_), QStringLiteral("2 items"));
    }

    void escapeWithAnItemSelectedReturnsToTheLibrary()
    {
        open(wishlistKits());
        account_->selection().select(QStringLiteral("w3"), true);
        QVERIFY(page_->showsWorkspace());
        listPane(page_)->list()->setFocus();
        // The key goes to the list inside the pane, not to the page, so this also covers Escape
        // pressed while a child has the focus.
        QTest::keyClick(listPane(page_)->list(), Qt::Key_Escape);
        QCOMPARE(account_->selection().state(), std::nullopt);
        QVERIFY(!page_->showsWorkspace());
        // Again with nothing selected: nothing changes.
        QTest::keyClick(page_, Qt::Key_Escape);
        QCOMPARE(account_->selection().state(), std::nullopt);
        QVERIFY(!page_->showsWorkspace());
    }

    void everyAddControlOpensTheEditorForAWishlistItem_data()
    {
        QTest::addColumn<bool>("workspace");
        QTest::newRow("library") << false;
        QTest::newRow("split view") << true;
    }
    // Uses both ways to add, Ctrl+N and the button of the view that is shown, and expects the same
    // request from each.
    void everyAddControlOpensTheEditorForAWishlistItem()
    {
        QFETCH(bool, workspace);
        account_ = std::make_unique<WishlistAccount>(wishlistKits());
        test::RecordingFlow flow;
        page_ = account_->makeWishlistPage(screen_->window(), &flow);
        QTRY_VERIFY(listArrived(page_));
        if (workspace)
            account_->selection().select(QStringLiteral("w2"), true);
        QCOMPARE(page_->showsWorkspace(), workspace);
        page_->setFocus();
        QTest::keyClick(page_, Qt::Key_N, Qt::ControlModifier);
        // The split view has its add button in the list pane, the library has its own in the
        // toolbar.
        QTest::mouseClick(workspace
                ? listPane(page_)->findChild<QAbstractButton *>(QStringLiteral("listPaneAdd"))
                : child<QPushButton>(page_, "addToWishlistButton"),
            Qt::LeftButton);
        // Two equal entries, one from the key and one from the click, so neither control may stay
        // silent or ask twice.
        QCOMPARE(flow.created, QStringList(2, QStringLiteral("toolbar:1")));
        // The page holds a pointer to the local flow, which ends with this function, before
        // cleanup() runs. So the page is deleted here.
        delete page_.data();
    }

    void ctrlFFocusesTheShownSearch_data()
    {
        QTest::addColumn<bool>("workspace");
        QTest::newRow("library") << false;
        QTest::newRow("split view") << true;
    }
    void ctrlFFocusesTheShownSearch()
    {
        QFETCH(bool, workspace);
        open(wishlistKits());
        if (workspace)
            account_->selection().select(QStringLiteral("w2"), true);
        // The page or one of its children has the focus as soon as it is open, so the keys work
        // without a click first.
        QVERIFY(page_->hasFocus() || page_->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(page_, Qt::Key_F, Qt::ControlModifier);
        DesktopSearchField *expected
            = workspace ? listPane(page_)->searchField() : librarySearch(page_);
        // Each view has its own field, and the focus has to land in the one on show: with w2
        // selected that is the pane's field, otherwise the toolbar's.
        QTRY_COMPARE(QApplication::focusWidget(), expected->input());
    }

    void aClickOnAnItemOpensIt_data()
    {
        QTest::addColumn<bool>("withFlow");
        QTest::newRow("through the flow") << true;
        QTest::newRow("without a flow: selected directly") << false;
    }
    void aClickOnAnItemOpensIt()
    {
        QFETCH(bool, withFlow);
        account_ = std::make_unique<WishlistAccount>(wishlistKits());
        test::RecordingFlow flow;
        page_ = account_->makeWishlistPage(screen_->window(), withFlow ? &flow : nullptr);
        QTRY_VERIFY(listArrived(page_));
        auto *items = child<DesktopProjectSectionsView>(page_, "wishlistItems");
        // The tile has no rectangle until the view has laid out its items, and a click at the
        // centre of an empty one would miss.
        QTRY_VERIFY(!items->tileRect(QStringLiteral("w2")).isEmpty());
        // tileRect() is in the coordinates of the viewport, so the click is sent there and not to
        // the view around it.
        QTest::mouseClick(
            items->viewport(), Qt::LeftButton, {}, items->tileRect(QStringLiteral("w2")).center());
        // With a flow the page only passes the id on: the recording flow selects nothing, so the
        // selection stays empty. Without one the page selects the item itself and the split view
        // opens at once.
        if (withFlow) {
            QCOMPARE(flow.opened, QStringList { QStringLiteral("w2") });
            QCOMPARE(account_->selection().state(), std::nullopt);
        } else {
            QCOMPARE(
                account_->selection().state(), (DesktopSelection { QStringLiteral("w2"), true }));
            QVERIFY(page_->showsWorkspace());
        }
        delete page_.data();
    }

    void gridOrListKeepsTheSearchAndIsRemembered()
    {
        open(wishlistKits());
        auto *items = child<DesktopProjectSectionsView>(page_, "wishlistItems");
        QVERIFY(!page_->isGridView() && !items->isGridView());
        MosaSharedPreferences &preferences = account_->preferences.preferences();
        typeInto(librarySearch(page_), QStringLiteral("moon"));
        // Only Moonlit Bay counts; Moon Garden has the word too, but it is a kit of the projects.
        QCOMPARE(page_->shownItemCount(), 1);

        QTest::mouseClick(child(page_, "gridSegment"), Qt::LeftButton);
        QVERIFY(page_->isGridView() && items->isGridView());
        QVERIFY(child<QAbstractButton>(page_, "gridSegment")->isChecked());
        QCOMPARE(librarySearch(page_)->text(), QStringLiteral("moon"));
        QCOMPARE(page_->shownItemCount(), 1);
        QCOMPARE(preferences.value<bool>(kGridKey), std::optional(true));
        // The current part again changes nothing.
        QTest::mouseClick(child(page_, "gridSegment"), Qt::LeftButton);
        QVERIFY(page_->isGridView());

        // A new page (the next start) reads the choice back.
        delete page_.data();
        // The account, and with it the preferences, stays the same; only the page is new. The
        // choice is checked without a wait, so the page has to read it while it is being made.
        page_ = account_->makeWishlistPage(screen_->window());
        QVERIFY(page_->isGridView());
        QVERIFY(child<DesktopProjectSectionsView>(page_, "wishlistItems")->isGridView());
        QVERIFY(child<QAbstractButton>(page_, "gridSegment")->isChecked());
        QTest::mouseClick(child(page_, "listSegment"), Qt::LeftButton);
        QVERIFY(!page_->isGridView());
        // Going back to the list stores false; the entry is not removed.
        QCOMPARE(preferences.value<bool>(kGridKey), std::optional(false));
    }

    void givesEachSelectedItemItsOwnInspector()
    {
        open(wishlistKits());
        // open() is used here to wait until the items have arrived. Its page has no inspector, so
        // one that has takes its place.
        delete page_.data();
        QStringList made;
        int gone = 0;
        std::function<void()> close;
        DesktopWishlistPageServices services = account_->wishlistServices();
        // The page calls this for each item it shows in the split view and gives it the parent for
        // the new widget. The function notes the id, keeps the latest close callback and counts
        // the inspectors that are destroyed.
        services.inspector
            = [&](const Project &kit, std::function<void()> onClose, QWidget *parent) {
                  made << kit->documentID.value_or(QString());
                  close = std::move(onClose);
                  auto *inspector = new QWidget(parent);
                  inspector->setObjectName(QStringLiteral("testInspector"));
                  connect(inspector, &QObject::destroyed, [&gone] { ++gone; });
                  return inspector;
              };
        page_ = new DesktopWishlistPage(std::move(services), screen_->window());
        account_->selection().select(QStringLiteral("w1"), true);
        account_->selection().select(QStringLiteral("w2"), true);
        QCOMPARE(made, (QStringList { QStringLiteral("w1"), QStringLiteral("w2") }));
        // Selecting w2 makes a second inspector and destroys that of w1. No event loop runs
        // between the selection and this check, so the old widget has to be deleted at once and
        // not through deleteLater().
        QCOMPARE(gone, 1);
        // Calls what the inspector of w2 was given for closing: it clears the selection, which
        // closes the split view and destroys the second inspector. With both gone, no destroyed
        // signal can reach the local counter after the test.
        close();
        QCOMPARE(account_->selection().state(), std::nullopt);
        QVERIFY(!page_->showsWorkspace());
        QCOMPARE(gone, 2);
    }

    void theAccountsPageIsMadeFromItsScopeAndGoesWithIt()
    {
        account_ = std::make_unique<WishlistAccount>(wishlistKits());
        MosaSharedPreferences &preferences = account_->preferences.preferences();
        // Set before the page is made, so that isGridView() below shows that the page took the
        // preferences of this account's scope.
        preferences.set(kWishlistGridView, true);
        // The program-wide services the start-up registers and the workspace hands on.
        // Nothing is uploaded here: the editor is never opened.
        ImageUploadsService::Dependencies uploads;
        uploads.api.apiHost = QStringLiteral("http://127.0.0.1:9");
        locator().emplace<ImageUploadsService>(std::move(uploads));
        locator().emplace<ColorCodesService>(QList<ColorCatalogueSource> {});
        // The factory returns a plain QWidget, hence the cast. The result is kept in a local
        // pointer and page_ stays null, so cleanup() has nothing to delete here.
        QPointer<QWidget> made = makeDesktopWishlistPage(account_->workspace(), screen_->window());
        auto *page = qobject_cast<DesktopWishlistPage *>(made.data());
        QVERIFY(page);
        QCOMPARE(made->parentWidget(), screen_->window());
        QVERIFY(page->isGridView());
        QTRY_COMPARE(page->shownItemCount(), 3);
        // The page reads the account's objects: it goes before they close.
        account_.reset();
        // The window, the parent of the page, is still alive, so it is the end of the account that
        // deleted the page.
        QVERIFY(!made);
    }

private:
    // For tests that need neither a flow nor a look at the page before its list arrives; the
    // others make the account and the page themselves.
    void open(const QList<Project> &kits)
    {
        account_ = std::make_unique<WishlistAccount>(kits);
        page_ = account_->makeWishlistPage(screen_->window());
        QTRY_VERIFY(listArrived(page_));
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<WishlistAccount> account_;
    // Does not own the page, which is a child of the window. It turns null whenever the page is
    // deleted, so it can be deleted or replaced without a check.
    QPointer<DesktopWishlistPage> page_;
};

MOSALO_TEST(DesktopWishlistPageTest)

namespace {

// Autumn Owl has no cover, so the pictures also show an item without one.
QList<Project> sceneItems()
{
    const auto cover = [](int n) {
        return std::optional(QStringLiteral("https://photos.example.org/wish%1.jpg").arg(n));
    };
    return { wishItem("s1", "Starry Night over the Rhône", cover(1)),
        wishItem("s2", "Moonlit Bay", cover(2)),
        wishItem("s3", "Autumn Owl"),
        wishItem("s4", "Harbour Lights", cover(3)),
        wishItem("s5", "Cherry Blossoms", cover(4)) };
}

DesktopWishlistPage *scenePage(
    test::ScreenshotScene &scene, WishlistAccount &account, ProjectsFlow &flow)
{
    // Resized first because makeWishlistPage() copies the size of the window to the page once.
    scene.screen().window()->resize(1100, 720);
    DesktopWishlistPage *page = account.makeWishlistPage(scene.screen().window(), &flow);
    // Waits up to ten seconds. After that it warns and still returns the page, so the scene goes
    // on with whatever is shown.
    if (!QTest::qWaitFor([page] { return listArrived(page); }, 10000))
        qWarning("The wishlist did not arrive");
    return page;
}

} // namespace

// Takes the pictures in one run of a single page: list, grid, split view, no matches. A second
// account without items gives the empty view. In both blocks the page is deleted by hand, before
// the flow and the account it uses leave the scope.
MOSALO_SCREENSHOT_SCENE(DesktopWishlistPage, [](test::ScreenshotScene &scene) {
    {
        WishlistAccount account(sceneItems());
        test::RecordingFlow flow;
        DesktopWishlistPage *page = scenePage(scene, account, flow);
        QTest::qWait(300); // the covers decode off the UI thread
        scene.save(page, QStringLiteral("wishlist_items_list"));
        QTest::mouseClick(
            page->findChild<QWidget *>(QStringLiteral("gridSegment")), Qt::LeftButton);
        QTest::qWait(300);
        scene.save(page, QStringLiteral("wishlist_items_grid"));
        account.selection().select(QStringLiteral("s2"), true);
        QTest::qWait(300);
        scene.save(page, QStringLiteral("wishlist_split_view"));
        // Back to the library first, since the no-match view and the field typed into belong to it
        // and not to the split view.
        account.selection().clear();
        typeInto(page->findChild<DesktopSearchField *>(QStringLiteral("wishlistSearch")),
            QStringLiteral("nothing like this"));
        scene.save(page, QStringLiteral("wishlist_no_matches"));
        delete page;
    }
    {
        WishlistAccount account;
        test::RecordingFlow flow;
        DesktopWishlistPage *page = scenePage(scene, account, flow);
        scene.save(page, QStringLiteral("wishlist_empty"));
        delete page;
    }
})

#include "desktop_wishlist_page_test.moc"
