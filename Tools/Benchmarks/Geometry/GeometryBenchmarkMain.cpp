// Entry point of the geometry benchmarks: brings up the main thread's allocators, builds and checks
// the culling data set (the grouped test must agree with the plane-by-plane form on every box) and
// registers its cases; cases registered statically by other files run as well.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/Geometry/CullingBenchmarks.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();

    CullingBenchmarkData culling;
    if (!BuildCullingBenchmarkData(culling))
    {
        std::fprintf(stderr,
                     "GeometryBenchmarks: an engine result differs from its anchor; nothing was timed\n");
        std::abort();
    }
    RegisterCullingBenchmarks(culling);

    return RunRegisteredBenchmarks(argc, argv);
}
