#include "desktop/projects/inspector/desktop_inspector_services.h"

#include "account/account_scope.h"
#include "desktop/projects/desktop_projects_flow.h"
#include "desktop/projects/desktop_timer_actions.h"
#include "desktop/workspace/workspace_feature.h"
#include "pages/tags/person_tags.h"
#include "pages/tags/person_tags_scope.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/feature_flags.h"
#include "services/image_uploads_service.h"
#include "services/kit_symbols.h"
#include "services/mosa_shared_preferences.h"
#include "widgets/image_picking.h"

namespace mosalo {

DesktopInspectorServices desktopInspectorServicesOf(const WorkspaceContext &context)
{
    AccountScope &scope = context.scope;
    const WorkspaceServices &services = context.services;
    FeatureFlags &flags = scope.featureFlags();
    return DesktopInspectorServices { scope.projects(),
        runningTimerOf(scope),
        services.tick,
        services.thumbnails,
        services.uploads,
        services.analytics,
        scope.accountPreferences(),
        services.colors,
        personTagsScopeOf(scope),
        scope.tags(),
        [&scope] { return tagsEnabledFor(&scope.featureFlags(), &scope.tags()); },
        scope.userId(),
        &desktopProjectsFlowOf(context),
        systemUrlOpener(),
        [&flags] { return flags.isOn(FeatureFlags::canvasSizes); },
        {},
        scope.drillsStock(),
        scope.customColors(),
        &services.preferences,
        services.symbols,
        [&flags] { return flags.isOn(FeatureFlags::stats); },
        services.pictureFolders };
}

} // namespace mosalo
