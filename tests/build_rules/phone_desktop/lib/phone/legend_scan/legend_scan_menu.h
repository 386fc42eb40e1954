#pragma once

// A phone screen that includes a desktop feature: the build_rules test must refuse it.
#include "desktop/legend_scan/desktop_add_colors.h"
