// The signed-in workspace's frame: the sidebar with one item per tab, the page of every tab kept
// alive, the single selection and the shell following it to its tab.
#include "account/account_scope.h"
#include "desktop/projects/projects_sidebar_filters.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/shell/shell_test_support.h"
#include "pages/tabs_container/app_tabs.h"
#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/sync_types.h"
#include "repos/user_repository.h"
#include "services/color_codes_service.h"
#include "services/feature_flags.h"
#include "services/image_uploads_service.h"
#include "support/await_task.h"
#include "support/fake_auth_client.h"
#include "support/feature_flags_fixture.h"
#include "support/navigator_window.h"
#include "support/offline_connector.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/signed_in_account.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "sync/sync_database_service.h"
#include "utils/second_tick.h"
#include "widgets/photo_thumbnails.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// The signed-in account of the tests, and the shell over it.
struct ShellAccount : test::SignedInAccount {
    // A shell filling `window`, shown.
    DesktopShell *makeShell(QWidget *window, DesktopShellPages pages = {})
    {
        // The selection handed over is the one kept by the account's scope, so a test that calls
        // desktopSelectionOf() again drives the very object this shell listens to. The shell
        // becomes a child of `window`.
        auto *shell = new DesktopShell(DesktopShellServices { *scope,
                                           *analytics.manager,
                                           *users,
                                           desktopSelectionOf(*scope),
                                           nullptr,
                                           std::move(pages) },
            window);
        // The window's size is taken once. A test that wants another size has to resize the window
        // before calling this.
        shell->setGeometry(window->rect());
        shell->show();
        return shell;
    }
};

// The program's services as the start-up hands them to the workspace's features.
struct ProgramServices {
    // Collects references to the account's objects and to the members below, so the account must
    // outlive this object, and this object the shells whose features use it.
    explicit ProgramServices(test::SignedInAccount &account)
        : services { account.preferences.preferences(),
            *account.analytics.manager,
            *account.users,
            colors,
            uploads,
            thumbnails,
            tick }
    {
    }
    ColorCodesService colors { QList<ColorCatalogueSource> {} };
    ImageUploadsService uploads { ImageUploadsService::Dependencies {} };
    // The loader hands the address back as it came, so no picture is fetched or converted.
    PhotoThumbnails thumbnails { [](QString url) -> QCoro::Task<QString> { co_return url; } };
    SecondTick tick;
    // Must stay the last member. Members are initialised in the order they are declared, and this
    // one refers to the colours, uploads, thumbnails and tick above.
    WorkspaceServices services;
};

DesktopSidebarItem *itemOf(DesktopShell &shell, const QString &tabId)
{
    // Null when the tab has no item in the sidebar, for instance because its feature is off.
    return shell.findChild<DesktopSidebarItem *>(QStringLiteral("sidebarItem_") + tabId);
}

void clickTab(DesktopShell &shell, const QString &tabId)
{
    DesktopSidebarItem *item = itemOf(shell, tabId);
    // A missing item is reported with the tab's id, which says more than a failed click on a null
    // pointer would.
    QVERIFY2(item, qPrintable(tabId));
    QTest::mouseClick(item, Qt::LeftButton);
}

QStringList labelsOf(const DesktopShell &shell)
{
    // Keeps the order of the sidebar, so comparing the result checks the order of the tabs as well
    // as their names.
    QStringList labels;
    for (const DesktopSidebarItem *item : shell.tabItems())
        labels << item->label();
    return labels;
}

// The ids of the selected sidebar items.
QStringList selectedItems(const DesktopShell &shell)
{
    // A list and not a single id, so that a test notices when two items are selected or none is.
    QStringList selected;
    // The id is what follows the prefix in the object name: "sidebarItem_wishlist" gives
    // "wishlist". The account footer is not among the tab items and so is not counted.
    for (const DesktopSidebarItem *item : shell.tabItems())
        if (item->isSelected())
            selected << item->objectName().mid(QStringLiteral("sidebarItem_").size());
    return selected;
}

// The title an empty tab page shows.
QString emptyPageTitle(QWidget *page)
{
    // A missing page and a page without such a title both give an empty string, so comparing it
    // with a real title fails in either case.
    const auto *title = page ? page->findChild<QLabel *>(QStringLiteral("toolbarTitle")) : nullptr;
    return title ? title->text() : QString();
}

} // namespace

