#pragma once

// A feature that reaches past another feature's api header: the build_rules test must refuse
// the second include, not the first.
#include "desktop/projects/editor/desktop_project_editor.h"
#include "desktop/projects/projects_api.h"
