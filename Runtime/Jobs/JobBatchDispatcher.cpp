#include "Runtime/Jobs/JobBatchDispatcher.h"

#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

JobBatchDispatcher::JobBatchDispatcher(int flags, int maxJobsPerBatch) : m_MaxJobsPerBatch(maxJobsPerBatch)
{
    JobQueue* queue = GetJobQueue();
    if (queue != nullptr && (flags & kJobScheduleNoDefaultDependency) == 0)
        m_Dependency = queue->GetDefaultDependency();
    if (m_MaxJobsPerBatch == kWorkerThreadCount)
    {
        const int workers = GetJobWorkerThreadCount();
        m_MaxJobsPerBatch = workers > 1 ? workers : 1;
    }
}

template <class FillEntry, class RunInline>
void JobBatchDispatcher::AddGroup(JobFence& fence, int jobCount, JobFunc completionFunc, void* userData,
                                  const JobFence& dependsOn, bool runHere, FillEntry fillEntry,
                                  RunInline runInline)
{
    if (fence.group != nullptr)
        SyncJobFence(fence);
    if (jobCount <= 0)
        return;
    JobQueue* queue = runHere ? nullptr : GetJobQueue();
    if (queue == nullptr && !runHere)
        ErrorString("Jobs were given to a job batch while the job system does not exist; they run on the "
                    "calling thread.");
    JobEntry* first = nullptr;
    JobEntry* last = nullptr;
    JobGroup* group = AcquireFilledJobGroup(queue != nullptr, jobCount, fillEntry, first, last);
    if (group == nullptr)
    {
        // The dispatcher's own dependency is none or the queue's default, which is never scheduled,
        // so only the caller's dependency is waited for.
        RunJobsInline(dependsOn, runInline, completionFunc, userData);
        return;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(jobCount) + (completionFunc != nullptr ? 1 : 0);
    // Marked as queued from the start: a waiter that runs the group before submission leaves it
    // for the worker that later takes it from the queue to recycle.
    group->count.store(count | kJobGroupQueuedBit, std::memory_order_relaxed);
    group->lastJob = last;
    group->completionFunc = completionFunc;
    group->completionUserData = userData;
    const JobFence& dependency = dependsOn.group != nullptr ? dependsOn : m_Dependency;
    group->dependsOn = dependency.group;
    group->dependsOnVersion = dependency.version;
    const std::uint64_t tag = group->jobs.LoadTag();
    group->jobs.StorePrivate(first, tag);

    if (m_Head == nullptr)
        m_Head = group;
    else
        m_Tail->node->SetNext(group->node);
    m_Tail = group;
    fence = JobFence{group, static_cast<std::int32_t>(tag + 2)};
    m_JobCount += jobCount;
    if (m_MaxJobsPerBatch != kNoLimit && m_JobCount >= m_MaxJobsPerBatch && m_JobCount >= 1)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJobDepends(JobFence& fence, JobFunc jobFunc, void* userData,
                                            const JobFence& dependsOn)
{
    AddGroup(
        fence, 1, nullptr, userData, dependsOn, false,
        [&](JobEntry* entry, int)
        {
            entry->jobFunc = jobFunc;
            entry->userData = userData;
            entry->indexWord = kJobKindSingle;
        },
        [&] { jobFunc(userData); });
}

void JobBatchDispatcher::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc jobFunc, void* userData,
                                                   int count, JobFunc completionFunc,
                                                   const JobFence& dependsOn)
{
    // The index word holds 30 bits; a larger loop runs on the calling thread instead.
    const bool tooMany = count > static_cast<int>(kJobIndexMask) + 1;
    if (tooMany)
        ErrorString("Too many jobs in one job batch group; they run on the calling thread.");
    AddGroup(
        fence, count, completionFunc, userData, dependsOn, tooMany,
        [&](JobEntry* entry, int index)
        {
            entry->forEachFunc = jobFunc;
            entry->userData = userData;
            entry->indexWord = kJobKindIndexed | static_cast<std::uint32_t>(index);
        },
        [&]
        {
            for (int i = 0; i < count; ++i)
                jobFunc(userData, static_cast<unsigned>(i));
        });
}

void JobBatchDispatcher::KickJobs()
{
    if (m_Head != nullptr && m_JobCount > 0)
        GetJobQueue()->SubmitGroupBatch(m_Head, m_Tail, m_JobCount);
    m_Head = nullptr;
    m_Tail = nullptr;
    m_JobCount = 0;
}
