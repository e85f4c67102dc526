// The lock-free buddy allocator that carves device memory, at 1, 2, 4 and 8 threads at once, beside
// jemalloc's mallocx and dallocx with the same sizes (opened with dlopen as the allocator
// benchmarks open it; skipped with a message when it cannot be loaded). Each thread replays a
// fixed-seed sequence of requests of 256 bytes to 32 KiB, keeping its last 64 blocks live: every
// timed step allocates one block and frees the oldest. The buddy range is 32 blocks of 1 MiB with
// 256-byte blocks at the bottom, more than eight threads' live blocks need; a refused request is
// counted (`refused`, per step) and its slot stays empty. Registered when the process starts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "Runtime/Graphics/BuddyAllocator.h"
#include "Tools/Benchmarks/CoreRuntime/AnchorAllocators.h"

namespace
{
constexpr int kSequenceLength = 4096;
constexpr int kLive = 64;

std::vector<std::uint32_t> RequestSizes(int seed)
{
    std::mt19937 random(static_cast<std::uint32_t>(20261218 + seed));
    std::uniform_int_distribution<int> log2(8, 15);
    std::uniform_int_distribution<std::uint32_t> fraction(0, 255);
    std::vector<std::uint32_t> sizes(kSequenceLength);
    for (std::uint32_t& size : sizes)
    {
        const std::uint32_t base = 1u << log2(random);
        size = base + base * fraction(random) / 256;
    }
    return sizes;
}

BuddyAllocator& Buddy()
{
    static BuddyAllocator* buddy = []
    {
        auto* made = new BuddyAllocator;
        if (!made->Init(kMemGfxDevice, 256, 1u << 20, 32))
        {
            std::fprintf(stderr, "GraphicsBenchmarks: the buddy allocator refused its range\n");
            std::abort();
        }
        return made;
    }();
    return *buddy;
}

const JemallocAnchor& Jemalloc()
{
    static const AnchorAllocators* anchors = new AnchorAllocators(LoadAnchorAllocators());
    return anchors->jemalloc;
}

void BuddyAllocate_engine(benchmark::State& state)
{
    BuddyAllocator& buddy = Buddy();
    const std::vector<std::uint32_t> sizes = RequestSizes(state.thread_index());
    std::uint32_t live[kLive] = {};
    std::int64_t refused = 0;
    int step = 0;
    for (auto _ : state)
    {
        const int slot = step % kLive;
        buddy.Free(live[slot]);
        live[slot] = buddy.Allocate(sizes[static_cast<std::size_t>(step % kSequenceLength)]);
        refused += live[slot] == 0 ? 1 : 0;
        ++step;
    }
    for (std::uint32_t handle : live)
        buddy.Free(handle);
    state.counters["refused"] = benchmark::Counter(static_cast<double>(refused), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}

void BuddyAllocate_jemalloc(benchmark::State& state)
{
    const JemallocAnchor& jemalloc = Jemalloc();
    if (!jemalloc.available)
    {
        state.SkipWithError(("jemalloc: " + jemalloc.reason).c_str());
        return;
    }
    const std::vector<std::uint32_t> sizes = RequestSizes(state.thread_index());
    void* live[kLive] = {};
    int step = 0;
    for (auto _ : state)
    {
        const int slot = step % kLive;
        if (live[slot] != nullptr)
            jemalloc.dallocx(live[slot], 0);
        live[slot] = jemalloc.mallocx(sizes[static_cast<std::size_t>(step % kSequenceLength)], 0);
        benchmark::DoNotOptimize(live[slot]);
        ++step;
    }
    for (void* block : live)
        if (block != nullptr)
            jemalloc.dallocx(block, 0);
    state.SetItemsProcessed(state.iterations());
}

[[maybe_unused]] const bool s_Registered = []
{
    for (int threads : {1, 2, 4, 8})
    {
        benchmark::RegisterBenchmark("BuddyAllocate/engine", BuddyAllocate_engine)->Threads(threads)->UseRealTime();
        // The library is opened on the main thread, before the case's threads start.
        benchmark::RegisterBenchmark("BuddyAllocate/jemalloc", BuddyAllocate_jemalloc)
            ->Setup([](const benchmark::State&) { Jemalloc(); })
            ->Threads(threads)
            ->UseRealTime();
    }
    return true;
}();
} // namespace
