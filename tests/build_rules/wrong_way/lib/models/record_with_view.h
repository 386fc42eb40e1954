#pragma once

// A record that reaches up into the widget kit: the build_rules test must refuse it.
#include "utils/json.h"
#include "widgets/icon.h"
