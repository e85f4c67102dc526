#pragma once
// A pool of worker threads running jobs: runnable jobs sit on a lock-free stack (taken last in,
// first out), scheduled groups in a lock-free queue, and idle workers sleep on a counting
// semaphore. The engine's main queue, "Moxel Job System", is created by CreateJobSystem and used
// by the JobFence calls; other subsystems make further queues through the JobQueue constructor.
// Groups and job entries come from two process-wide pools that every queue shares; CreateJobQueue
// creates them and DestroyJobQueue frees them, so the main queue is destroyed after the others.

#include <atomic>
#include <cstdint>

#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/SpinPause.h"

class AtomicStack;
class AtomicQueue;
class Thread;
struct JobEntry;

enum JobQueueQuitMode : int
{
    kJobQueueRunning = 0,
    kJobQueueStopNow = 1,        // abandon jobs not yet started
    kJobQueueStopWhenNoWork = 2, // finish all queued work first
};

class JobQueue
{
public:
    static constexpr int kMaxWorkerThreads = 128;
    static constexpr std::uint64_t kWorkerTempAllocatorSize = 262144;
    // An idle worker, and the main thread waiting for a running group, watch for work before they
    // block: this many pause rounds (tens of microseconds), then yields of the processor for this
    // long.
    static constexpr int kIdleSpinRounds = 2000;
    static constexpr int kIdleYieldMicroseconds = 250;

    // Starts threadCount workers named threadName, each with a temporary allocator of
    // tempAllocatorSize bytes; with firstProcessor >= 0 worker i asks for processor
    // firstProcessor + i. Creates the shared pools when they do not exist yet.
    JobQueue(int threadCount, std::uint64_t tempAllocatorSize, int firstProcessor, const char* name,
             const char* threadName);
    // Shuts down with kJobQueueStopNow unless already shut down.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // One single-job group; a null dependsOn means no dependency. Safe from any thread.
    JobFence ScheduleJobInternal(JobFunc jobFunc, void* userData, JobGroup* dependsOn, int dependsOnVersion,
                                 int flags);
    // Waits for the group's fence version, helping to run jobs (see SyncJobFence).
    void WaitForGroup(JobGroup* group, int version);
    // Runs one runnable job or takes one scheduled group, as a worker would; false when it found
    // no work.
    bool ExecuteOneJob();

    // The fence of the queue's never-scheduled group: a group depending on it counts as independent.
    const JobFence& GetDefaultDependency() const { return m_DefaultDependency; }
    // Hands over groups that were built marked as queued (kJobGroupQueuedBit in their count) and
    // chained from head to tail through their nodes' links, with jobCount real jobs among them:
    // one enqueue for all of them, then up to min(thread count, jobCount) workers are woken.
    void SubmitGroupBatch(JobGroup* head, JobGroup* tail, int jobCount);

    void SetThreadsPriority(int priority);
    // Stops the workers: kJobQueueStopNow or kJobQueueStopWhenNoWork. Later calls do nothing.
    void Shutdown(int quitMode);

    int GetThreadCount() const { return m_ThreadCount; }
    const char* GetName() const { return m_Name; }

private:
    friend struct JobQueueAccess;

    static void* WorkerThreadEntry(void* queue);
    void WorkerLoop();
    void WakeWorkers(int count);
    void SleepUntilWoken();
    // Watches for work for a short while before a worker goes to sleep; true when some appeared.
    bool SpinForWork() const;
    // Watches a running group for a short while before the main thread blocks on it; true when
    // it stopped running or runnable jobs appeared.
    bool SpinWhileRunning(const JobGroup* group, std::uint64_t runningTag) const;

    JobFence ScheduleGroup(JobGroup* group, int flags);
    JobGroup* ResolveDependency(const JobFence& dependsOn, int flags) const;
    bool IsRealDependency(const JobGroup* group) const;
    bool TakeGroupFromQueue();
    int RunGroup(JobGroup* group, JobEntry* first, std::uint64_t tag, std::uint32_t adjustment, bool runNow);
    void AttachJobs(JobEntry* first, JobEntry* last, JobGroup* dependsOn, int dependsOnVersion);
    int ExecuteJob(JobEntry* job, std::uint64_t newTag, std::uint32_t decrement);
    void HelpUntilDone(JobGroup* group, int version);
    void PushJobs(JobEntry* first, JobEntry* last);
    void ReleaseContinuations(JobEntry* chain);
    void RecycleQueuedGroup(JobGroup* group);
    void RecycleLeftoverWork();

    // Read by every job; written only at set-up and shutdown.
    AtomicStack* m_JobStack = nullptr;
    AtomicQueue* m_GroupQueue = nullptr;
    JobFence m_DefaultDependency;
    int m_ThreadCount = 0;
    Thread* m_Threads = nullptr;
    // Changed on schedules and sleeps.
    alignas(kCacheLineSize) std::atomic<std::int32_t> m_WakeCount{0};
    std::uint64_t m_WakeLimit = 0;
    Semaphore m_WakeSemaphore;
    // Changed by every job.
    alignas(kCacheLineSize) std::atomic<std::int32_t> m_PendingJobs{0};
    // Changed when workers sleep and wake; the quit mode is read on every round of the work loop.
    alignas(kCacheLineSize) std::atomic<std::int32_t> m_ActiveThreads{0};
    std::atomic<std::int32_t> m_QuitMode{kJobQueueRunning};
    const char* m_Name = nullptr;
    const char* m_ThreadName = nullptr;
};

// The main queue. threadCount -1 means one worker per processor but one; the result is clamped
// to 1..128. processorCount 0 asks the platform (GetProcessorCount); other values stand in for it.
// Creates the shared pools first. Returns false, with an error reported, when a main queue exists.
bool CreateJobQueue(const char* name, const char* threadName, int threadCount, int processorCount = 0);
// Shuts the main queue down (kJobQueueStopNow), destroys it and the shared pools.
void DestroyJobQueue();
// The main queue; null before CreateJobQueue and after DestroyJobQueue.
JobQueue* GetJobQueue();
// The number of workers CreateJobQueue starts for a requested count and processor count.
int ComputeJobWorkerThreadCount(int threadCount, int processorCount);

int GetJobWorkerThreadCount();
// Runs one job of the main queue on the calling thread; false when there is no queue or no work.
bool ExecuteOneJob();

// The engine's job system: the main queue "Moxel Job System" with "Worker Thread" workers, then the
// background queue; destroyed in the opposite order.
void CreateJobSystem();
void DestroyJobSystem();
