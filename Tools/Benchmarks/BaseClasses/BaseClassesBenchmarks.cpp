// Object-model benchmarks. ChangedTransformScan10k_Workers<N>: 100 hierarchies of 100 nodes with
// every tenth node changed are marked and queued, then one system's changed nodes are collected
// with GetChangedTransforms, with N job-system workers (0: no job system, the scan runs on the
// calling thread). The anchor "plain-loop" does the same marking and collection over one flat array
// of change bits on one thread: the floor of the work without queues, jobs or batches. Both sides
// are checked to find the same nodes before anything is timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr std::uint32_t kHierarchyCount = 100;
constexpr std::uint32_t kNodesPerHierarchy = 100;
constexpr std::uint32_t kChangedStride = 10;
constexpr std::uint32_t kNodeCount = kHierarchyCount * kNodesPerHierarchy;
constexpr std::uint32_t kChangedCount = kNodeCount / kChangedStride;

struct ScanData
{
    std::int32_t system = -1;
    std::vector<TransformHierarchy*> hierarchies;
    dynamic_array<TransformAccess> changed;

    bool Build()
    {
        CreateTransformChangeDispatch();
        system = GetTransformChangeDispatch()->RegisterSystem(TransformChangeDispatch::kInterestedInPosition);
        for (std::uint32_t h = 0; h < kHierarchyCount; ++h)
        {
            TransformHierarchy* hierarchy = CreateTransformHierarchy(kNodesPerHierarchy, kMemTransform);
            if (hierarchy == nullptr)
                return false;
            hierarchies.push_back(hierarchy);
            // Chains of ten nodes (nine in the last) under the root.
            hierarchy->TakeFirstNodes(kNodesPerHierarchy - 1);
            for (std::uint32_t i = 0; i < kNodesPerHierarchy; ++i)
            {
                hierarchy->parentIndices[i] =
                    i == 0 ? -1 : (i % 10 == 1 ? 0 : static_cast<std::int32_t>(i - 1));
                hierarchy->systemChanged[i] = 0;
                hierarchy->systemInterested[i] = 1u << system;
                hierarchy->transforms[i] = nullptr;
            }
            for (std::uint32_t i = 1; i < kNodesPerHierarchy; ++i)
            {
                const std::uint32_t branchEnd = std::min((i - 1) / 10 * 10 + 10, kNodesPerHierarchy - 1);
                hierarchy->deepChildCount[i] = branchEnd - i + 1;
            }
            hierarchy->deepChildCount[0] = kNodesPerHierarchy;
        }
        return true;
    }

    void MarkAndQueue()
    {
        TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
        for (TransformHierarchy* hierarchy : hierarchies)
        {
            // What a position setter does to a node without children.
            for (std::uint32_t i = 0; i < kNodesPerHierarchy; i += kChangedStride)
            {
                hierarchy->systemChanged[i] |=
                    hierarchy->positionInterestMask & hierarchy->systemInterested[i];
                hierarchy->combinedSystemChanged |= hierarchy->systemChanged[i];
            }
            dispatch.QueueChangedHierarchy(hierarchy);
        }
    }

    ~ScanData()
    {
        for (TransformHierarchy* hierarchy : hierarchies)
            DestroyTransformHierarchy(hierarchy);
        DestroyTransformChangeDispatch();
    }
};

struct PlainLoop
{
    std::vector<std::uint32_t> changedBits = std::vector<std::uint32_t>(kNodeCount, 0);
    std::vector<std::uint32_t> found;

    void MarkAndScan()
    {
        for (std::uint32_t h = 0; h < kHierarchyCount; ++h)
        {
            for (std::uint32_t i = 0; i < kNodesPerHierarchy; i += kChangedStride)
                changedBits[h * kNodesPerHierarchy + i] |= 1u;
        }
        found.clear();
        for (std::uint32_t n = 0; n < kNodeCount; ++n)
        {
            if (changedBits[n] & 1u)
            {
                changedBits[n] &= ~1u;
                found.push_back(n);
            }
        }
    }
};

ScanData* s_Data = nullptr;

void EngineScan(benchmark::State& state, int workers)
{
    if (workers > 0)
        CreateJobQueue("Moxel Job System", "Worker Thread", workers);
    for (auto _ : state)
    {
        s_Data->MarkAndQueue();
        const std::uint32_t count =
            GetTransformChangeDispatch()->GetChangedTransforms(s_Data->system, s_Data->changed);
        benchmark::DoNotOptimize(count);
    }
    if (workers > 0)
        DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kNodeCount));
}

void PlainLoopScan(benchmark::State& state)
{
    PlainLoop loop;
    for (auto _ : state)
    {
        loop.MarkAndScan();
        benchmark::DoNotOptimize(loop.found.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kNodeCount));
}

bool CheckScansAgree(ScanData& data)
{
    data.MarkAndQueue();
    const std::uint32_t count = GetTransformChangeDispatch()->GetChangedTransforms(data.system, data.changed);
    PlainLoop loop;
    loop.MarkAndScan();
    if (count != kChangedCount || loop.found.size() != kChangedCount)
    {
        std::fprintf(stderr,
                     "BaseClassesBenchmarks: the engine scan found %u nodes, the plain loop %zu, not %u\n",
                     count, loop.found.size(), kChangedCount);
        return false;
    }
    std::vector<bool> seen(kNodeCount, false);
    for (std::uint32_t n : loop.found)
        seen[n] = true;
    for (const TransformAccess& access : data.changed)
    {
        std::uint32_t h = 0;
        while (h < kHierarchyCount && data.hierarchies[h] != access.hierarchy)
            ++h;
        if (h == kHierarchyCount || !seen[h * kNodesPerHierarchy + access.index])
        {
            std::fprintf(stderr,
                         "BaseClassesBenchmarks: the engine scan found a node the plain loop did not\n");
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();

    ScanData data;
    if (!data.Build() || !CheckScansAgree(data))
    {
        std::fprintf(
            stderr,
            "BaseClassesBenchmarks: the scan data could not be built or checked; nothing was timed\n");
        std::abort();
    }
    s_Data = &data;
    for (int workers : {0, 1, 2, 4, 8})
    {
        const std::string name = "ChangedTransformScan10k_Workers" + std::to_string(workers);
        // The worker count is in the case name, so both sides pair on it.
        benchmark::RegisterBenchmark((name + "/engine").c_str(), EngineScan, workers)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/plain-loop").c_str(), PlainLoopScan)->UseRealTime();
    }

    return RunRegisteredBenchmarks(argc, argv);
}
