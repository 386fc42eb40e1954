#pragma once

// A widget of the kit that includes a feature: the build_rules test must refuse it.
#include "pages/tags/tags_api.h"
