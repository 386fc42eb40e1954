#pragma once

// What the session offers the other features: its state holder and its state.
#include "pages/initial/initial_cubit.h"
#include "pages/initial/initial_state.h"
