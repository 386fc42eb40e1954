#include "utils/clock.h"

#include "utils/locator.h"

namespace mosalo {

Clock &appClock()
{
    static SystemClock systemClock;
    if (Clock *registered = locator().find<Clock>())
        return *registered;
    return systemClock;
}

} // namespace mosalo
