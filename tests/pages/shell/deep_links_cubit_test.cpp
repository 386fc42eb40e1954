/*
 * Checks how link text becomes a DeepLink and how DeepLinksCubit moves that link through its
 * states. A recognised link takes the state from initial to notOpened; onTabPartProcessed() then
 * either ends it or keeps it available as tabOpened. Text that is not recognised never becomes a
 * state and reaches the URL opener only if it is a web address. The tests feed links through a
 * DeepLinkSource, after initialize() has connected the cubit to it, and read the result from
 * state().
 */
#include "pages/deep_links/deep_links_cubit.h"

#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace mosalo;

namespace {
// The state's kind and link, e.g. "notOpened DeepLinkTab(tabId: stats)".
QString describe(const DeepLinksState &state)
{
    if (const auto *s = std::get_if<DeepLinkAvailableNotOpened>(&state.value))
        return QStringLiteral("notOpened ") + s->deepLinkData->toString();
    if (const auto *s = std::get_if<DeepLinkAvailableTabOpened>(&state.value))
        return QStringLiteral("tabOpened ") + s->deepLinkData->toString();
    // Whatever is neither of the two link states is reported as initial.
    return QStringLiteral("initial");
}
} // namespace

class DeepLinksCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recognisesLinkShapes_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected"); // empty: not recognised
        QTest::newRow("tab") << "https://mosalo.app/tab_open/stats"
                             << "DeepLinkTab(tabId: stats)";
        // The id stops at the next slash, so "wishlist/more" gives "wishlist".
        QTest::newRow("tab id ends at the next slash")
            << "https://mosalo.app/tab_open/wishlist/more"
            << "DeepLinkTab(tabId: wishlist)";
        // Without a tab part, cart and product links carry the tab id "shop_tab".
        QTest::newRow("cart at the end") << "https://mosalo.app/cart_open"
                                         << "DeepLinkCartOpen(tabId: shop_tab)";
        QTest::newRow("cart before a slash") << "https://mosalo.app/cart_open/x"
                                             << "DeepLinkCartOpen(tabId: shop_tab)";
        // The cart part decides the kind of link even when a tab part comes first; the tab part
        // then just supplies the id.
        QTest::newRow("cart with a tab part") << "https://mosalo.app/tab_open/wishlist/cart_open"
                                              << "DeepLinkCartOpen(tabId: wishlist)";
        // The cart part counts only at the end of the text or before a slash, so a query right
        // after it leaves the link unrecognised.
        QTest::newRow("cart followed by a query is no cart") << "https://mosalo.app/cart_open?x=1"
                                                             << "";
        QTest::newRow("product without a tab part") << "https://mosalo.app/product_handle/kit-12"
                                                    << "DeepLinkProduct(tabId: shop_tab)";
        // The tab part is found after the product part as well, so the order of the two in the
        // address does not matter.
        QTest::newRow("product with a tab part")
            << "https://mosalo.app/product_handle/kit-12/tab_open/colors"
            << "DeepLinkProduct(tabId: colors)";
        // The promotion part is recognised after a question mark too. A promotion link has no tab
        // id, which is written as null.
        QTest::newRow("promotion without a slash before it")
            << "https://mosalo.app?promotion_id/summer"
            << "DeepLinkData(tabId: null)";
        QTest::newRow("patterns are case-sensitive") << "https://mosalo.app/TAB_OPEN/stats"
                                                     << "";
        QTest::newRow("none of the parts") << "https://mosalo.app/about"
                                           << "";
    }
    void recognisesLinkShapes()
    {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        const DeepLink made = DeepLinkDataX::generateFromLink(link);
        // An unrecognised link gives a null DeepLink, so it is tested before toString() is called
        // on it.
        QCOMPARE(made ? made->toString() : QString(), expected);
    }

    void opensOnlyUnrecognisedWebAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.org/page?a=1" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        // The scheme is matched without regard to case, unlike the link patterns above.
        QTest::newRow("upper-case scheme") << "HTTPS://example.org/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "otherapp://run?cmd=x" << false;
        QTest::newRow("mail") << "mailto:someone@example.org" << false;
        // The scheme alone is not enough: an address without a host is not passed to the opener.
        QTest::newRow("web scheme without a host") << "https:///path" << false;
        QTest::newRow("not an address") << "just some words" << false;
    }
    void opensOnlyUnrecognisedWebAddresses()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        QList<QUrl> openedUrls;
        DeepLinkSource source;
        // Records the address instead of opening a browser, so a refused link shows up as an empty
        // list.
        DeepLinksCubit cubit(source, [&openedUrls](const QUrl &url) {
            openedUrls << url;
            return true;
        });
        cubit.initialize();
        source.deliver(link);
        QCOMPARE(openedUrls.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(openedUrls.first().toString(), QUrl(link).toString());
        // Opened or refused, an unrecognised link leaves the state as it was.
        QCOMPARE(describe(cubit.state()), QStringLiteral("initial"));
    }

    void shellAnswerDecidesWhereTheLinkEnds_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("afterProcessed");
        // A tab link has nothing left to do once its tab was handled. Product and promotion links
        // still have content to show, so they stay available.
        QTest::newRow("tab link is finished") << "https://mosalo.app/tab_open/stats"
                                              << "initial";
        QTest::newRow("product link stays available")
            << "https://mosalo.app/product_handle/kit"
            << "tabOpened DeepLinkProduct(tabId: shop_tab)";
        QTest::newRow("promotion link stays available") << "https://mosalo.app/promotion_id/summer"
                                                        << "tabOpened DeepLinkData(tabId: null)";
    }
    void shellAnswerDecidesWhereTheLinkEnds()
    {
        QFETCH(QString, link);
        QFETCH(QString, afterProcessed);
        DeepLinkSource source;
        DeepLinksCubit cubit(source, [](const QUrl &) { return true; });
        cubit.initialize();
        source.deliver(link);
        // The cubit first offers the link as notOpened and waits for an answer; without one the
        // state does not move on.
        const auto *available = std::get_if<DeepLinkAvailableNotOpened>(&cubit.state().value);
        QVERIFY(available);
        QCOMPARE(
            available->deepLinkData->toString(), DeepLinkDataX::generateFromLink(link)->toString());
        // Plays the part of the shell by handing back the same link object that the state offered.
        cubit.onTabPartProcessed(available->deepLinkData);
        QCOMPARE(describe(cubit.state()), afterProcessed);
    }

    void handlesTheStartingLinkAndEveryRepeat()
    {
        DeepLinkSource source;
        // Has to be set before initialize(), which picks up the link that started the application.
        source.setInitialLink(QStringLiteral("https://mosalo.app/product_handle/kit"));
        DeepLinksCubit cubit(source, [](const QUrl &) { return true; });
        // Attached before initialize(), so the starting link is the first counted change and the
        // repeated delivery the second; the error in between adds none.
        QSignalSpy changes(&cubit, &DeepLinksCubit::stateChanged);
        cubit.initialize();
        QCOMPARE(
            describe(cubit.state()), QStringLiteral("notOpened DeepLinkProduct(tabId: shop_tab)"));
        // The link is kept aside because the next delivery replaces the state that holds it.
        const DeepLink first
            = std::get<DeepLinkAvailableNotOpened>(cubit.state().value).deepLinkData;

        // An error of the stream does not end it; the same text again is a new link.
        source.reportError(QStringLiteral("broken pipe"));
        source.deliver(QStringLiteral("https://mosalo.app/product_handle/kit"));
        QCOMPARE(changes.count(), 2);
        // Compares the link objects, not their text: the repeat reads the same but is a new link,
        // so it can be handled again.
        QVERIFY(std::get<DeepLinkAvailableNotOpened>(cubit.state().value).deepLinkData != first);

        // After close() the source may go on delivering, but the state no longer changes and the
        // count stays at 2.
        cubit.close();
        source.deliver(QStringLiteral("https://mosalo.app/tab_open/stats"));
        QCOMPARE(changes.count(), 2);
    }

    void statesReadAsText()
    {
        // A bare path is enough: the patterns are searched in the text, and no scheme or host is
        // needed.
        const DeepLink tab = DeepLinkDataX::generateFromLink(QStringLiteral("/tab_open/stats"));
        QCOMPARE(DeepLinksState {}.toString(), QStringLiteral("DeepLinksState.initialState()"));
        QCOMPARE(DeepLinksState { DeepLinkAvailableNotOpened { tab } }.toString(),
            QStringLiteral(
                "DeepLinksState.linkAvailableNotOpened(deepLinkData: DeepLinkTab(tabId: stats))"));
        // Equal only with the same link object.
        const DeepLink again = DeepLinkDataX::generateFromLink(QStringLiteral("/tab_open/stats"));
        QVERIFY(!(DeepLinksState { DeepLinkAvailableTabOpened { tab } }
            == DeepLinksState { DeepLinkAvailableTabOpened { again } }));
        QVERIFY((DeepLinksState { DeepLinkAvailableTabOpened { tab } }
            == DeepLinksState { DeepLinkAvailableTabOpened { tab } }));
    }
};

MOSALO_TEST(DeepLinksCubitTest)
#include "deep_links_cubit_test.moc"
