// Started by AllocatorTuningTest: says that it started, restarts itself as the program's main()
// does, then prints its arguments and the allocator tunables it runs with.
#include "utils/allocator_tuning.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    std::printf("started\n");
    std::fflush(stdout);
    mosalo::restartWithAllocatorTuning(argv);
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("tunables=%s\n", tunables != nullptr ? tunables : "");
    for (int i = 1; i < argc; ++i)
        std::printf("argument=%s\n", argv[i]);
    return 0;
}
