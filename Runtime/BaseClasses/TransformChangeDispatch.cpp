#include "Runtime/BaseClasses/TransformChangeDispatch.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

struct TransformChangeScanJob;

namespace
{
TransformChangeDispatch* s_Dispatch = nullptr;

void InitializeDispatchCallback(void*)
{
    CreateTransformChangeDispatch();
}

void CleanupDispatchCallback(void*)
{
    DestroyTransformChangeDispatch();
}

RegisterRuntimeInitializeAndCleanup s_DispatchInitializer(InitializeDispatchCallback, CleanupDispatchCallback,
                                                          -2);

struct ScanJobArgument
{
    TransformChangeScanJob* job;
    std::uint32_t jobIndex;
};
} // namespace

// One scan: shared by all its jobs, each of which owns one range of the queue.
struct TransformChangeScanJob
{
    TransformHierarchy** queue;
    std::uint32_t bit;
    std::uint32_t nonQueuedSystems;
    int rangeCount;
    void* userData;
    TransformChangeDispatch::BatchCallback batch;
    TransformChangeDispatch::CompletionCallback completion;
    BlockRange ranges[kMaxJobBlockRanges];

    static void Run(void* userData);
};

// Hands out the range's changed nodes and keeps the hierarchies that still have something pending
// at the front of the range, overwriting rangeSize with how many it kept.
void TransformChangeScanJob::Run(void* userData)
{
    const ScanJobArgument& argument = *static_cast<const ScanJobArgument*>(userData);
    TransformChangeScanJob& job = *argument.job;
    BlockRange& range = job.ranges[argument.jobIndex];
    TransformAccess entries[TransformChangeDispatch::kBatchSize];
    std::uint32_t entryCount = 0;
    std::uint64_t kept = 0;
    for (std::uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        TransformHierarchy* h = job.queue[i];
        std::uint32_t pending = h->combinedSystemChanged & ~job.nonQueuedSystems;
        if (pending & job.bit)
        {
            // Bounded by the used count, so a damaged chain cannot overfill GetChangedTransforms.
            const std::uint32_t count = h->deepChildCount[0];
            std::int32_t node = 0;
            for (std::uint32_t k = 0; k < count && node != -1; ++k, node = h->nextIndices[node])
            {
                if ((h->systemChanged[node] & job.bit) == 0)
                    continue;
                h->systemChanged[node] &= ~job.bit;
                entries[entryCount++] = TransformAccess{h, static_cast<std::uint32_t>(node)};
                if (entryCount == TransformChangeDispatch::kBatchSize)
                {
                    job.batch(job.userData, argument.jobIndex, entries, entryCount);
                    entryCount = 0;
                }
            }
            pending &= ~job.bit;
            h->combinedSystemChanged = pending;
        }
        if (pending != 0)
        {
            job.queue[range.startIndex + kept++] = h;
            h->dispatchQueueIndex = -2;
        }
        else
        {
            h->dispatchQueueIndex = -1;
        }
    }
    if (entryCount != 0)
        job.batch(job.userData, argument.jobIndex, entries, entryCount);
    range.rangeSize = kept;
}

TransformChangeDispatch::TransformChangeDispatch() : m_Queue(kMemDynamicArray) {}

TransformChangeDispatch::~TransformChangeDispatch()
{
    // Hierarchies may outlive the dispatch; they must not point into a freed queue or list.
    for (TransformHierarchy* h : m_Queue)
        h->dispatchQueueIndex = -1;
    for (TransformHierarchy* h = m_HierarchyListHead; h != nullptr;)
    {
        TransformHierarchy* next = h->dispatchListNext;
        h->dispatchQueueIndex = -1;
        h->dispatchListPrevious = nullptr;
        h->dispatchListNext = nullptr;
        h = next;
    }
}

