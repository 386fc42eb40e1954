#pragma once

// What the account window's shell offers the other features: the shell and the selected
// kit it shares between its pages.
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/shell/desktop_shell.h"
