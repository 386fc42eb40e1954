/*
 * Gathers what the kit inspector works with from a workspace context, partly from the account's
 * scope and partly from the program's services. Feature switches are passed as callbacks that ask
 * when called, so an answer is not fixed at the moment the inspector is made. Those callbacks
 * refer to objects of the account scope and must not be called once it is gone.
 */
#include "desktop/projects/inspector/desktop_inspector_services.h"

#include "account/account_scope.h"
#include "desktop/projects/desktop_projects_flow.h"
#include "desktop/timer/timer_api.h"
#include "desktop/workspace/workspace_feature.h"
#include "pages/legend_scan/legend_scan_switches.h"
#include "pages/tags/tags_api.h"
#include "platform/auth/auth_client.h"
#include "services/analytics_manager.h"
#include "services/client_identification.h"
#include "services/color_codes_service.h"
#include "services/feature_flags.h"
#include "services/image_uploads_service.h"
#include "services/kit_symbols.h"
#include "services/legend_scan/legend_scan_api.h"
#include "services/mosa_shared_preferences.h"
#include "widgets/image_picking.h"

namespace mosalo {

namespace {

// The ID token the legend scan sends; none while nobody is signed in.
QCoro::Task<std::optional<QString>> signedInToken(AuthClient *auth)
{
    // A null client ends here without a token, since the call below needs an object to refer to.
    if (!auth)
        co_return std::nullopt;
    co_return co_await currentIdToken(*auth);
}

} // namespace

DesktopInspectorServices desktopInspectorServicesOf(const WorkspaceContext &context)
{
    AccountScope &scope = context.scope;
    const WorkspaceServices &services = context.services;
    FeatureFlags &flags = scope.featureFlags();
    // The values are matched to fields by position, so their order must follow the struct's. The
    // empty braces stand for startKitDrills.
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
        services.pictureFolders,
        [&flags] { return legendScanEnabled(&flags); },
        [&flags] { return legendSymbolsEnabled(&flags); },
        [auth = services.auth] {
            // Each call makes a new client that the caller owns. The token is asked for when the
            // client runs its callback, not when the client is made.
            return std::make_unique<LegendScanApi>(nullptr, [auth] { return signedInToken(auth); });
        } };
}

} // namespace mosalo
