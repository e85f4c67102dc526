#include "Runtime/Jobs/JobFence.h"

#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

// The fence calls build groups for the main queue and hand them to its scheduler.
struct JobQueueAccess
{
    // Builds one group of jobCount entries (fillEntry sets each) and schedules it. Runs the work on
    // the calling thread when there is no queue or no memory for the group (the allocation
    // failure is already reported), so the work is never dropped.
    template <class FillEntry, class RunInline>
    static void Schedule(JobFence& fence, int jobCount, JobFunc completionFunc, void* completionUserData,
                         const JobFence& dependsOn, int flags, FillEntry fillEntry, RunInline runInline)
    {
        if (fence.group != nullptr)
            SyncJobFence(fence);
        if (jobCount <= 0)
            return;
        JobQueue* queue = GetJobQueue();
        if (queue == nullptr)
            ReportLogMessage("Jobs were scheduled while the job system does not exist; they run on the "
                             "calling thread.",
                             0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        JobEntry* first = nullptr;
        JobEntry* last = nullptr;
        JobGroup* group = AcquireFilledJobGroup(queue != nullptr, jobCount, fillEntry, first, last);
        if (group == nullptr)
        {
            RunJobsInline(dependsOn, runInline, completionFunc, completionUserData);
            return;
        }
        group->count.store(static_cast<std::uint32_t>(jobCount) + (completionFunc != nullptr ? 1 : 0),
                           std::memory_order_relaxed);
        group->lastJob = last;
        group->completionFunc = completionFunc;
        group->completionUserData = completionUserData;
        JobGroup* dependency = queue->ResolveDependency(dependsOn, flags);
        group->dependsOn = dependency;
        group->dependsOnVersion =
            dependency == dependsOn.group ? dependsOn.version : queue->m_DefaultDependency.version;
        group->jobs.StorePrivate(first, group->jobs.LoadTag());
        fence = queue->ScheduleGroup(group, flags & ~kJobScheduleNoDefaultDependency);
    }

    static void ScheduleSingle(JobFence& fence, JobFunc jobFunc, void* userData, const JobFence& dependsOn,
                               int flags)
    {
        Schedule(
            fence, 1, nullptr, nullptr, dependsOn, flags,
            [&](JobEntry* entry, int)
            {
                entry->jobFunc = jobFunc;
                entry->userData = userData;
                entry->indexWord = kJobKindSingle;
            },
            [&] { jobFunc(userData); });
    }

    static void ScheduleDifferent(JobFence& fence, const JobInfo jobs[], int count, const JobFence& dependsOn,
                                  int flags)
    {
        Schedule(
            fence, count, nullptr, nullptr, dependsOn, flags,
            [&](JobEntry* entry, int index)
            {
                entry->jobFunc = jobs[index].jobFunc;
                entry->userData = jobs[index].userData;
                entry->indexWord = kJobKindDifferent;
            },
            [&]
            {
                for (int i = 0; i < count; ++i)
                    jobs[i].jobFunc(jobs[i].userData);
            });
    }

    static void ScheduleForEach(JobFence& fence, JobForEachFunc jobFunc, void* userData, int count,
                                JobFunc completionFunc, const JobFence& dependsOn, int flags)
    {
        if (count > static_cast<int>(kJobIndexMask) + 1)
        {
            ReportLogMessage("Too many jobs in one ScheduleJobForEach call.", 0, __FILE__, __LINE__,
                             kLogModeError, 0, 0, 0);
            return;
        }
        Schedule(
            fence, count, completionFunc, userData, dependsOn, flags,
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
};

void JobFence::ScheduleJob(JobFence& fence, JobFunc jobFunc, void* userData, int flags)
{
    JobQueueAccess::ScheduleSingle(fence, jobFunc, userData, JobFence(), flags);
}

void JobFence::ScheduleJobDepends(JobFence& fence, JobFunc jobFunc, void* userData, const JobFence& dependsOn,
                                  int flags)
{
    JobQueueAccess::ScheduleSingle(fence, jobFunc, userData, dependsOn, flags);
}

void JobFence::ScheduleDifferentJobs(JobFence& fence, const JobInfo jobs[], int count, int flags)
{
    JobQueueAccess::ScheduleDifferent(fence, jobs, count, JobFence(), flags);
}

void JobFence::ScheduleDifferentJobsDepends(JobFence& fence, const JobInfo jobs[], int count,
                                            const JobFence& dependsOn, int flags)
{
    JobQueueAccess::ScheduleDifferent(fence, jobs, count, dependsOn, flags);
}

void JobFence::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc jobFunc, void* userData, int count,
                                         JobFunc completionFunc, const JobFence& dependsOn, int flags)
{
    JobQueueAccess::ScheduleForEach(fence, jobFunc, userData, count, completionFunc, dependsOn, flags);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc jobFunc, void* userData, int count,
                        JobFunc completionFunc, int flags)
{
    JobQueueAccess::ScheduleForEach(fence, jobFunc, userData, count, completionFunc, JobFence(), flags);
}

void WaitForJobFence(const JobFence& fence)
{
    if (fence.group == nullptr)
        return;
    if (JobQueue* queue = GetJobQueue())
        queue->WaitForGroup(fence.group, fence.version);
}

void SyncJobFence(JobFence& fence)
{
    WaitForJobFence(fence);
    ClearJobFence(fence);
}

void ClearJobFence(JobFence& fence)
{
    fence.group = nullptr;
    fence.version = 0;
}

bool IsJobFenceDone(const JobFence& fence)
{
    if (fence.group == nullptr)
        return true;
    const std::uint64_t tag = fence.group->jobs.LoadTag();
    return !JobTagIsNotStarted(tag, fence.version) && !JobTagIsRunning(tag, fence.version);
}
