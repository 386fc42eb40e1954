// The projects tab: the kit library and its filters in the sidebar.
#include "account/account_scope.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/projects_sidebar_filters.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/tabs_container/tabs_container_api.h"

namespace mosalo {

WorkspaceFeature projectsWorkspaceFeature()
{
    return WorkspaceFeature {
        TabIds::projects,
        10,
        TabIcons::picture,
        LocalizedText(&AppLocalizations::projects),
        {},
        makeDesktopProjectsPage,
        [](const WorkspaceContext &context, QWidget *parent) {
            return makeProjectsSidebarFilters(context.scope, parent);
        },
    };
}

} // namespace mosalo
