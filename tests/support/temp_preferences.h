#pragma once

#include "services/mosa_shared_preferences.h"

#include <QTemporaryDir>

#include <memory>

namespace mosalo::test {

// Fresh, initialised preferences in a temporary file. They are handed to what a test builds and
// also registered in the locator for as long as the fixture lives, for the start-up and screen
// code that reads them from there.
class TempPreferences final {
public:
    TempPreferences();
    ~TempPreferences();
    TempPreferences(const TempPreferences &) = delete;
    TempPreferences &operator=(const TempPreferences &) = delete;

    [[nodiscard]] MosaSharedPreferences &preferences() { return *preferences_; }

private:
    QTemporaryDir dir_;
    std::shared_ptr<MosaSharedPreferences> preferences_;
};

} // namespace mosalo::test
