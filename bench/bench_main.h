#pragma once

#include "utils/local_time_zone.h"

#include <benchmark/benchmark.h>

namespace mosalo {

// The body of every benchmark program's main: the program's time-zone setting, then Google
// Benchmark with the command line.
inline int runBenchmarks(int argc, char **argv)
{
    pinLocalTimeZone(); // as the program does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace mosalo
