#pragma once

// What the projects feature offers the other features: the flow that opens the project
// editor, a kit's colours and the leftovers, and the kit inspector beside a library.
#include "desktop/projects/desktop_projects_flow.h"
#include "desktop/projects/inspector/desktop_project_inspector.h"