// The selection on its own, without a shell: when it announces a change, and how long the account
// keeps it.
class DesktopSelectionCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The count of announcements goes 1, 1, 2, 3, 3, 3: repeating a selection, clearing an empty
    // one and selecting after close() add nothing.
    void announcesOnlyARealChange()
    {
        DesktopSelectionCubit selection;
        QCOMPARE(selection.state(), std::nullopt);
        // Attached before the first select(), so that the first change is counted too.
        QSignalSpy changed(&selection, &DesktopSelectionCubit::stateChanged);
        selection.select(QStringLiteral("k1"), false);
        selection.select(QStringLiteral("k1"), false);
        QCOMPARE(changed.count(), 1);
        // The same id as a wishlist item is another selection.
        selection.select(QStringLiteral("k1"), true);
        QCOMPARE(changed.count(), 2);
        // The wishlist mark is part of the selection's identity. The extra parentheses keep the
        // commas in the braces from splitting the macro's arguments.
        QCOMPARE(selection.state(), (DesktopSelection { QStringLiteral("k1"), true }));
        selection.clear();
        selection.clear();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(selection.state(), std::nullopt);
        selection.close();
        selection.select(QStringLiteral("k2"), false);
        // After close() a new selection is no longer announced. The shell and other listeners hear
        // nothing from a closed cubit.
        QCOMPARE(changed.count(), 3);
    }

    // Asking the scope twice gives the same object, and destroying the account destroys it.
    // Callers may therefore hold a reference for as long as the account lives, but no longer.
    void theAccountHoldsOneSelectionAndClosesIt()
    {
        test::ScreenFixture screen;
        auto account = std::make_unique<ShellAccount>();
        DesktopSelectionCubit &selection = desktopSelectionOf(*account->scope);
        QCOMPARE(&desktopSelectionOf(*account->scope), &selection);
        QVERIFY(account->scope->has(desktopSelectionKey));
        // A QPointer turns null when its object is destroyed. The plain reference above could not
        // show that.
        QPointer<DesktopSelectionCubit> kept(&selection);
        account.reset();
        QVERIFY(!kept);
    }
};

