#pragma once

// What the tabs offer the other features: the account's tabs.
#include "pages/tabs_container/app_tabs.h"
