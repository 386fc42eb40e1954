// The help tab: its title only, until it has a page.
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"

namespace mosalo {

WorkspaceFeature helpWorkspaceFeature()
{
    return WorkspaceFeature {
        QStringLiteral("help"), 80, 0xE887, LocalizedText(&AppLocalizations::help)
    };
}

} // namespace mosalo
