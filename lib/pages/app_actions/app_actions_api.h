#pragma once

// What the program's actions offer the other features.
#include "pages/app_actions/app_actions.h"
