#pragma once

// What the timer feature offers the other features: the timer's actions and the dialog
// that logs hours by hand.
#include "desktop/timer/desktop_hours_dialog.h"
#include "desktop/timer/desktop_timer_actions.h"
