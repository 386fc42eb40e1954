#pragma once

#include "utils/local_time_zone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace mosalo {

// The smallest and largest of a benchmark's repetitions, for ComputeStatistics("min"/"max").
inline double minimum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

inline double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// How a screen's gesture is measured: timed by hand, in milliseconds, for at least two seconds,
// with the fastest and slowest run beside the mean (`BENCHMARK(gesture)->Apply(screenTiming)`).
inline void screenTiming(benchmark::internal::Benchmark *gesture)
{
    gesture->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->ComputeStatistics("min", minimum)
        ->ComputeStatistics("max", maximum);
}

// How a fresh process is measured: one iteration a repetition, each repetition its own process,
// timed by hand in milliseconds; only the aggregates over the ten, with the fastest and slowest.
inline void freshProcessTiming(benchmark::internal::Benchmark *start)
{
    start->Iterations(1)
        ->Repetitions(10)
        ->ComputeStatistics("min", minimum)
        ->ComputeStatistics("max", maximum)
        ->DisplayAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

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
