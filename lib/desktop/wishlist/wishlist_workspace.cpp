// The wishlist tab: the kits the person wants, with the kit inspector.
#include "desktop/wishlist/desktop_wishlist_page.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/tabs_container/tabs_container_api.h"

namespace mosalo {

WorkspaceFeature wishlistWorkspaceFeature()
{
    return WorkspaceFeature {
        TabIds::wishlist,
        30,
        TabIcons::heartOutline,
        LocalizedText(&AppLocalizations::wishlist),
        {},
        makeDesktopWishlistPage,
        {},
    };
}

} // namespace mosalo
