#pragma once

// What the kit check offers the other features: the crop page and how it closes.
#include "pages/kit_check/crop_page_closing.h"
#include "pages/kit_check/kit_check_crop_page.h"
