#pragma once

// What the statistics offer the other features: the block that estimates a kit's time.
#include "pages/stats/kit_estimate_block.h"
