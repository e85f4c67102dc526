#include "Runtime/Jobs/JobFenceList.h"

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The list's header; its fences follow it in the same block.
struct FenceList
{
    std::int32_t capacity;
    std::int32_t count;
    std::int32_t reserved;

    JobFence* Fences() { return reinterpret_cast<JobFence*>(reinterpret_cast<char*>(this) + kFencesOffset); }

    static constexpr size_t kFencesOffset = 16;
};

static_assert(sizeof(FenceList) <= FenceList::kFencesOffset && alignof(JobFence) <= FenceList::kFencesOffset,
              "the fences follow the header, aligned");

// A holder that carries a list has this version; real fence versions are always even.
constexpr std::int32_t kListVersion = -1;

FenceList* ListOf(const JobFence& holder)
{
    return holder.version == kListVersion ? reinterpret_cast<FenceList*>(holder.group) : nullptr;
}

void WaitForListedFencesAndFree(void* userData)
{
    FenceList* list = static_cast<FenceList*>(userData);
    JobFence* fences = list->Fences();
    for (std::int32_t i = 0; i < list->count; ++i)
        WaitForJobFence(fences[i]);
    MOXEL_FREE(kMemTempJobAlloc, list);
}
} // namespace

bool BeginJobFenceList(JobFence& holder, int capacity)
{
    if (FenceList* previous = ListOf(holder))
    {
        // A list that was never ended still stands for its loops: honour it before reusing the holder.
        WaitForListedFencesAndFree(previous);
        ClearJobFence(holder);
    }
    else if (holder.group != nullptr)
    {
        SyncJobFence(holder);
    }
    if (capacity < 0)
    {
        ErrorString("A job fence list needs a capacity of 0 or more.");
        return false;
    }
    if (capacity == 0)
        return true;
    const size_t size = FenceList::kFencesOffset + static_cast<size_t>(capacity) * sizeof(JobFence);
    void* memory = MOXEL_MALLOC(kMemTempJobAlloc, size);
    if (memory == nullptr)
        return false;
    FenceList* list = static_cast<FenceList*>(memory);
    list->capacity = capacity;
    list->count = 0;
    list->reserved = 0;
    holder.group = reinterpret_cast<JobGroup*>(list);
    holder.version = kListVersion;
    return true;
}

bool ScheduleJobForEachIntoList(JobFence& holder, JobForEachFunc jobFunc, void* userData, int count,
                                const JobFence& dependsOn, JobFunc completionFunc, int flags)
{
    FenceList* list = ListOf(holder);
    if (list == nullptr || list->count >= list->capacity)
    {
        ErrorString(list == nullptr ? "The job fence has no fence list: the jobs were run before returning."
                                    : "The job fence list is full: the jobs were run before returning.");
        JobFence fence;
        JobFence::ScheduleJobForEachDepends(fence, jobFunc, userData, count, completionFunc, dependsOn,
                                            flags);
        SyncJobFence(fence);
        return false;
    }
    JobFence& slot = list->Fences()[list->count];
    slot = JobFence();
    JobFence::ScheduleJobForEachDepends(slot, jobFunc, userData, count, completionFunc, dependsOn, flags);
    list->count += 1;
    return true;
}

void EndJobFenceList(JobFence& holder, int flags)
{
    FenceList* list = ListOf(holder);
    if (list == nullptr)
        return;
    ClearJobFence(holder);
    if (list->count == 0)
    {
        MOXEL_FREE(kMemTempJobAlloc, list);
        return;
    }
    JobFence::ScheduleJobDepends(holder, &WaitForListedFencesAndFree, list, list->Fences()[0], flags);
}
