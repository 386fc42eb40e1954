#pragma once

// What the library feature offers the pages that list kits (projects, wishlist, colours):
// the sidebar and toolbar parts, the list pane, the tiles and their sections, and the
// labels and status dot they show.
#include "desktop/library/desktop_library_parts.h"
#include "desktop/library/desktop_project_sections_view.h"
#include "desktop/library/desktop_project_tiles.h"
#include "desktop/library/desktop_projects_list_pane.h"
#include "desktop/library/project_labels.h"
#include "desktop/library/project_status_dot.h"