std::int32_t TransformChangeDispatch::RegisterSystem(std::uint32_t flags)
{
    for (std::int32_t s = 0; s < kMaxSystems; ++s)
    {
        const std::uint32_t bit = 1u << s;
        if (m_RegisteredSystems & bit)
            continue;
        m_RegisteredSystems |= bit;
        if (flags & kInterestedInPosition)
            m_PositionInterestMask |= bit;
        if (flags & kInterestedInRotation)
            m_RotationInterestMask |= bit;
        if (flags & kInterestedInScale)
            m_ScaleInterestMask |= bit;
        if (flags & kInterestedInAuxiliary)
            m_AuxiliaryMask |= bit;
        return s;
    }
    ErrorString("Only up to 32 systems are supported in TransformChangeDispatch");
    return -1;
}

void TransformChangeDispatch::UnregisterSystem(std::int32_t* systemIndex)
{
    if (systemIndex == nullptr || *systemIndex == -1)
        return;
    if (!CheckSystemIndex(*systemIndex))
        return;
    const std::uint32_t bit = 1u << *systemIndex;
    m_RegisteredSystems &= ~bit;
    m_PositionInterestMask &= ~bit;
    m_RotationInterestMask &= ~bit;
    m_ScaleInterestMask &= ~bit;
    m_AuxiliaryMask &= ~bit;
    m_NonQueuedSystems &= ~bit;
    // Stale bits would keep hierarchies queued for a system nobody scans, and a system that takes
    // the index later would inherit them.
    for (TransformHierarchy* h = m_HierarchyListHead; h != nullptr; h = h->dispatchListNext)
        ClearSystemFromHierarchy(h, bit);
    *systemIndex = -1;
}

void TransformChangeDispatch::ClearSystemFromHierarchy(TransformHierarchy* h, std::uint32_t bit)
{
    h->positionInterestMask &= ~bit;
    h->rotationInterestMask &= ~bit;
    h->scaleInterestMask &= ~bit;
    h->combinedSystemChanged &= ~bit;
    // Node 0 is the first node ever taken and is never released, so the used chain exists exactly
    // when the free chain no longer starts at node 0.
    if (h->firstFreeIndex != 0)
    {
        const std::uint32_t count = h->deepChildCount[0];
        std::int32_t node = 0;
        for (std::uint32_t k = 0; k < count && node != -1; ++k, node = h->nextIndices[node])
        {
            h->systemChanged[node] &= ~bit;
            h->systemInterested[node] &= ~bit;
        }
    }
    if (h->dispatchQueueIndex >= 0 && (h->combinedSystemChanged & ~m_NonQueuedSystems) == 0)
        RemoveHierarchyFromQueue(h);
}

void TransformChangeDispatch::SetNonQueuedSystem(std::int32_t systemIndex)
{
    if (CheckSystemIndex(systemIndex))
        m_NonQueuedSystems |= 1u << systemIndex;
}

std::uint32_t TransformChangeDispatch::GetInterestMask(std::uint32_t flags) const
{
    std::uint32_t mask = 0;
    if (flags & kInterestedInPosition)
        mask |= m_PositionInterestMask;
    if (flags & kInterestedInRotation)
        mask |= m_RotationInterestMask;
    if (flags & kInterestedInScale)
        mask |= m_ScaleInterestMask;
    if (flags & kInterestedInAuxiliary)
        mask |= m_AuxiliaryMask;
    return mask;
}

void TransformChangeDispatch::CopyInterestMasks(TransformHierarchy* hierarchy) const
{
    hierarchy->positionInterestMask = m_PositionInterestMask;
    hierarchy->rotationInterestMask = m_RotationInterestMask;
    hierarchy->scaleInterestMask = m_ScaleInterestMask;
}

void TransformChangeDispatch::QueueChangedHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy->dispatchQueueIndex != -1 || (hierarchy->combinedSystemChanged & ~m_NonQueuedSystems) == 0)
        return;
    const std::int32_t index = static_cast<std::int32_t>(m_Queue.size());
    // A failed growth is reported by the memory manager; the hierarchy stays unqueued.
    if (m_Queue.push_back(hierarchy))
        hierarchy->dispatchQueueIndex = index;
}

