#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace mosalo {
class KitTagsController;

// Opens the tags popover under `anchor` for one kit: the controller `make` gives is made when the
// popover opens, feeds it while it is open and is closed with it. Every choice reaches the kit
// at once, through the controller's writer. Returns at once.
void openKitTagsPopover(QWidget *anchor, std::function<std::unique_ptr<KitTagsController>()> make);

} // namespace mosalo
