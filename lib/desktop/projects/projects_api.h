#pragma once

// What the projects feature offers the other features: the flow that opens the project
// editor, a kit's colours and the leftovers.
#include "desktop/projects/desktop_projects_flow.h"
