#pragma once

// What the desktop's sign-in feature offers the other features: its sign-in and access
// pages, and the session gate those pages ask.
#include "desktop/auth/desktop_access_page.h"
#include "desktop/auth/desktop_sign_in_page.h"
#include "desktop/auth/session_gate.h"
