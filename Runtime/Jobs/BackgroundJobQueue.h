#pragma once
// The process-wide queue for long work, and the main-thread job queue beside it. Background jobs
// run on 16 lowest-priority "BackgroundWorker" threads so they never hold up the main job queue's
// workers. Main-thread jobs may be posted from any thread; the main thread runs them, in posting
// order, once per frame in ExecuteMainThreadJobs. The queue exists between CreateJobSystem and
// DestroyJobSystem (CreateBackgroundJobQueue / DestroyBackgroundJobQueue); destruction finishes
// the queued background work and discards main-thread jobs that never ran.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/JobFence.h"

class JobQueue;
class AtomicQueue;
class AtomicStack;

using MainThreadJobFunc = void (*)(void* userData);

class BackgroundJobQueue
{
public:
    static constexpr int kThreadCount = 16;
    static constexpr std::uint64_t kTempAllocatorSize = 32768;

    // Built and torn down only by CreateBackgroundJobQueue and DestroyBackgroundJobQueue.
    BackgroundJobQueue() = default;
    ~BackgroundJobQueue() = default;
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // One single job on the background workers, after dependsOn when that is set (there is no
    // default dependency). Wait for it with SyncJobFence. Any thread.
    JobFence ScheduleJob(JobFunc jobFunc, void* userData, const JobFence& dependsOn = JobFence());
    // Posts function(userData) for the main thread. Any thread. False, with an error reported, when
    // memory for the job ran out.
    bool ScheduleMainThreadJob(MainThreadJobFunc function, void* userData);
    // Main thread, once per frame: runs every posted job in posting order, also those posted while
    // it runs, and keeps their nodes for later posts.
    void ExecuteMainThreadJobs();

    JobQueue* GetJobQueue() const { return m_Queue; }

private:
    friend bool CreateBackgroundJobQueue();
    friend void DestroyBackgroundJobQueue();

    bool Initialize();
    void Cleanup();

    JobQueue* m_Queue = nullptr;
    AtomicQueue* m_MainThreadJobs = nullptr;
    AtomicStack* m_NodePool = nullptr;
    MemLabelIdentifier m_NodeLabel = kMemThread;
};

// Creates the global queue and its workers. False, with an error reported, when it exists already
// or could not be built.
bool CreateBackgroundJobQueue();
// Null before creation and after destruction.
BackgroundJobQueue* GetBackgroundJobQueue();
// Finishes all queued background work, discards pending main-thread jobs without running them,
// frees everything and clears the global. Nothing happens without a queue.
void DestroyBackgroundJobQueue();

// The same as the members, on the global queue. When it does not exist (before the job system or
// after its destruction) the call is reported as an error and the work is not scheduled: the
// result is an empty fence or false.
JobFence ScheduleBackgroundJob(JobFunc jobFunc, void* userData, const JobFence& dependsOn = JobFence());
bool ScheduleMainThreadJob(MainThreadJobFunc function, void* userData);
