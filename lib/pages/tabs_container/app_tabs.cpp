/*
 * Builds the list of tabs and keeps a shell's shown tabs and selected index in step with feature
 * flags and tab links. all_ holds the candidates, tabs_ those whose flag lets them show, and
 * selectedIndex_ points into tabs_. Flag changes and useTabs both run through followFlags, which
 * rebuilds tabs_ and carries the selection over by id. Tab links go through selectTab, which
 * records the switch before announcing it.
 */
#include "pages/tabs_container/app_tabs.h"

#include "l10n/app_localizations.h"
#include "pages/deep_links/deep_links_api.h"
#include "pages/push/push_api.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"

#include <algorithm>
#include <utility>

namespace mosalo {

QList<AppTab> buildAppTabs(bool stats, const PhoneTabPages &pages)
{
    QList<AppTab> tabs {
        { TabIcons::picture,
            LocalizedText(&AppLocalizations::projects),
            pages.projects,
            TabIds::projects },
        { TabIcons::colorLens,
            LocalizedText(&AppLocalizations::colors),
            pages.colors,
            TabIds::colors },
        { TabIcons::heartOutline,
            LocalizedText(&AppLocalizations::wishlist),
            pages.wishlist,
            TabIds::wishlist },
    };
    // Sits between wishlist and settings, so settings has index 3 without it and 4 with it; hold
    // on to ids, not indexes.
    if (stats)
        tabs.append({ TabIcons::barChart,
            LocalizedText(&AppLocalizations::statsTab),
            pages.stats,
            TabIds::stats,
            AppTabsShellState::kStatsFlag });
    tabs.append({ TabIcons::gear,
        LocalizedText(&AppLocalizations::settings),
        pages.settings,
        TabIds::settings });
    return tabs;
}

AppTabsShellState::AppTabsShellState(AnalyticsManager &analytics,
    FeatureFlags *flags,
    DeepLinksCubit *deepLinks,
    FCMLayerCubit *push,
    QObject *parent)
    : QObject(parent)
    , analytics_(analytics)
    , flags_(flags)
    , deepLinks_(deepLinks)
    , all_(buildAppTabs(true))
    , tabs_(buildAppTabs())
{
    if (push)
        push->start();
    if (flags_)
        connect(flags_, &FeatureFlags::changed, this, &AppTabsShellState::followFlags);
    // The connection reports later changes only, so the flags' present values are read once here.
    followFlags();
    // Only links that arrive from now on select a tab: one that came while no shell was built
    // stays where it is.
    if (deepLinks_)
        connect(deepLinks_,
            &DeepLinksCubit::stateChanged,
            this,
            &AppTabsShellState::onDeepLinkStateChanged);
}

int AppTabsShellState::indexOf(const QString &id) const
{
    const auto found = std::find_if(
        tabs_.begin(), tabs_.end(), [&id](const AppTab &tab) { return tab.id == id; });
    return found == tabs_.end() ? -1 : int(found - tabs_.begin());
}

void AppTabsShellState::useTabs(QList<AppTab> all)
{
    all_ = std::move(all);
    followFlags();
}

void AppTabsShellState::followFlags()
{
    // Missing flags count as off.
    const auto isOn = [this](const QString &flag) { return flags_ && flags_->isOn(flag); };
    // Set before the early return below, so it follows the flag even when the shown list stays the
    // same.
    statsEnabled_ = isOn(kStatsFlag);
    QList<AppTab> shown;
    for (const AppTab &tab : std::as_const(all_))
        if (tab.flag.isEmpty() || isOn(tab.flag))
            shown.append(tab);
    // Titles and page factories are left out of the comparison; std::function has no equality
    // between two functions.
    const auto same = [](const AppTab &a, const AppTab &b) {
        return a.id == b.id && a.icon == b.icon && a.flag == b.flag;
    };
    if (std::equal(shown.begin(), shown.end(), tabs_.begin(), tabs_.end(), same))
        return;
    // Read before tabs_ is replaced, because the old index means nothing in the new list. With
    // settings selected at 3, switching statistics on moves the index to 4 and both signals go
    // out.
    const QString selectedId = selectedTab().id;
    const int before = selectedIndex_;
    tabs_ = std::move(shown);
    // A vanished tab (statistics switched off) leaves -1, which becomes the first tab.
    selectedIndex_ = std::clamp(indexOf(selectedId), 0, int(tabs_.size()) - 1);
    Q_EMIT tabsChanged();
    if (selectedIndex_ != before)
        Q_EMIT selectionChanged(selectedIndex_);
}

void AppTabsShellState::selectTab(int index, const QString &source)
{
    if (index == selectedIndex_ || index < 0 || index >= tabs_.size())
        return;
    selectedIndex_ = index;
    const QString id = tabs_.at(index).id;
    analytics_.switchTab(id);
    if (id == TabIds::stats)
        analytics_.statsOpened(source);
    Q_EMIT selectionChanged(index);
}

void AppTabsShellState::onDeepLinkStateChanged()
{
    if (!deepLinks_)
        return;
    const auto *available = std::get_if<DeepLinkAvailableNotOpened>(&deepLinks_->state().value);
    if (!available)
        return;
    // A copy, because listeners of selectTab run before the link is handed back below.
    const DeepLink link = available->deepLinkData;
    if (link && link->tabId) {
        const int index = indexOf(*link->tabId);
        if (index >= 0)
            selectTab(index, QStringLiteral("recap_link"));
    }
    // Reported for a link without a tab or with an id not shown too, so the tab step ends either
    // way.
    deepLinks_->onTabPartProcessed(link);
}

} // namespace mosalo
