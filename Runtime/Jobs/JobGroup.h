#pragma once
// The job system's internal records (not for use outside Runtime/Jobs). A job entry is a node of
// the runnable stack and of a group's job list; a group holds its jobs, or while running the
// continuations to release at its completion, in one tagged list word whose tag is the group's
// version: even = idle (not started, or completed), odd = running. Scheduling a group whose tag
// is T gives the fence version T + 2; taking its jobs sets T + 1, completion T + 2.

#include <atomic>
#include <cstdint>

#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicTaggedList.h"
#include "Runtime/Threads/SpinPause.h"

// Top two bits of a job entry's index word: the kind of call.
constexpr std::uint32_t kJobKindMask = 0xC0000000u;
constexpr std::uint32_t kJobKindSingle = 0x00000000u;
constexpr std::uint32_t kJobKindDifferent = 0x80000000u;
constexpr std::uint32_t kJobKindIndexed = 0xC0000000u;
constexpr std::uint32_t kJobIndexMask = 0x3FFFFFFFu;

// Bit 31 of a group's count: the group sits in a queue, and whoever dequeues it clears the bit.
constexpr std::uint32_t kJobGroupQueuedBit = 0x80000000u;
constexpr std::uint32_t kJobGroupCountMask = 0x7FFFFFFFu;

// One line per entry: the entries of one group run on different threads at once.
struct alignas(kCacheLineSize) JobEntry : AtomicNode
{
    JobEntry* NextEntry() const { return static_cast<JobEntry*>(Next()); }

    // Which member is set follows from the kind bits of indexWord.
    union
    {
        JobFunc jobFunc = nullptr;
        JobForEachFunc forEachFunc;
    };
    void* userData = nullptr;
    std::uint32_t indexWord = 0;
    JobGroup* group = nullptr;
};

struct alignas(kCacheLineSize) JobGroup
{
    JobEntry* FirstEntry() const { return static_cast<JobEntry*>(jobs.LoadHead()); }

    // The job list word and the fields every job reads share a line that changes only when the
    // group starts and completes (and when continuations are added); the count, which every job
    // changes, has a line of its own.
    AtomicTaggedList jobs;
    JobEntry* lastJob = nullptr;
    JobFunc completionFunc = nullptr;
    void* completionUserData = nullptr;
    // The group's own node; its first payload word points back at the group.
    AtomicNode* node = nullptr;
    JobGroup* dependsOn = nullptr;
    std::int32_t dependsOnVersion = 0;
    // Low 31 bits: jobs not yet finished, the completion counted as one; bit 31: queued.
    alignas(kCacheLineSize) std::atomic<std::uint32_t> count{0};
};

// Fence states read from a group's tag: the tag compares in 32 bits like the fence version.
inline bool JobTagIsNotStarted(std::uint64_t tag, std::int32_t version)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(tag)) == version - 2;
}
inline bool JobTagIsRunning(std::uint64_t tag, std::int32_t version)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(tag)) == version - 1;
}

// The process-wide pools of groups (with their nodes) and job entries. Empty pools allocate with
// label Thread; nothing pooled is freed before DestroyJobPools.
bool CreateJobPools();
void DestroyJobPools();
bool JobPoolsExist();
// A group with its node linked both ways, its tag kept from its last use, the rest cleared.
JobGroup* AcquireJobGroup();
void ReleaseJobGroup(JobGroup* group);
// count entries linked in order, each pointing at group; the last entry's link is null.
JobEntry* AcquireJobEntries(int count, JobGroup* group, JobEntry*& last);
void ReleaseJobEntry(JobEntry* entry);
// Between these calls the calling worker keeps the groups and entries it releases, reuses them
// first, and hands them to the pools in batches; the end call hands over what it still holds. A
// worker calls them around its work loop, which ends before the pools can be destroyed.
void BeginWorkerJobPoolCache();
void EndWorkerJobPoolCache();

// The shared first steps of every way of scheduling jobs. With a queue, takes a group and jobCount
// entries from the pools and fills each with fillEntry(entry, index); gives the group with its
// first and last entries, or null, holding nothing, when there is no queue or no memory (the
// allocation failure is already reported). The caller then runs the work with RunJobsInline.
template <class FillEntry>
JobGroup* AcquireFilledJobGroup(bool haveQueue, int jobCount, FillEntry fillEntry, JobEntry*& first,
                                JobEntry*& last)
{
    JobGroup* group = haveQueue ? AcquireJobGroup() : nullptr;
    last = nullptr;
    first = group != nullptr ? AcquireJobEntries(jobCount, group, last) : nullptr;
    if (first == nullptr)
    {
        if (group != nullptr)
            ReleaseJobGroup(group);
        return nullptr;
    }
    int index = 0;
    for (JobEntry* entry = first; entry != nullptr; entry = entry->NextEntry())
        fillEntry(entry, index++);
    return group;
}

// Work that could not be scheduled is done on the calling thread rather than dropped: after its
// dependency, the jobs, then the completion.
template <class RunInline>
void RunJobsInline(const JobFence& dependsOn, RunInline runInline, JobFunc completionFunc, void* userData)
{
    WaitForJobFence(dependsOn);
    runInline();
    if (completionFunc != nullptr)
        completionFunc(userData);
}