void TransformChangeDispatch::RemoveHierarchyFromQueue(TransformHierarchy* hierarchy)
{
    const std::int32_t index = hierarchy->dispatchQueueIndex;
    if (index < 0)
        return;
    TransformHierarchy* last = m_Queue[m_Queue.size() - 1];
    m_Queue[static_cast<size_t>(index)] = last;
    last->dispatchQueueIndex = index;
    m_Queue.pop_back();
    hierarchy->dispatchQueueIndex = -1;
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy* hierarchy, std::uint32_t nodeIndex,
                                                  std::int32_t systemIndex, bool interested)
{
    if (!CheckSystemIndex(systemIndex))
        return;
    CopyInterestMasks(hierarchy);
    const std::uint32_t bit = 1u << systemIndex;
    if (interested)
    {
        hierarchy->systemInterested[nodeIndex] |= bit;
    }
    else
    {
        hierarchy->systemInterested[nodeIndex] &= ~bit;
        hierarchy->systemChanged[nodeIndex] &= ~bit;
    }
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy* hierarchy, std::uint32_t nodeIndex,
                                                 std::int32_t systemIndex) const
{
    if (!CheckSystemIndex(systemIndex))
        return false;
    return (hierarchy->systemInterested[nodeIndex] >> systemIndex) & 1u;
}

bool TransformChangeDispatch::CheckSystemIndex(std::int32_t systemIndex) const
{
    if (systemIndex >= 0 && systemIndex < kMaxSystems && ((m_RegisteredSystems >> systemIndex) & 1u))
        return true;
    ErrorString("TransformChangeDispatch was given a system index that is not registered.");
    return false;
}

void TransformChangeDispatch::ForEachChangedTransform(std::int32_t systemIndex, BatchCallback batch,
                                                      void* userData, CompletionCallback completion)
{
    const bool valid = CheckSystemIndex(systemIndex);
    if (valid && batch == nullptr)
        ErrorString("TransformChangeDispatch::ForEachChangedTransform needs a batch callback.");
    if (!valid || batch == nullptr || m_Queue.empty())
    {
        if (completion != nullptr)
            completion(userData);
        return;
    }

    TransformChangeScanJob* job = nullptr;
    JobFence* fences = nullptr;
    ScanJobArgument* arguments = nullptr;
    BatchAllocator allocation;
    allocation.Allocate(job, 1);
    allocation.Allocate(fences, kMaxJobBlockRanges);
    allocation.Allocate(arguments, kMaxJobBlockRanges);
    // The memory manager reports a failure; the changes stay pending for the next scan.
    if (!allocation.Commit(kMemTempJobAlloc))
    {
        if (completion != nullptr)
            completion(userData);
        return;
    }

    const int queueLength = static_cast<int>(m_Queue.size());
    job->queue = m_Queue.begin();
    job->bit = 1u << systemIndex;
    job->nonQueuedSystems = m_NonQueuedSystems;
    job->userData = userData;
    job->batch = batch;
    job->completion = completion;
    job->rangeCount = ConfigureJobBlockRanges(job->ranges, queueLength, 1);
    for (int i = 0; i < job->rangeCount; ++i)
    {
        new (&fences[i]) JobFence();
        arguments[i] = ScanJobArgument{job, static_cast<std::uint32_t>(i)};
    }

    if (GetJobQueue() == nullptr)
    {
        // Without workers there is one range, run here.
        for (int i = 0; i < job->rangeCount; ++i)
            TransformChangeScanJob::Run(&arguments[i]);
    }
    else
    {
        JobBatchDispatcher dispatcher(kJobScheduleNoDefaultDependency);
        for (int i = 0; i < job->rangeCount; ++i)
            dispatcher.ScheduleJobDepends(fences[i], &TransformChangeScanJob::Run, &arguments[i]);
        dispatcher.KickJobs();
        for (int i = job->rangeCount - 1; i >= 0; --i)
            SyncJobFence(fences[i]);
    }

    // Close the gap behind each range's kept hierarchies with the last kept ones of later ranges.
    BlockRange* ranges = job->ranges;
    for (int i = 0; i + 1 < job->rangeCount; ++i)
    {
        const std::uint64_t gapEnd = ranges[i + 1].startIndex;
        bool laterRangesEmpty = false;
        while (ranges[i].startIndex + ranges[i].rangeSize < gapEnd)
        {
            const int taken = TakeLastItemFromLaterRanges(ranges, job->rangeCount, i);
            if (taken < 0)
            {
                laterRangesEmpty = true;
                break;
            }
            m_Queue[ranges[i].startIndex + ranges[i].rangeSize] = m_Queue[static_cast<size_t>(taken)];
            ranges[i].rangeSize += 1;
        }
        if (laterRangesEmpty)
            break;
    }
    const int newLength = GetBlockRangesEnd(ranges, job->rangeCount);
    m_Queue.resize(static_cast<size_t>(newLength));
    for (int i = 0; i < newLength; ++i)
        m_Queue[static_cast<size_t>(i)]->dispatchQueueIndex = i;

    if (completion != nullptr)
        completion(userData);
    MOXEL_FREE(kMemTempJobAlloc, job);
}

