#pragma once
// Collects job groups for the main job queue and hands them over in one step: the parallel loops
// of culling and rendering preparation schedule many small groups at once. Until the batch is
// submitted (KickJobs, the destructor, or the batch reaching its size limit) the workers cannot
// see its groups, but a fence obtained from the dispatcher may already be waited on: the waiter
// then runs that group itself. A dispatcher lives on one thread's stack.

#include "Runtime/Jobs/JobFence.h"

class JobBatchDispatcher
{
public:
    enum
    {
        kNoLimit = -1,           // submit only on KickJobs and in the destructor
        kWorkerThreadCount = -2, // submit every (worker count, at least 1) jobs
    };

    // flags kJobScheduleNoDefaultDependency: groups without a dependsOn fence depend on nothing,
    // rather than on the queue's default dependency.
    explicit JobBatchDispatcher(int flags = 0, int maxJobsPerBatch = kNoLimit);
    ~JobBatchDispatcher() { KickJobs(); }
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    // Waits for and clears fence when it is set, then adds one job that runs after dependsOn (when
    // set) and stores its fence.
    void ScheduleJobDepends(JobFence& fence, JobFunc jobFunc, void* userData,
                            const JobFence& dependsOn = JobFence());
    // The same for count indexed jobs and an optional completion called once after all of them;
    // count 0 adds nothing and leaves the fence empty.
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc jobFunc, void* userData, int count,
                                   JobFunc completionFunc, const JobFence& dependsOn = JobFence());
    // Submits the collected groups, if any.
    void KickJobs();

    int GetPendingJobCount() const { return m_JobCount; }

private:
    template <class FillEntry, class RunInline>
    void AddGroup(JobFence& fence, int jobCount, JobFunc completionFunc, void* userData,
                  const JobFence& dependsOn, bool runHere, FillEntry fillEntry, RunInline runInline);

    JobGroup* m_Head = nullptr;
    JobGroup* m_Tail = nullptr;
    JobFence m_Dependency;
    int m_MaxJobsPerBatch;
    int m_JobCount = 0;
};
