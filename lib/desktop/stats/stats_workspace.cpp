// The statistics tab, shown while its feature flag is on.
#include "desktop/stats/desktop_stats_page.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/tabs_container/tabs_container_api.h"

namespace mosalo {

WorkspaceFeature statsWorkspaceFeature()
{
    return WorkspaceFeature {
        TabIds::stats,
        40,
        TabIcons::barChart,
        LocalizedText(&AppLocalizations::statsTab),
        AppTabsShellState::kStatsFlag,
        makeDesktopStatsPage,
        {},
    };
}

} // namespace mosalo
