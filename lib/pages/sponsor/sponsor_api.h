#pragma once

// What the sponsor feature offers the other features: its page.
#include "pages/sponsor/sponsor_page.h"
