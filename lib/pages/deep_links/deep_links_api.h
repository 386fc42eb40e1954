#pragma once

// What the deep links offer the other features: the state holder that opens them.
#include "pages/deep_links/deep_links_cubit.h"
