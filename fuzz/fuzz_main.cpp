// The libFuzzer program of one target; MOSALO_FUZZ_TARGET names it.

#include "fuzz_targets.h"

#include "utils/logger.h"

#include <spdlog/logger.h>

#include <cstdio>
#include <cstdlib>

namespace {
const mosalo::FuzzTarget *target = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    target = mosalo::fuzzTargetNamed(MOSALO_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "No fuzz target is named %s\n", MOSALO_FUZZ_TARGET);
        std::abort();
    }
    // The readers log what they refuse; printing it would slow every run down.
    mosalo::logger().backend()->set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        return target->run(data, size);
    } catch (...) {
        // A finding: libFuzzer keeps the input when the program aborts.
        std::fprintf(stderr,
            "Finding of %s: %s\n",
            target->name,
            mosalo::describeCurrentException().c_str());
        std::abort();
    }
}
