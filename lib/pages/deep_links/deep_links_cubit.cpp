/*
 * Turns incoming link texts into states that a shell acts on, or passes them to the system's
 * handler. Links from the source's signal and the one that started the program meet in
 * onNewLinkReceived(), which first tries generateFromLink() and tests for a web address only when
 * no known shape matches. After a shell has handled the tab part, it reports back through
 * onTabPartProcessed(), which either resets the state or keeps the link available.
 */
#include "pages/deep_links/deep_links_cubit.h"

#include "utils/logger.h"
#include "utils/overloaded.h"

#include <QRegularExpression>
#include <QUrl>

namespace mosalo {

namespace {
// The first capture of `pattern` anywhere in `link`, or none.
std::optional<QString> capture(const QRegularExpression &pattern, const QString &link)
{
    const QRegularExpressionMatch match = pattern.match(link);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QString kindName(DeepLinkData::Kind kind)
{
    switch (kind) {
    case DeepLinkData::Kind::tab:
        return QStringLiteral("DeepLinkTab");
    case DeepLinkData::Kind::product:
        return QStringLiteral("DeepLinkProduct");
    case DeepLinkData::Kind::cartOpen:
        return QStringLiteral("DeepLinkCartOpen");
    // A promotion link is a plain DeepLinkData, so it takes the base name returned after the
    // switch.
    case DeepLinkData::Kind::promotion:
        break;
    }
    return QStringLiteral("DeepLinkData");
}

QString linkText(const DeepLink &link)
{
    return link ? link->toString() : QStringLiteral("null");
}

// Only web addresses go to the system's handler: anything else ("file:", "javascript:", another
// program's scheme) could run or reveal something on the machine when a stranger's link is
// opened.
bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https")
        && !url.host().isEmpty();
}
} // namespace

QString DeepLinkData::toString() const
{
    return kindName(kind()) + QStringLiteral("(tabId: ") + tabId.value_or(QStringLiteral("null"))
        + QLatin1Char(')');
}

DeepLink DeepLinkDataX::generateFromLink(const QString &link)
{
    // The optional last character exposes longer words: "/cart_open/x" captures "cart_open", but
    // "/cart_opens" captures "cart_opens" and fails the exact comparison below.
    static const QRegularExpression cartPattern(QStringLiteral(R"(\/(cart_open[^\/]?))"));
    static const QRegularExpression productPattern(QStringLiteral(R"(\/product_handle\/([^\/]+))"));
    static const QRegularExpression tabPattern(QStringLiteral(R"(\/tab_open\/([^\/]+))"));
    static const QRegularExpression promotionPattern(QStringLiteral(R"(promotion_id\/([^\/]+))"));

    // All four shapes are searched before one is chosen, since a link may hold several parts. The
    // order of the tests below ranks them: cart, product, tab, then promotion.
    const auto cart = capture(cartPattern, link);
    const auto product = capture(productPattern, link);
    const auto tab = capture(tabPattern, link);
    const auto promotion = capture(promotionPattern, link);

    std::shared_ptr<DeepLinkData> made;
    // "cart_open" followed by another character (a letter, the "?" of a query) is no cart part.
    if (cart == u"cart_open")
        made = std::make_shared<DeepLinkCartOpen>(DeepLinkDataX::kShopTab);
    else if (product)
        made = std::make_shared<DeepLinkProduct>(tab.value_or(DeepLinkDataX::kShopTab));
    else if (tab)
        made = std::make_shared<DeepLinkTab>();
    else if (promotion)
        made = std::make_shared<DeepLinkData>();
    // An explicit tab part replaces the default: "/tab_open/stats/cart_open" gives a cart link
    // with tab id "stats" instead of "shop_tab". A DeepLinkTab gets its id only here.
    if (made && tab)
        made->tabId = tab;
    return made;
}

QString DeepLinksState::toString() const
{
    // The visitor needs a case for each alternative; a new state without one does not compile.
    return std::visit(
        overloaded {
            [](const DeepLinksInitialState &) {
                return QStringLiteral("DeepLinksState.initialState()");
            },
            [](const DeepLinkAvailableNotOpened &state) {
                return QStringLiteral("DeepLinksState.linkAvailableNotOpened(deepLinkData: ")
                    + linkText(state.deepLinkData) + QLatin1Char(')');
            },
            [](const DeepLinkAvailableTabOpened &state) {
                return QStringLiteral("DeepLinksState.linkAvailableTabOpened(deepLinkData: ")
                    + linkText(state.deepLinkData) + QLatin1Char(')');
            },
        },
        value);
}

DeepLinksCubit::DeepLinksCubit(DeepLinkSource &source, UrlOpener openUrl, QObject *parent)
    : StateHolder<DeepLinksState>(DeepLinksState {}, parent)
    , source_(source)
    , openUrl_(std::move(openUrl))
{
}

void DeepLinksCubit::initialize()
{
    connectTo(&source_, &DeepLinkSource::linkReceived, [this](const QString &link) {
        onNewLinkReceived(link);
    });
    // An error of the link stream does not end it.
    connectTo(&source_, &DeepLinkSource::errorOccurred, [](const QString &message) {
        logger().e("Incoming link stream failed: " + message);
    });
    // setInitialLink() sends no signal, so the starting link must be set before this call. It is
    // not cleared, and a second initialize() would handle it again.
    if (const auto &initial = source_.initialLink())
        onNewLinkReceived(*initial);
}

void DeepLinksCubit::onNewLinkReceived(const QString &link)
{
    if (DeepLink recognised = DeepLinkDataX::generateFromLink(link)) {
        emitState({ DeepLinkAvailableNotOpened { std::move(recognised) } });
        return;
    }
    // StrictMode makes a malformed address invalid instead of repairing it, so the web address
    // test judges the text as it was received.
    const QUrl url(link, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        // The text comes from outside and may be of any length, so the log gets at most 200
        // characters.
        logger().w("Dropped an incoming link that is not a web address: " + link.left(200));
        return;
    }
    if (!openUrl_(url))
        logger().i("No handler opened an incoming link: " + link.left(200));
}

void DeepLinksCubit::onTabPartProcessed(const DeepLink &link)
{
    // A null link takes the second branch, and the state then carries no link object.
    if (link && link->kind() == DeepLinkData::Kind::tab)
        emitState({ DeepLinksInitialState {} });
    else
        emitState({ DeepLinkAvailableTabOpened { link } });
}

} // namespace mosalo
