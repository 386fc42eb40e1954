/*
 * Checks the list of shell tabs and the state object that tracks which one is selected.
 * buildAppTabs() is tested alone for order, titles and page factories; the other tests drive an
 * AppTabsShellState through direct selection, changing feature flags and incoming deep links.
 * Selection is compared by tab id as well as by index, because the statistics tab can come and go
 * and shift its neighbours. Feature flags need the event loop to become ready, so tests that use
 * them wait for isReady() before they build the shell.
 */
#include "pages/tabs_container/app_tabs.h"

#include "l10n/app_localizations.h"
#include "pages/deep_links/deep_links_cubit.h"
#include "services/feature_flags.h"
#include "shell_test_support.h"
#include "support/feature_flags_fixture.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace mosalo;

namespace {
QStringList idsOf(const QList<AppTab> &tabs)
{
    QStringList ids;
    for (const AppTab &tab : tabs)
        ids << tab.id;
    return ids;
}
} // namespace

class AppTabsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { analytics_ = std::make_unique<test::RecordedAnalytics>(); }
    void cleanup() { analytics_.reset(); }

    void buildsTheTabsInOrder_data()
    {
        QTest::addColumn<bool>("stats");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("without statistics")
            << false << QStringList { "projects", "colors", "wishlist", "settings" }
            << QStringList { "Projects", "Colors", "Wishlist", "Settings" };
        // Statistics goes in before settings, so settings moves from index 3 to 4 and the first
        // three tabs keep their places.
        QTest::newRow("with statistics")
            << true << QStringList { "projects", "colors", "wishlist", "stats", "settings" }
            << QStringList { "Projects", "Colors", "Wishlist", "Stats", "Settings" };
    }
    void buildsTheTabsInOrder()
    {
        QFETCH(bool, stats);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, titles);
        // A tab's title is looked up in the catalogue passed to it, so English is fixed here and
        // the result does not depend on the device language.
        const auto english = lookupAppLocalizations(QStringLiteral("en"));
        const QList<AppTab> tabs = buildAppTabs(stats);
        QCOMPARE(idsOf(tabs), ids);
        QStringList shown;
        for (const AppTab &tab : tabs)
            shown << tab.title(*english);
        QCOMPARE(shown, titles);
    }

    void handsEachTabItsPhonePage()
    {
        PhoneTabPages pages;
        QStringList made;
        // Makes a page factory that notes its name and builds no widget. The name is copied into
        // the inner lambda, because the parameter is gone by the time the factory runs; made is
        // shared by reference.
        const auto factory = [&made](const QString &name) {
            return [&made, name](QWidget *) -> QWidget * {
                made << name;
                return nullptr;
            };
        };
        pages.projects = factory("projects page");
        pages.colors = factory("colors page");
        pages.wishlist = factory("wishlist page");
        pages.stats = factory("stats page");
        pages.settings = factory("settings page");
        // Statistics is switched on so that all five factories are reached; the order of the notes
        // then shows that each tab got the page meant for it.
        for (const AppTab &tab : buildAppTabs(true, pages))
            tab.page(nullptr);
        QCOMPARE(made,
            QStringList({ "projects page",
                "colors page",
                "wishlist page",
                "stats page",
                "settings page" }));
    }

    void selectingATabRecordsTheSwitch_data()
    {
        QTest::addColumn<bool>("statsOn");
        QTest::addColumn<QString>("tabId");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("another tab")
            << false << "wishlist" << QStringList { "switch_tab(tabid=wishlist)" };
        // Opening statistics records a second event that names where it was opened from; a deep
        // link gives a different source in the test further down.
        QTest::newRow("statistics tab")
            << true << "stats"
            << QStringList { "switch_tab(tabid=stats)", "stats_opened(source=tab)" };
        // A new shell starts on projects, so selecting it again changes nothing and emits no
        // signal.
        QTest::newRow("the selected tab records nothing") << false << "projects" << QStringList {};
    }
    void selectingATabRecordsTheSwitch()
    {
        QFETCH(bool, statsOn);
        QFETCH(QString, tabId);
        QFETCH(QStringList, events);
        test::FeatureFlagsFixture features(
            statsOn ? QStringList { FeatureFlags::stats } : QStringList {});
        // The flags must have arrived before the shell is built, because the next check reads
        // isStatsEnabled() at once.
        QTRY_VERIFY(features.isReady());
        // The last argument is the deep links cubit; null leaves the shell without incoming links.
        AppTabsShellState shell(*analytics_->manager, &features.flags(), nullptr);
        QCOMPARE(shell.isStatsEnabled(), statsOn);
        QSignalSpy selections(&shell, &AppTabsShellState::selectionChanged);
        shell.selectTab(shell.indexOf(tabId));
        QCOMPARE(shell.selectedTab().id, tabId);
        // One selection gives one signal, even for statistics, which records two events.
        QCOMPARE(selections.count(), events.isEmpty() ? 0 : 1);
        QCOMPARE(analytics_->sink->calls, events);
    }

    void turningStatisticsOnKeepsTheSelectedTab_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("indexAfter");
        // Without statistics the order is projects 0, colors 1, wishlist 2, settings 3. Statistics
        // then takes index 3 and pushes settings to 4, while wishlist stays at 2.
        QTest::newRow("settings moves one place") << "settings" << 4;
        QTest::newRow("wishlist stays") << "wishlist" << 2;
        QTest::newRow("projects stays") << "projects" << 0;
    }
    void turningStatisticsOnKeepsTheSelectedTab()
    {
        QFETCH(QString, selected);
        QFETCH(int, indexAfter);
        test::FeatureFlagsFixture features;
        QTRY_VERIFY(features.isReady());
        // Served only after the fixture became ready with statistics off; otherwise the cached
        // document could already contain the flag and there would be no change to observe.
        features.serve({ FeatureFlags::stats });
        // Starts with the cached document (statistics off), then learns they are on.
        const std::unique_ptr<FeatureFlags> flags = features.startFlags();
        AppTabsShellState shell(*analytics_->manager, flags.get(), nullptr);
        // Checked before the event loop runs again, while the shell still has the cached answer;
        // the new one arrives during QTRY_VERIFY below.
        QVERIFY(!shell.isStatsEnabled());
        shell.selectTab(shell.indexOf(selected));
        // Attached after the selection, so it counts just the rebuild caused by the flag, which
        // must happen exactly once.
        QSignalSpy rebuilt(&shell, &AppTabsShellState::tabsChanged);
        QTRY_VERIFY(shell.isStatsEnabled());
        QCOMPARE(rebuilt.count(), 1);
        QVERIFY(shell.indexOf(QStringLiteral("stats")) >= 0);
        // The selection follows the tab's id, not its old index: settings is still selected
        // although its position has changed.
        QCOMPARE(shell.selectedIndex(), indexAfter);
        QCOMPARE(shell.selectedTab().id, selected);
    }

    void turningStatisticsOffLeavesItsTabForProjects()
    {
        test::FeatureFlagsFixture features({ FeatureFlags::stats });
        QTRY_VERIFY(features.isReady());
        features.serve({});
        // Starts with the cached document (statistics on), then learns they are off.
        const std::unique_ptr<FeatureFlags> flags = features.startFlags();
        AppTabsShellState shell(*analytics_->manager, flags.get(), nullptr);
        QVERIFY(shell.isStatsEnabled());
        // The selected tab is the one about to vanish, so there is no id left to follow and the
        // shell must fall back to index 0.
        shell.selectTab(shell.indexOf(QStringLiteral("stats")));
        QTRY_VERIFY(!shell.isStatsEnabled());
        QCOMPARE(shell.selectedIndex(), 0);
        QCOMPARE(shell.selectedTab().id, QStringLiteral("projects"));
        // A tab that is not in the list has index -1.
        QCOMPARE(shell.indexOf(QStringLiteral("stats")), -1);
    }

    void incomingLinkSelectsItsTab_data()
    {
        QTest::addColumn<bool>("statsOn");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("linkState"); // the link's state after the shell acted
        QTest::addColumn<QStringList>("events");
        QTest::newRow("statistics link with statistics on")
            << true << "https://mosalo.app/tab_open/stats"
            << "stats"
            << "initial"
            << QStringList { "switch_tab(tabid=stats)", "stats_opened(source=recap_link)" };
        // With the tab missing, the selection and the events stay untouched, yet the link is still
        // used up and the state returns to initial.
        QTest::newRow("statistics link with statistics off")
            << false << "https://mosalo.app/tab_open/stats"
            << "projects"
            << "initial" << QStringList {};
        // The tab part is handled here, but the cart part is not, so the link stays available as
        // tabOpened.
        QTest::newRow("cart link naming the wishlist")
            << false << "https://mosalo.app/tab_open/wishlist/cart_open"
            << "wishlist"
            << "tabOpened" << QStringList { "switch_tab(tabid=wishlist)" };
        // The link names no tab of this shell, so projects stays selected while the product
        // remains available.
        QTest::newRow("product link selects nothing")
            << false << "https://mosalo.app/product_handle/kit"
            << "projects"
            << "tabOpened" << QStringList {};
    }
    void incomingLinkSelectsItsTab()
    {
        QFETCH(bool, statsOn);
        QFETCH(QString, link);
        QFETCH(QString, selected);
        QFETCH(QString, linkState);
        QFETCH(QStringList, events);
        test::FeatureFlagsFixture features(
            statsOn ? QStringList { FeatureFlags::stats } : QStringList {});
        QTRY_VERIFY(features.isReady());
        // The source, the cubit and the shell are declared in order of dependence, so they are
        // destroyed the other way round.
        DeepLinkSource source;
        DeepLinksCubit links(source, [](const QUrl &) { return false; });
        links.initialize();
        // The shell has to exist before the link is delivered; the next test shows what happens
        // the other way round.
        AppTabsShellState shell(*analytics_->manager, &features.flags(), &links);
        source.deliver(link);
        QCOMPARE(shell.selectedTab().id, selected);
        QCOMPARE(analytics_->sink->calls, events);
        const bool tabOpened
            = std::holds_alternative<DeepLinkAvailableTabOpened>(links.state().value);
        const bool initial = std::holds_alternative<DeepLinksInitialState>(links.state().value);
        // The column holds just "initial" or "tabOpened"; any other word would be checked as
        // tabOpened.
        QVERIFY(linkState == u"initial" ? initial : tabOpened);
    }

    void linkReceivedBeforeTheShellSelectsNothing()
    {
        DeepLinkSource source;
        DeepLinksCubit links(source, [](const QUrl &) { return false; });
        links.initialize();
        source.deliver(QStringLiteral("https://mosalo.app/tab_open/wishlist"));
        // Built without feature flags, the shell still has its default selection.
        AppTabsShellState shell(*analytics_->manager, nullptr, &links);
        QCOMPARE(shell.selectedTab().id, QStringLiteral("projects"));
        // The shell leaves a link that was already waiting as notOpened: it reacts to new links
        // and does not read the present state when built.
        QVERIFY(std::holds_alternative<DeepLinkAvailableNotOpened>(links.state().value));
    }

private:
    std::unique_ptr<test::RecordedAnalytics> analytics_;
};

MOSALO_TEST(AppTabsTest)
#include "app_tabs_test.moc"
