// The settings tab: theme, language, the account and help, last in the sidebar.
#include "account/account_scope.h"
#include "desktop/settings/desktop_settings_page.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/app_actions/app_actions_api.h"
#include "pages/tabs_container/tabs_container_api.h"
#include "repos/sponsor_service.h"

namespace mosalo {

namespace {

QWidget *makeSettingsPage(const WorkspaceContext &context, QWidget *parent)
{
    const WorkspaceServices &services = context.services;
    // Without the theme and the language there is nothing to set: the tab stays empty.
    if (!services.theme || !services.languages)
        return nullptr;
    AccountScope &scope = context.scope;
    AppActions actions(services.analytics,
        services.preferences,
        *services.languages,
        AppActionAddresses::fromBuild(),
        services.openUrl);
    // The collection export is not there yet: without it the settings show no export row.
    return new DesktopSettingsPage(DesktopSettingsServices { *services.theme,
                                       services.preferences,
                                       services.analytics,
                                       std::move(actions),
                                       services.users,
                                       scope.projects(),
                                       scope.drillsStock(),
                                       services.session,
                                       &scope.accountPreferences(),
                                       &scope.featureFlags(),
                                       &scope.sponsor(),
                                       {},
                                       services.version },
        parent);
}

} // namespace

WorkspaceFeature settingsWorkspaceFeature()
{
    return WorkspaceFeature {
        TabIds::settings,
        90,
        TabIcons::gear,
        LocalizedText(&AppLocalizations::settings),
        {},
        makeSettingsPage,
        {},
    };
}

} // namespace mosalo
