#pragma once
// The job system's handle and scheduling calls. Scheduling puts work on the main job queue (which
// must exist, see JobQueue.h) and stores a JobFence: a {group, version} handle that can be waited
// on or made a dependency of other work. A fence passed in that is still set is first waited for
// and cleared. Any thread may schedule and wait; only the main thread blocks in a wait, others help
// run jobs or spin. A fence stays valid after its group is recycled: it then reads as done.

#include <cstdint>

struct JobGroup;

using JobFunc = void (*)(void* userData);
using JobForEachFunc = void (*)(void* userData, unsigned index);

// One element of a JobFence::ScheduleDifferentJobs array.
struct JobInfo
{
    JobFunc jobFunc;
    void* userData;
};

enum JobScheduleFlags : int
{
    kJobScheduleDefault = 0,
    // Put the jobs straight onto the runnable stack instead of queuing the group.
    kJobScheduleImmediate = 1,
    // Without a dependsOn fence the group depends on nothing, not on the queue's default fence.
    kJobScheduleNoDefaultDependency = 2,
};

struct JobFence
{
    JobGroup* group = nullptr;
    std::int32_t version = 0;

    static void ScheduleJob(JobFence& fence, JobFunc jobFunc, void* userData, int flags = 0);
    static void ScheduleJobDepends(JobFence& fence, JobFunc jobFunc, void* userData,
                                   const JobFence& dependsOn, int flags = 0);
    // count 0 does nothing (the fence stays empty).
    static void ScheduleDifferentJobs(JobFence& fence, const JobInfo jobs[], int count, int flags = 0);
    static void ScheduleDifferentJobsDepends(JobFence& fence, const JobInfo jobs[], int count,
                                             const JobFence& dependsOn, int flags = 0);
    static void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc jobFunc, void* userData, int count,
                                          JobFunc completionFunc, const JobFence& dependsOn, int flags = 0);
};

// count jobs called as jobFunc(userData, index) for index 0 to count - 1, then, when
// completionFunc is set, one completionFunc(userData) on the thread that finished the last of
// them; the fence is done only after it. count 0 runs neither (the fence stays empty).
void ScheduleJobForEach(JobFence& fence, JobForEachFunc jobFunc, void* userData, int count,
                        JobFunc completionFunc, int flags = 0);

// Waits for the fence's work to finish, helping to run jobs meanwhile, then clears the fence.
void SyncJobFence(JobFence& fence);
// The same wait, leaving the fence set.
void WaitForJobFence(const JobFence& fence);
// Forgets the fence without waiting.
void ClearJobFence(JobFence& fence);
// True for an empty fence and once the fence's work has finished.
bool IsJobFenceDone(const JobFence& fence);