// Each test makes the shell itself, after setting up flags, pages or sign-in, because the shell
// takes these when it is built. The events recorded by the account's analytics show which tab
// switches the shell has noticed.
class DesktopShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        account_ = std::make_unique<ShellAccount>();
    }
    void cleanup()
    {
        // The shell uses the account's scope and goes first. When a test made no shell, or has
        // deleted it already, the QPointer gives null and the delete does nothing.
        delete shell_.data();
        account_.reset();
        screen_.reset();
    }

    void buildsTheSidebarOnTheProjectsTab()
    {
        shell_ = account_->makeShell(screen_->window());
        const auto english = lookupAppLocalizations(QStringLiteral("en"));
        QStringList titles;
        // The expected titles come from the program's own tab list without statistics, so a tab
        // added there is expected here without changing this test.
        for (const AppTab &tab : buildAppTabs(false))
            titles << tab.title(*english);
        QCOMPARE(labelsOf(*shell_), titles);
        QCOMPARE(selectedItems(*shell_), QStringList { TabIds::projects });
        QCOMPARE(shell_->currentPage(), shell_->pageOf(TabIds::projects));
        QCOMPARE(shell_->findChild<QWidget *>(QStringLiteral("desktopSidebar"))->width(),
            DesktopShell::kSidebarWidth);
        // Building the shell records no tab switch.
        QCOMPARE(account_->analytics.sink->calls, QStringList {});
    }

    // "shown" is the open tab, and "expected" the one the selection must lead to. In the last row
    // both are projects, the case where the shell has to stay and record nothing.
    void followsANewSelectionToItsTab_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("isWishList");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wishlist item from projects") << "projects" << true << "wishlist";
        QTest::newRow("kit from the wishlist") << "wishlist" << false << "projects";
        QTest::newRow("kit from colours") << "colors" << false << "projects";
        QTest::newRow("wishlist item from settings") << "settings" << true << "wishlist";
        QTest::newRow("kit on projects stays") << "projects" << false << "projects";
    }
    // A kit belongs to the projects tab and a wishlist item to the wishlist. No kit is stored for
    // "k1", so the shell decides by the mark in the selection alone.
    void followsANewSelectionToItsTab()
    {
        QFETCH(QString, shown);
        QFETCH(bool, isWishList);
        QFETCH(QString, expected);
        shell_ = account_->makeShell(screen_->window());
        clickTab(*shell_, shown);
        QCOMPARE(shell_->tabs().selectedTab().id, shown);
        // Forgets the switch made by the click above, so that only what the selection causes is
        // compared.
        account_->analytics.sink->calls.clear();

        desktopSelectionOf(*account_->scope).select(QStringLiteral("k1"), isWishList);
        // Checked without waiting: the shell changes its tab within the call to select().
        QCOMPARE(shell_->tabs().selectedTab().id, expected);
        QCOMPARE(shell_->currentPage(), shell_->pageOf(expected));
        QCOMPARE(selectedItems(*shell_), QStringList { expected });
        // Following a selection counts as a tab switch like a click does. From colours, a kit
        // records "switch_tab(tabid=projects)"; from projects it records nothing.
        const QStringList events = expected == shown
            ? QStringList {}
            : QStringList { QStringLiteral("switch_tab(tabid=%1)").arg(expected) };
        QCOMPARE(account_->analytics.sink->calls, events);
    }

    void anUnchangedOrClearedSelectionLeavesTheTab_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("the selected kit again") << false;
        QTest::newRow("the selection cleared") << true;
    }
    // Moves away from the selected item's tab by hand, then repeats or clears the selection.
    // Neither may pull the user back to the wishlist.
    void anUnchangedOrClearedSelectionLeavesTheTab()
    {
        QFETCH(bool, clear);
        shell_ = account_->makeShell(screen_->window());
        DesktopSelectionCubit &selection = desktopSelectionOf(*account_->scope);
        // This one is a new selection, so the shell does follow it. That puts the test in the
        // state from which it leaves by hand.
        selection.select(QStringLiteral("w1"), true);
        QCOMPARE(shell_->tabs().selectedTab().id, TabIds::wishlist);
        // Switching by hand keeps the selection.
        clickTab(*shell_, TabIds::colors);
        QCOMPARE(selection.state(), (DesktopSelection { QStringLiteral("w1"), true }));
        account_->analytics.sink->calls.clear();

        if (clear)
            selection.clear();
        else
            selection.select(QStringLiteral("w1"), true);
        QCOMPARE(shell_->tabs().selectedTab().id, TabIds::colors);
        QCOMPARE(shell_->currentPage(), shell_->pageOf(TabIds::colors));
        QCOMPARE(account_->analytics.sink->calls, QStringList {});
    }

    // Pages are made once and then shown or hidden. Text typed into one must survive a round
    // through the other tabs.
    void sidebarItemsSwitchPagesAndKeepEachPageAlive()
    {
        DesktopShellPages pages;
        pages.pages.insert(TabIds::projects, [](QWidget *parent) -> QWidget * {
            auto *search = new QLineEdit(parent);
            search->setObjectName(QStringLiteral("projectsSearch"));
            return search;
        });
        shell_ = account_->makeShell(screen_->window(), std::move(pages));
        // The widget the maker returns is itself the tab's page, with no wrapper around it, and so
        // the cast finds the line edit directly.
        auto *search = qobject_cast<QLineEdit *>(shell_->pageOf(TabIds::projects));
        QVERIFY(search);
        QTest::keyClicks(search, QStringLiteral("harbour"));

        // Held as QPointers: a page that was destroyed would show up as null, even if a new one
        // were made in its place.
        QHash<QString, QPointer<QWidget>> first;
        for (const AppTab &tab : shell_->tabs().tabs())
            first.insert(tab.id, shell_->pageOf(tab.id));
        QStringList events;
        // The shell starts on projects, so each of these clicks is a real change and must record
        // one event. The round ends on projects again, which the click after the loop relies on.
        for (const QString &id :
            { TabIds::colors, TabIds::wishlist, TabIds::settings, TabIds::projects }) {
            clickTab(*shell_, id);
            QCOMPARE(shell_->currentPage(), first.value(id).data());
            QCOMPARE(selectedItems(*shell_), QStringList { id });
            events << QStringLiteral("switch_tab(tabid=%1)").arg(id);
        }
        // Every page is the one made first, and the projects page kept its text.
        for (auto page = first.cbegin(); page != first.cend(); ++page) {
            QVERIFY2(page.value(), qPrintable(page.key()));
            QCOMPARE(shell_->pageOf(page.key()), page.value().data());
        }
        QCOMPARE(search->text(), QStringLiteral("harbour"));
        QCOMPARE(account_->analytics.sink->calls, events);
        // Clicking the selected tab again records nothing.
        clickTab(*shell_, TabIds::projects);
        QCOMPARE(account_->analytics.sink->calls, events);
        // A focused item is chosen with the keyboard too.
        QTest::keyClick(itemOf(*shell_, TabIds::wishlist), Qt::Key_Space);
        // Space on the focused item does what a click does, and again brings up the page made
        // first.
        QCOMPARE(shell_->currentPage(), first.value(TabIds::wishlist).data());
    }

    // The page of a tab takes the keyboard when its tab is shown, also when its item is clicked
    // while shown, so that its keys work at once; a view of it that had the keyboard before
    // gets it back.
    void theShownTabsPageTakesTheKeyboard()
    {
        DesktopShellPages pages;
        // Counts how often Ctrl+N has fired. The page is the only place with that shortcut here,
        // so the count shows where the keys arrive.
        int created = 0;
        pages.pages.insert(TabIds::projects, [&created](QWidget *parent) -> QWidget * {
            auto *page = new QWidget(parent);
            page->setObjectName(QStringLiteral("projectsTestPage"));
            // A plain QWidget takes no focus by default. With this policy the page can be given
            // the keyboard.
            page->setFocusPolicy(Qt::ClickFocus);
            auto *search = new QLineEdit(page);
            search->setObjectName(QStringLiteral("projectsSearch"));
            auto *add = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), page);
            // In this context the shortcut fires only while the page or one of its children has
            // the focus. With a window-wide context the count would rise wherever the focus was.
            add->setContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(add, &QShortcut::activated, page, [&created] { ++created; });
            return page;
        });
        pages.pages.insert(TabIds::colors, [](QWidget *parent) -> QWidget * {
            auto *page = new QWidget(parent);
            page->setFocusPolicy(Qt::ClickFocus);
            return page;
        });
        shell_ = account_->makeShell(screen_->window(), std::move(pages));
        screen_->window()->activateWindow();
        // QApplication::focusWidget() needs an active window, so the focus checks can only start
        // once the window system has activated this one.
        QVERIFY(QTest::qWaitForWindowActive(screen_->window()));
        QWidget *projects = shell_->pageOf(TabIds::projects);

        // The selected tab's item clicked again: the keys still go to its page.
        itemOf(*shell_, TabIds::projects)->setFocus(Qt::MouseFocusReason);
        clickTab(*shell_, TabIds::projects);
        QCOMPARE(QApplication::focusWidget(), projects);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(created, 1);

        clickTab(*shell_, TabIds::colors);
        QCOMPARE(QApplication::focusWidget(), shell_->pageOf(TabIds::colors));
        clickTab(*shell_, TabIds::projects);
        QWidget *focused = QApplication::focusWidget();
        // After a return the focus may be on the page or on something inside it. Both are right,
        // since the shortcut works from either.
        QVERIFY(focused == projects || projects->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(created, 2);

        // A search being typed in has the keyboard again after a visit to another tab.
        auto *search = projects->findChild<QLineEdit *>(QStringLiteral("projectsSearch"));
        // Now the search field has the keyboard when the tab is left, so it must be this very
        // field that gets it back, not just the page.
        search->setFocus(Qt::MouseFocusReason);
        clickTab(*shell_, TabIds::colors);
        clickTab(*shell_, TabIds::projects);
        QCOMPARE(QApplication::focusWidget(), search);
    }

    void turningStatisticsOnAddsTheirTabAndKeepsTheSelectedOne_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::newRow("settings") << "settings";
        QTest::newRow("wishlist") << "wishlist";
    }
    // The feature flag arrives while the shell is on show. The sidebar gains an item, but the
    // selected tab, its page object and the selected item must stay as they were.
    void turningStatisticsOnAddsTheirTabAndKeepsTheSelectedOne()
    {
        QFETCH(QString, selected);
        test::FeatureFlagsFixture features;
        QTRY_VERIFY(features.isReady());
        // Served only once the fixture is ready, so that the flags started below have an older
        // document to begin with.
        features.serve({ FeatureFlags::stats });
        // Starts with the cached document (statistics off), then learns they are on.
        account_->useFlags(features.startFlags());
        shell_ = account_->makeShell(screen_->window());
        // Four items are the tabs without statistics, so the shell has started in the earlier
        // state and the change below is really observed.
        QCOMPARE(shell_->tabItems().size(), 4);
        clickTab(*shell_, selected);
        // Stays non-null only if the page survives the rebuilding of the tabs, which is checked
        // further down.
        QPointer<QWidget> page = shell_->pageOf(selected);

        QTRY_VERIFY(shell_->tabs().isStatsEnabled());
        const auto english = lookupAppLocalizations(QStringLiteral("en"));
        QStringList titles;
        for (const AppTab &tab : buildAppTabs(true))
            titles << tab.title(*english);
        QCOMPARE(labelsOf(*shell_), titles);
        // The tab is known by its id and not by its position. The new tab may shift positions
        // without changing what is selected.
        QCOMPARE(shell_->tabs().selectedTab().id, selected);
        QCOMPARE(selectedItems(*shell_), QStringList { selected });
        QVERIFY(page);
        QCOMPARE(shell_->currentPage(), page.data());
        QCOMPARE(emptyPageTitle(shell_->pageOf(TabIds::stats)), english->statsTab());

        // The new item works like the others.
        clickTab(*shell_, TabIds::stats);
        QCOMPARE(shell_->currentPage(), shell_->pageOf(TabIds::stats));
        // The account's flags close with the scope, before the fixture's server goes.
        delete shell_.data();
        // cleanup() runs after this and finds the shell and the account gone, which it allows for.
        account_.reset();
    }

    void theAccountFooterShowsTheEmailAndOpensSettings_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("label");
        QTest::newRow("signed in") << true << "ann@example.org";
        QTest::newRow("nobody signed in: only the icon") << false << "";
    }
    // The footer is a way into settings and not a tab item, so it must not look selected even
    // while settings show.
    void theAccountFooterShowsTheEmailAndOpensSettings()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, label);
        // Signed out before the shell is made, so the footer starts without an address.
        if (!signedIn)
            account_->auth.signOut();
        shell_ = account_->makeShell(screen_->window());
        DesktopSidebarItem *footer = shell_->accountFooter();
        QCOMPARE(footer->label(), label);
        QVERIFY(!footer->isSelected());
        QTest::mouseClick(footer, Qt::LeftButton);
        QCOMPARE(shell_->tabs().selectedTab().id, TabIds::settings);
        QCOMPARE(shell_->currentPage(), shell_->pageOf(TabIds::settings));
        QVERIFY(!footer->isSelected());
        // One click records one switch, the same event as the settings item in the list would
        // give.
        QCOMPARE(account_->analytics.sink->calls, QStringList { "switch_tab(tabid=settings)" });
    }

    // Registers a page, panels, a card and a restart item, then checks which of them the shell
    // takes up, when panels are made and destroyed, and how the pieces are stacked.
    void usesTheRegisteredPagesPanelsCardAndItem()
    {
        DesktopShellPages pages;
        // Gives a maker for a box of a set size. The name and height are copied into the maker,
        // because the shell calls it later, after this call has returned.
        const auto named = [](const QString &name, int height = 40) {
            return [name, height](QWidget *parent) -> QWidget * {
                auto *widget = new test::SizedBox(QSize(200, height));
                widget->setParent(parent);
                widget->setObjectName(name);
                return widget;
            };
        };
        pages.pages.insert(TabIds::colors, named(QStringLiteral("colorsPage")));
        // 2000 is far more than the sidebar's height, so this panel has to scroll. The other panel
        // keeps the default of 40 and has to fit.
        pages.panels.insert(TabIds::projects, named(QStringLiteral("projectsPanel"), 2000));
        pages.panels.insert(TabIds::colors, named(QStringLiteral("colorsPanel")));
        pages.timerCard = named(QStringLiteral("timerCard"));
        pages.restartItem = [](QWidget *parent) -> QWidget * {
            auto *item
                = new DesktopSidebarItem(0xE62A, QStringLiteral("Restart to update"), parent);
            item->setObjectName(QStringLiteral("restartItem"));
            item->setEmphasised(true);
            return item;
        };
        shell_ = account_->makeShell(screen_->window(), std::move(pages));
        QCoreApplication::processEvents();

        QCOMPARE(shell_->pageOf(TabIds::colors)->objectName(), QStringLiteral("colorsPage"));
        const auto english = lookupAppLocalizations(QStringLiteral("en"));
        // Tabs without a registered page still get one, with the tab's title on it.
        QCOMPARE(emptyPageTitle(shell_->pageOf(TabIds::projects)), english->projects());
        QCOMPARE(emptyPageTitle(shell_->pageOf(TabIds::wishlist)), english->wishlist());

        // The projects panel is taller than the room: it keeps its height and scrolls.
        QPointer<QWidget> projectsPanel = shell_->panel();
        QVERIFY(projectsPanel);
        QCOMPARE(projectsPanel->objectName(), QStringLiteral("projectsPanel"));
        auto *area = shell_->findChild<QScrollArea *>(QStringLiteral("sidebarPanelArea"));
        // The scroll range is known only after the layout has run, so this waits for it.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        QCOMPARE(projectsPanel->height(), 2000);

        clickTab(*shell_, TabIds::colors);
        QCOMPARE(shell_->panel()->objectName(), QStringLiteral("colorsPanel"));
        // Panels are not kept like pages: leaving the tab destroys its panel. Anything a panel
        // should remember has to live outside it.
        QVERIFY(!projectsPanel);
        // A short panel is not stretched over the room.
        QTRY_COMPARE(shell_->panel()->height(), 40);
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        clickTab(*shell_, TabIds::wishlist);
        // A tab without a panel leaves the area empty, and panel() then gives null.
        QCOMPARE(shell_->panel(), nullptr);

        // Card, restart item and footer sit at the bottom, in this order, under the panel area.
        QCoreApplication::processEvents();
        auto *sidebar = shell_->findChild<QWidget *>(QStringLiteral("desktopSidebar"));
        auto *card = shell_->findChild<QWidget *>(QStringLiteral("timerCard"));
        auto *restart = shell_->findChild<DesktopSidebarItem *>(QStringLiteral("restartItem"));
        DesktopSidebarItem *footer = shell_->accountFooter();
        QVERIFY(card && restart);
        QVERIFY(restart->isEmphasised() && !restart->isSelected());
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height. A
        // card at 500 with a height of 40 ends at 539, and its neighbour without a gap begins at
        // 540.
        QCOMPARE(area->geometry().bottom() + 1, card->geometry().top());
        QCOMPARE(card->geometry().bottom() + 1, restart->geometry().top());
        QCOMPARE(restart->geometry().bottom() + 1, footer->geometry().top());
        // Eight pixels remain free under the footer, at the lower edge of the sidebar.
        QCOMPARE(footer->geometry().bottom() + 1, sidebar->height() - 8);
    }

    // A feature list is turned into tabs, pages and panels. The test covers the order, the flag,
    // the context each maker receives and the tab that brings no page.
    void aFeatureEntryPutsItsTabInItsPlaceWithItsPageAndPanel()
    {
        const ProgramServices program(*account_);
        // Gets one entry per maker call, with the scope that call was given, so it shows both how
        // many makers ran and for which account.
        QList<const AccountScope *> madeFor;
        const auto named = [&madeFor](const QString &name) {
            return [&madeFor, name](const WorkspaceContext &context, QWidget *parent) {
                madeFor << &context.scope;
                auto *widget = new test::SizedBox(QSize(200, 40));
                widget->setParent(parent);
                widget->setObjectName(name);
                // The cast sets the lambda's return type to QWidget pointer. Without it the lambda
                // would return a SizedBox pointer.
                return static_cast<QWidget *>(widget);
            };
        };
        const QString scratch = QStringLiteral("scratch");
        // Listed out of order on purpose of the check: the numbers 90, 20, 10 and 40 decide the
        // places, so projects comes first, then scratch, then settings.
        const QList<WorkspaceFeature> features {
            { TabIds::settings, 90, TabIcons::gear, LocalizedText(&AppLocalizations::settings) },
            { scratch,
                20,
                TabIcons::barChart,
                LocalizedText(QStringLiteral("Scratch")),
                {},
                named(QStringLiteral("scratchPage")),
                named(QStringLiteral("scratchPanel")) },
            { TabIds::projects, 10, TabIcons::picture, LocalizedText(&AppLocalizations::projects) },
            // Its flag is off for this account: no tab.
            { TabIds::stats,
                40,
                TabIcons::barChart,
                LocalizedText(&AppLocalizations::statsTab),
                AppTabsShellState::kStatsFlag,
                named(QStringLiteral("statsPage")) },
        };
        shell_ = account_->makeShell(screen_->window(),
            workspaceShellPages(features, WorkspaceContext { *account_->scope, program.services }));

        QCOMPARE(labelsOf(*shell_), (QStringList { "Projects", "Scratch", "Settings" }));
        clickTab(*shell_, scratch);
        QCOMPARE(shell_->currentPage()->objectName(), QStringLiteral("scratchPage"));
        QCOMPARE(shell_->panel()->objectName(), QStringLiteral("scratchPanel"));
        // One call for the scratch page and one for its panel, both with this account's scope. The
        // statistics maker has not run, since its tab is absent.
        QCOMPARE(madeFor,
            (QList<const AccountScope *> { account_->scope.get(), account_->scope.get() }));
        // A tab without a page shows its title.
        const auto english = lookupAppLocalizations(QStringLiteral("en"));
        QCOMPARE(emptyPageTitle(shell_->pageOf(TabIds::projects)), english->projects());
        // A feature whose flag is off has no page at all, not even one with a title.
        QCOMPARE(shell_->pageOf(TabIds::stats), nullptr);
    }

    // Holds the workspace's feature list against the program's tab list. A tab added to one and
    // not to the other, in another order or under another flag, fails here.
    void theWorkspaceListsEveryTabOfTheProgramInItsOrder()
    {
        const ProgramServices program(*account_);
        const DesktopShellPages pages = workspaceShellPages(
            workspaceFeatures(), WorkspaceContext { *account_->scope, program.services });
        QStringList listed;
        for (const AppTab &tab : pages.tabs) {
            // Looking up an absent id gives an empty function, which counts as false, so each
            // listed tab must bring a page maker of its own.
            QVERIFY2(pages.pages.value(tab.id), qPrintable(tab.id));
            // Id and flag are joined into one text, such as "stats:" followed by its flag, so one
            // comparison covers both along with the order.
            listed << tab.id + QLatin1Char(':') + tab.flag;
        }
        QStringList tabs;
        for (const AppTab &tab : buildAppTabs(true))
            tabs << tab.id + QLatin1Char(':') + tab.flag;
        QCOMPARE(listed, tabs);
    }

    // In the least heights the window allows, the projects tab's filters show a scroll bar and
    // scroll down to their last section, above the account footer; the settings tab, which has
    // no filters, shows no scroll bar at all.
    void theFilterRegionScrollsToItsEndAndOnlyWhereThereIsOne_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1024 x 640") << QSize(1024, 640);
        QTest::newRow("1024 x 800") << QSize(1024, 800);
    }
    void theFilterRegionScrollsToItsEndAndOnlyWhereThereIsOne()
    {
        QFETCH(QSize, window);
        // Before makeShell, because the shell takes its size from the window when it is built.
        screen_->window()->resize(window);
        DesktopShellPages pages;
        AccountScope &scope = *account_->scope;
        pages.panels.insert(TabIds::projects,
            [&scope](QWidget *parent) { return makeProjectsSidebarFilters(scope, parent); });
        shell_ = account_->makeShell(screen_->window(), std::move(pages));
        auto *area = shell_->findChild<QScrollArea *>(QStringLiteral("sidebarPanelArea"));
        QVERIFY(shell_->panel());
        QTest::qWait(50);
        // The test works out for itself whether the panel is taller than the visible region and
        // then holds the scroll bar to that answer.
        const bool overflows = area->widget()->height() > area->viewport()->height();
        // The least window has too little room for the filters; a scroll bar says so.
        QVERIFY(overflows || window.height() > 640);
        QCOMPARE(area->verticalScrollBar()->isVisible(), overflows);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QTest::qWait(20);
        // The panel's last section ends inside the region, which ends above the footer.
        QWidget *last = nullptr;
        // Looks for the visible child that reaches lowest. The order of the children is not relied
        // on, and hidden sections do not count.
        for (QWidget *child :
            shell_->panel()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible()
                && (!last || child->geometry().bottom() > last->geometry().bottom()))
                last = child;
        }
        QVERIFY(last);
        // The point just under the section, seen from the visible region after scrolling. It may
        // equal the region's height, which means the section ends exactly at the edge.
        const QPoint end = last->mapTo(area->viewport(), QPoint(0, last->height()));
        QVERIFY2(end.y() <= area->viewport()->height(),
            qPrintable(QStringLiteral("%1 > %2").arg(end.y()).arg(area->viewport()->height())));
        const QWidget *footer = shell_->accountFooter();
        // Both edges are mapped into the shell, since the two widgets' own coordinates cannot be
        // compared directly.
        QVERIFY(area->mapTo(shell_, QPoint(0, area->height())).y()
            <= footer->mapTo(shell_, QPoint(0, 0)).y());

        clickTab(*shell_, TabIds::settings);
        QTest::qWait(20);
        QVERIFY(!area->verticalScrollBar()->isVisible());
        clickTab(*shell_, TabIds::projects);
        QTest::qWait(20);
        // Coming back makes the filters anew, so the scroll bar has to be worked out again and
        // give the same answer as before.
        QCOMPARE(area->verticalScrollBar()->isVisible(), overflows);
    }

    // The language changes while the shell is on show, so items, empty pages and the title's
    // accessible name must be written again and not just read when the shell is built.
    void theSidebarFollowsTheLanguage()
    {
        shell_ = account_->makeShell(screen_->window());
        screen_->setLanguage(QStringLiteral("de"));
        const auto german = lookupAppLocalizations(QStringLiteral("de"));
        QStringList titles;
        for (const AppTab &tab : buildAppTabs(false))
            titles << tab.title(*german);
        // The change arrives as Qt's LanguageChange, on the next turn of the loop.
        QTRY_COMPARE(labelsOf(*shell_), titles);
        QCOMPARE(emptyPageTitle(shell_->pageOf(TabIds::settings)), german->settings());
        QCOMPARE(shell_->findChild<QWidget *>(QStringLiteral("sidebarTitle"))->accessibleName(),
            german->appTitle());
        // The account's address is no text of the catalogue.
        QCOMPARE(shell_->accountFooter()->label(), QStringLiteral("ann@example.org"));
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<ShellAccount> account_;
    // The window owns the shell as its child. The QPointer notices when it is gone, so cleanup()
    // can delete it whether or not a test already has.
    QPointer<DesktopShell> shell_;
};

