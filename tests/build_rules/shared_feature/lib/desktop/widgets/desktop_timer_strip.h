#pragma once

// A shared desktop widget that includes a feature: the build_rules test must refuse it.
#include "desktop/timer/timer_api.h"
