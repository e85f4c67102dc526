// Entry point of the core runtime benchmarks: brings the runtime up as the player's start-up does
// (main-thread identity, then the main thread's allocators), loads the outside allocators used as
// anchors, and registers every case for the engine and each anchor before Google Benchmark runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/CoreRuntime/AllocatorBenchmarks.h"
#include "Tools/Benchmarks/CoreRuntime/AnchorAllocators.h"
#include "Tools/Benchmarks/CoreRuntime/BenchmarkHeaps.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
void DescribeAnchor(const char* name, bool available, const std::string& reason)
{
    if (available)
    {
        benchmark::AddCustomContext(std::string("anchor.") + name, "loaded");
        return;
    }
    std::fprintf(stderr, "CoreRuntimeBenchmarks: skipping the %s cases: %s\n", name, reason.c_str());
    benchmark::AddCustomContext(std::string("anchor.") + name, "skipped: " + reason);
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();

    const AnchorAllocators anchors = LoadAnchorAllocators();
    BindAnchorHeaps(anchors);
    DescribeAnchor("mimalloc", anchors.mimalloc.available, anchors.mimalloc.reason);
    DescribeAnchor("jemalloc", anchors.jemalloc.available, anchors.jemalloc.reason);
    benchmark::AddCustomContext("engine.heap", GetMemoryManager().IsSystemHeapMode()
                                                   ? "system heap (every label routed to malloc)"
                                                   : "engine allocators");

    RegisterSmallAllocationBenchmarks(anchors);
    RegisterCrossThreadFreeBenchmarks(anchors);

    return RunRegisteredBenchmarks(argc, argv);
}
