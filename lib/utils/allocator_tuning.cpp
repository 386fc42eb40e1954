#include "utils/allocator_tuning.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <unistd.h>
#endif

namespace mosalo {

void restartWithAllocatorTuning(char **argv)
{
#if defined(__GLIBC__) && defined(__linux__)
    if (std::getenv("GLIBC_TUNABLES") != nullptr)
        return;
    if (setenv("GLIBC_TUNABLES", kAllocatorTunables, 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Still here: the restart failed; run on as we are, and leave the variable to children.
#else
    (void)argv;
#endif
}

} // namespace mosalo