namespace
{
void CountBatch(void* userData, std::uint32_t, const TransformAccess*, std::uint32_t)
{
    static_cast<std::atomic<std::uint32_t>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}

struct ChangedTransformsOutput
{
    TransformAccess* data;
    std::atomic<std::uint32_t> count;
};

void CopyBatch(void* userData, std::uint32_t, const TransformAccess* transforms, std::uint32_t count)
{
    ChangedTransformsOutput& output = *static_cast<ChangedTransformsOutput*>(userData);
    const std::uint32_t at = output.count.fetch_add(count, std::memory_order_relaxed);
    std::memcpy(output.data + at, transforms, count * sizeof(TransformAccess));
}
} // namespace

bool TransformChangeDispatch::HasChanges(std::int32_t systemIndex)
{
    std::atomic<std::uint32_t> batches{0};
    ForEachChangedTransform(systemIndex, &CountBatch, &batches, nullptr);
    return batches.load(std::memory_order_relaxed) != 0;
}

std::uint32_t TransformChangeDispatch::GetChangedTransforms(std::int32_t systemIndex,
                                                            dynamic_array<TransformAccess>& out)
{
    if (!CheckSystemIndex(systemIndex))
    {
        out.resize(0);
        return 0;
    }
    const std::uint32_t bit = 1u << systemIndex;
    size_t bound = 0;
    for (const TransformHierarchy* h : m_Queue)
    {
        if (h->combinedSystemChanged & bit)
            bound += h->deepChildCount[0];
    }
    // The memory manager reports a failed growth; the changes stay for the next call.
    if (!out.resize(bound))
        return 0;
    ChangedTransformsOutput output{out.begin(), {0}};
    ForEachChangedTransform(systemIndex, &CopyBatch, &output, nullptr);
    const std::uint32_t count = output.count.load(std::memory_order_relaxed);
    out.resize(count);
    return count;
}

TransformChangeDispatch* GetTransformChangeDispatch()
{
    return s_Dispatch;
}

void CreateTransformChangeDispatch()
{
    if (s_Dispatch == nullptr)
        s_Dispatch = MOXEL_NEW(TransformChangeDispatch, kMemDefault);
}

void DestroyTransformChangeDispatch()
{
    MOXEL_DELETE(s_Dispatch, kMemDefault);
    s_Dispatch = nullptr;
}

void TransformChangeDispatch::LinkHierarchy(TransformHierarchy* hierarchy)
{
    hierarchy->dispatchListPrevious = nullptr;
    hierarchy->dispatchListNext = m_HierarchyListHead;
    if (m_HierarchyListHead != nullptr)
        m_HierarchyListHead->dispatchListPrevious = hierarchy;
    m_HierarchyListHead = hierarchy;
}

void TransformChangeDispatch::UnlinkHierarchy(TransformHierarchy* hierarchy)
{
    // A hierarchy made before this dispatch existed is not in its list.
    if (hierarchy->dispatchListPrevious == nullptr && m_HierarchyListHead != hierarchy)
        return;
    if (hierarchy->dispatchListPrevious != nullptr)
        hierarchy->dispatchListPrevious->dispatchListNext = hierarchy->dispatchListNext;
    else
        m_HierarchyListHead = hierarchy->dispatchListNext;
    if (hierarchy->dispatchListNext != nullptr)
        hierarchy->dispatchListNext->dispatchListPrevious = hierarchy->dispatchListPrevious;
    hierarchy->dispatchListPrevious = nullptr;
    hierarchy->dispatchListNext = nullptr;
}
