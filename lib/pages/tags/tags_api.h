#pragma once

// What the tags feature offers the other features: the account's tags and their scope,
// the controller of a kit's tags, and the chips and marks that show them.
#include "pages/tags/kit_tags_controller.h"
#include "pages/tags/person_tags.h"
#include "pages/tags/person_tags_scope.h"
#include "pages/tags/views/kit_tag_marks.h"
#include "pages/tags/views/tag_chip.h"
#include "pages/tags/views/tag_chip_line.h"
#include "pages/tags/views/tag_color_mark.h"
