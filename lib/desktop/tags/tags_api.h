#pragma once

// What the tags feature offers the other desktop features: the kit's tags popover.
#include "desktop/tags/open_kit_tags_popover.h"
