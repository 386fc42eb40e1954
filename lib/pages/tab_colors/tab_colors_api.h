#pragma once

// What the colours feature offers the desktop's colours page: the colours' state holder
// and the colour details.
#include "pages/tab_colors/color_details_cubit.h"
#include "pages/tab_colors/colors_tab_bloc.h"
