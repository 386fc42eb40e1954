// The colours tab: the wall of colours with the account's stock, and its filters in the sidebar.
#include "desktop/colors/colors_sidebar_filters.h"
#include "desktop/colors/desktop_colors_page.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/tabs_container/tabs_container_api.h"

namespace mosalo {

WorkspaceFeature colorsWorkspaceFeature()
{
    // The page and the sidebar panel share the account's one colours view state.
    return WorkspaceFeature {
        TabIds::colors,
        20,
        TabIcons::colorLens,
        LocalizedText(&AppLocalizations::colors),
        {},
        makeDesktopColorsPage,
        makeColorsSidebarFilters,
    };
}

} // namespace mosalo
