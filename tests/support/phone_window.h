#pragma once

// The phone layout's screens are tested in a window of a phone's size, in the application's
// roles (the desktop roles are for the desktop's own views).
#include "styles/app_theme.h"
#include "support/screen_fixture.h"

#include <QSize>
#include <QWidget>

namespace mosalo::test {

inline constexpr QSize kPhoneWindowSize { 390, 844 };

// A screen fixture's options for a phone-sized window.
[[nodiscard]] inline ScreenOptions phoneScreenOptions(ScreenOptions options = {})
{
    options.windowSize = kPhoneWindowSize;
    return options;
}

// Makes the fixture's window (a screenshot scene's, say) phone-sized and marks it for the
// application roles.
inline void usePhoneWindow(ScreenFixture &screen)
{
    screen.window()->resize(kPhoneWindowSize);
    useAppRoles(screen.window());
}

} // namespace mosalo::test
