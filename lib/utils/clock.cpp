/*
 * Keeps the replaceable clock in a function-local static, so it is ready at first use, even during
 * static initialisation.
 */
#include "utils/clock.h"

namespace mosalo {

namespace {

std::shared_ptr<Clock> &putIn()
{
    static std::shared_ptr<Clock> clock;
    return clock;
}

} // namespace

Clock &appClock()
{
    static SystemClock systemClock;
    if (Clock *clock = putIn().get())
        return *clock;
    return systemClock;
}

void setAppClock(std::shared_ptr<Clock> clock)
{
    putIn() = std::move(clock);
}

} // namespace mosalo
