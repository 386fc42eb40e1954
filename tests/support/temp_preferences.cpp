/*
 * Initialises the preferences before putting them in the locator, so nobody finds them half ready,
 * and on teardown unregisters them only if they are still the ones registered.
 */
#include "support/temp_preferences.h"

#include "support/await_task.h"
#include "utils/locator.h"

namespace mosalo::test {

TempPreferences::TempPreferences()
    : preferences_(std::make_shared<MosaSharedPreferences>(dir_.filePath("preferences.ini")))
{
    awaitTask(preferences_->initialize());
    locator().registerSingleton<MosaSharedPreferences>(preferences_);
}

TempPreferences::~TempPreferences()
{
    if (locator().find<MosaSharedPreferences>() == preferences_.get())
        locator().unregister<MosaSharedPreferences>();
}

} // namespace mosalo::test
