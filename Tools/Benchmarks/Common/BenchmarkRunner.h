#pragma once
// The common end of every benchmark program's main: parse Google Benchmark's flags, refuse any flag
// it does not know (a mistyped filter would otherwise run every case and look like a result), run
// the registered cases and shut the library down.

#include <benchmark/benchmark.h>

// Returns the process status: 1 for an unrecognised argument, else 0.
inline int RunRegisteredBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
