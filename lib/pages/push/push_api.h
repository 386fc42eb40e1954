#pragma once

// What the push messages offer the other features: the layer that receives them.
#include "pages/push/fcm_layer_cubit.h"
