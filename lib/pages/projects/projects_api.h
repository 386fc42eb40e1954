#pragma once

// What the projects feature offers the other features: the projects' state holder and
// state, the flow that opens a kit and the index of kit names.
#include "pages/projects/kit_name_index.h"
#include "pages/projects/projects_bloc.h"
#include "pages/projects/projects_flow.h"
#include "pages/projects/projects_state.h"