MOSALO_TEST(DesktopSelectionCubitTest)
MOSALO_TEST(DesktopShellTest)

MOSALO_SCREENSHOT_SCENE(DesktopShell, [](test::ScreenshotScene &scene) {
    ShellAccount account;
    // The unique_ptr is declared after the account, so the shell is destroyed before the account
    // it uses. Deleting it also takes it out of the window's children.
    std::unique_ptr<DesktopShell> shell(account.makeShell(scene.screen().window()));
    scene.save(shell.get(), QStringLiteral("desktop_shell_projects"));
    QTest::mouseClick(itemOf(*shell, TabIds::settings), Qt::LeftButton);
    scene.save(shell.get(), QStringLiteral("desktop_shell_settings"));
    shell.reset();
    // The projects tab's filters in the least window and in a common one, scrolled to the end.
    for (const QSize size : { QSize(1024, 640), QSize(1200, 800) }) {
        scene.screen().window()->resize(size);
        DesktopShellPages pages;
        AccountScope &scope = *account.scope;
        pages.panels.insert(TabIds::projects,
            [&scope](QWidget *parent) { return makeProjectsSidebarFilters(scope, parent); });
        // The new shell is made before reset() deletes the one held, so on the second size the two
        // exist side by side for a moment.
        shell.reset(account.makeShell(scene.screen().window(), std::move(pages)));
        // Gives the layout time to settle. The scroll bar's maximum read below is right only after
        // that.
        QTest::qWait(50);
        auto *area = shell->findChild<QScrollArea *>(QStringLiteral("sidebarPanelArea"));
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        scene.save(shell.get(),
            QStringLiteral("desktop_shell_filters_%1x%2").arg(size.width()).arg(size.height()));
        // Settings has no filters, so this second picture shows the sidebar without a scroll bar
        // at the same size.
        QTest::mouseClick(itemOf(*shell, TabIds::settings), Qt::LeftButton);
        scene.save(shell.get(),
            QStringLiteral("desktop_shell_settings_%1x%2").arg(size.width()).arg(size.height()));
    }
})

#include "desktop_shell_test.moc"
