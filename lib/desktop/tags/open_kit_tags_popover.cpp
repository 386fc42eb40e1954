#include "desktop/tags/open_kit_tags_popover.h"

#include "desktop/tags/tags_popover.h"
#include "pages/tags/kit_tags_controller.h"
#include "pages/tags/kit_tags_host.h"
#include "repos/background_write.h"
#include "widgets/route.h"

namespace mosalo {

void openKitTagsPopover(QWidget *anchor, std::function<std::unique_ptr<KitTagsController>()> make)
{
    auto *host = new KitTagsHost(std::move(make));
    auto *popover = new TagsPopover(host->inputs());
    // The host, and with it the controller, goes with the popover, after the popover's state
    // has saved the open tag through it.
    host->setParent(popover);
    QObject::connect(host, &KitTagsHost::changed, popover, [popover, host] {
        popover->setInputs(host->inputs());
    });
    // The anchor goes with the account's window, just before the repositories the controller
    // writes to close: the open tag is saved and the controller closed now, not when the
    // popover is deleted later.
    QObject::connect(anchor, &QObject::destroyed, popover, [popover, host] {
        popover->state().closeTag();
        delete host;
        if (Route *route = Route::of(popover))
            route->dismiss();
    });
    finishInBackground(
        showTagsPopover(anchor, popover), QStringLiteral("Showing the tags popover failed: "));
}

} // namespace mosalo
