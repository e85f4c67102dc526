// Entry point of the math benchmarks: brings up the main thread's allocators (curves keep their keys
// in labelled memory), builds and checks every data set, and registers each case beside its anchor
// before Google Benchmark runs. A disagreement between the engine and an anchor stops the run
// before anything is timed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/Math/MathBenchmarks.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();

    // Locals of main: they outlive the run and go before the runtime's statics do.
    MatrixBenchmarkData matrices;
    CurveBenchmarkData curves;
    GradientBenchmarkData gradients;
    if (!BuildMatrixBenchmarkData(matrices) || !BuildCurveBenchmarkData(curves) ||
        !BuildGradientBenchmarkData(gradients))
    {
        std::fprintf(stderr, "MathBenchmarks: an engine result differs from its anchor; nothing was timed\n");
        std::abort();
    }
    RegisterMatrixBenchmarks(matrices);
    RegisterCurveBenchmarks(curves);
    RegisterGradientBenchmarks(gradients);

    return RunRegisteredBenchmarks(argc, argv);
}
