#include "Runtime/Jobs/JobQueue.h"

#include <chrono>
#include <climits>
#include <new>

#include "Platform/Linux/Services/ProcessorCount.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/SpinPause.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
JobQueue* s_MainQueue = nullptr;

// The semaphore the main thread blocks on while it waits for a group; created on first use.
thread_local Semaphore* s_WaitSemaphore = nullptr;

// The continuation a blocking waiter appends to the group it waits for.
void SemaphorePostJob(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->Signal();
}

Semaphore* GetWaitSemaphore()
{
    if (s_WaitSemaphore == nullptr)
        s_WaitSemaphore = MOXEL_NEW(Semaphore, kMemThread);
    return s_WaitSemaphore;
}

void CallJob(const JobEntry* job)
{
    if ((job->indexWord & kJobKindMask) == kJobKindIndexed)
        job->forEachFunc(job->userData, job->indexWord & kJobIndexMask);
    else
        job->jobFunc(job->userData);
}

void SpinUntilTagIsEven(const JobGroup* group)
{
    while ((group->jobs.LoadTag() & 1) != 0)
        SpinPause();
}

// Watches ready() before a thread blocks: pause rounds first, then yields of the processor until
// the yield time has passed. Work often follows within microseconds, and a thread woken through
// the semaphore takes tens of microseconds to run again (and may take the processor from the
// thread that woke it); yielding keeps the watcher awake across such gaps while any other thread
// that wants the processor gets it. True when ready() became true.
template <class Ready>
bool WatchBeforeBlocking(Ready ready)
{
    for (int round = 0; round < JobQueue::kIdleSpinRounds; ++round)
    {
        if (ready())
            return true;
        SpinPause();
    }
    const auto yieldEnd =
        std::chrono::steady_clock::now() + std::chrono::microseconds(JobQueue::kIdleYieldMicroseconds);
    do
    {
        if (ready())
            return true;
        Thread::Sleep(0);
    } while (std::chrono::steady_clock::now() < yieldEnd);
    return ready();
}
} // namespace

JobQueue::JobQueue(int threadCount, std::uint64_t tempAllocatorSize, int firstProcessor, const char* name,
                   const char* threadName)
    : m_ThreadCount(threadCount), m_WakeLimit(static_cast<std::uint64_t>(threadCount)), m_Name(name),
      m_ThreadName(threadName)
{
    CreateJobPools();
    m_JobStack = CreateAtomicStack();
    m_GroupQueue = CreateAtomicQueue(kMemThread);

    // The default dependency is an empty group that is never scheduled.
    JobGroup* defaultGroup = AcquireJobGroup();
    if (defaultGroup != nullptr)
        m_DefaultDependency = {defaultGroup, static_cast<std::int32_t>(defaultGroup->jobs.LoadTag() + 2)};

    if (m_ThreadCount > 0)
    {
        m_Threads = static_cast<Thread*>(MOXEL_MALLOC(kMemThread, sizeof(Thread) * m_ThreadCount));
        if (m_Threads == nullptr)
            m_ThreadCount = 0;
    }
    for (int i = 0; i < m_ThreadCount; ++i)
    {
        Thread* thread = new (&m_Threads[i]) Thread();
        thread->SetName(threadName);
        thread->SetTempAllocatorSize(static_cast<size_t>(tempAllocatorSize));
        thread->Run(&JobQueue::WorkerThreadEntry, this, 0,
                    firstProcessor >= 0 ? 1 << (firstProcessor + i) : -1);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kJobQueueStopNow);
}

void JobQueue::SetThreadsPriority(int priority)
{
    for (int i = 0; i < m_ThreadCount; ++i)
        m_Threads[i].SetPriority(priority);
}

void JobQueue::Shutdown(int quitMode)
{
    int expected = kJobQueueRunning;
    if (!m_QuitMode.compare_exchange_strong(expected, quitMode))
        return;
    WakeWorkers(m_ThreadCount);
    for (int i = 0; i < m_ThreadCount; ++i)
    {
        m_Threads[i].WaitForExit(true);
        m_Threads[i].~Thread();
    }
    MOXEL_FREE(kMemThread, m_Threads);
    m_Threads = nullptr;

    RecycleLeftoverWork();
    if (m_DefaultDependency.group != nullptr)
        ReleaseJobGroup(m_DefaultDependency.group);
    m_DefaultDependency = {};
    // Pooled records stay pooled: other queues share the pools and may be taking from them now.
    // DestroyJobPools frees them once the last queue is gone.
    DestroyAtomicQueue(m_GroupQueue, kMemThread);
    m_GroupQueue = nullptr;
    DestroyAtomicStack(m_JobStack);
    m_JobStack = nullptr;
}

void JobQueue::RecycleLeftoverWork()
{
    // The workers are gone. Groups whose jobs a waiter ran while they sat in the queue still wait
    // there for the dequeue that recycles them; groups not started are abandoned (and, without
    // this, would be lost to the pools together with their jobs).
    while (AtomicNode* node = m_GroupQueue->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
        group->node = node;
        AtomicNode* head;
        std::uint64_t tag;
        group->jobs.Load(head, tag);
        if (head != nullptr && (tag & 1) == 0 && group->jobs.TakeIfHead(head, tag) != nullptr)
        {
            for (JobEntry* job = static_cast<JobEntry*>(head); job != nullptr;)
            {
                JobEntry* next = job->NextEntry();
                ReleaseJobEntry(job);
                job = next;
            }
            group->count.store(0);
            group->jobs.Clear(tag + 2);
            ReleaseJobGroup(group);
            continue;
        }
        RecycleQueuedGroup(group);
    }
    while (AtomicNode* job = m_JobStack->Pop())
        ReleaseJobEntry(static_cast<JobEntry*>(job));
}

// ---- Waking and sleeping ----

void JobQueue::WakeWorkers(int count)
{
    if (count <= 0)
        return;
    const std::int64_t limit = static_cast<std::int64_t>(m_WakeLimit);
    std::int32_t current = m_WakeCount.load();
    std::int64_t target;
    for (;;)
    {
        target = static_cast<std::int64_t>(current) + count;
        // With more sleepers than new jobs every sleeper is woken; the extra ones look for work
        // once and go back to sleep.
        if (target > limit || target < 0)
            target = limit;
        if (target == current)
            return;
        if (m_WakeCount.compare_exchange_weak(current, static_cast<std::int32_t>(target)))
            break;
    }
    for (std::int64_t value = current; value < target && value < 0; ++value)
        m_WakeSemaphore.Signal();
}

void JobQueue::SleepUntilWoken()
{
    std::int32_t current = m_WakeCount.load();
    for (;;)
    {
        if (current == INT_MIN)
            return;
        if (m_WakeCount.compare_exchange_weak(current, current - 1))
            break;
    }
    if (current - 1 < 0)
        m_WakeSemaphore.WaitForSignal();
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

bool JobQueue::SpinForWork() const
{
    // A watch of the stack and queue with plain loads only, which spares the sleep and the
    // wake-up call when the next batch comes soon (a loop scheduling one batch after another).
    return WatchBeforeBlocking(
        [this]
        {
            return !m_JobStack->IsEmpty() || !m_GroupQueue->IsEmpty() ||
                   m_QuitMode.load(std::memory_order_relaxed) != kJobQueueRunning;
        });
}

void* JobQueue::WorkerThreadEntry(void* queue)
{
    static_cast<JobQueue*>(queue)->WorkerLoop();
    return nullptr;
}

void JobQueue::WorkerLoop()
{
    BeginWorkerJobPoolCache();
    m_ActiveThreads.fetch_add(1);
    for (;;)
    {
        const int quitMode = m_QuitMode.load();
        if (quitMode == kJobQueueStopNow)
            break;
        if (JobEntry* job = static_cast<JobEntry*>(m_JobStack->Pop()))
        {
            ExecuteJob(job, job->group->jobs.LoadTag() + 1, 1);
            continue;
        }
        if (TakeGroupFromQueue())
            continue;
        if (quitMode == kJobQueueStopWhenNoWork)
            break;
        if (m_PendingJobs.load() >= m_ActiveThreads.load())
        {
            // Scheduled work is about to appear on the stack.
            Thread::Sleep(0);
            continue;
        }
        if (SpinForWork())
            continue;
        m_ActiveThreads.fetch_sub(1);
        SleepUntilWoken();
        m_ActiveThreads.fetch_add(1);
    }
    m_ActiveThreads.fetch_sub(1);
    EndWorkerJobPoolCache();
}

// ---- Scheduling ----

bool JobQueue::IsRealDependency(const JobGroup* group) const
{
    return group != nullptr && group != m_DefaultDependency.group;
}

JobGroup* JobQueue::ResolveDependency(const JobFence& dependsOn, int flags) const
{
    if (dependsOn.group != nullptr)
        return dependsOn.group;
    if ((flags & kJobScheduleNoDefaultDependency) != 0)
        return nullptr;
    return m_DefaultDependency.group;
}

void JobQueue::PushJobs(JobEntry* first, JobEntry* last)
{
    m_JobStack->PushAll(first, last);
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, int flags)
{
    const std::uint32_t count = group->count.load(std::memory_order_relaxed);
    JobEntry* first = group->FirstEntry();
    if (first == nullptr)
    {
        ReleaseJobGroup(group);
        return {};
    }
    const std::uint64_t tag = group->jobs.LoadTag();
    const JobFence fence = {group, static_cast<std::int32_t>(tag + 2)};
    const int realJobs = static_cast<int>(count) - (group->completionFunc != nullptr ? 1 : 0);
    m_PendingJobs.fetch_add(realJobs);

    if ((flags & kJobScheduleImmediate) != 0)
    {
        group->jobs.StorePrivate(nullptr, tag + 1);
        if (IsRealDependency(group->dependsOn))
            AttachJobs(first, group->lastJob, group->dependsOn, group->dependsOnVersion);
        else
            PushJobs(first, group->lastJob);
    }
    else
    {
        group->count.fetch_or(kJobGroupQueuedBit);
        m_GroupQueue->Enqueue(group->node);
    }
    WakeWorkers(realJobs < m_ThreadCount ? realJobs : m_ThreadCount);
    return fence;
}

void JobQueue::SubmitGroupBatch(JobGroup* head, JobGroup* tail, int jobCount)
{
    m_PendingJobs.fetch_add(jobCount);
    tail->node->SetNext(nullptr);
    m_GroupQueue->EnqueueAll(head->node, tail->node);
    WakeWorkers(jobCount < m_ThreadCount ? jobCount : m_ThreadCount);
}

JobFence JobQueue::ScheduleJobInternal(JobFunc jobFunc, void* userData, JobGroup* dependsOn,
                                       int dependsOnVersion, int flags)
{
    JobGroup* group = AcquireJobGroup();
    JobEntry* last = nullptr;
    JobEntry* job = group != nullptr ? AcquireJobEntries(1, group, last) : nullptr;
    if (job == nullptr)
    {
        // Out of memory (already reported): the work still gets done, here and now.
        if (group != nullptr)
            ReleaseJobGroup(group);
        if (IsRealDependency(dependsOn))
            WaitForGroup(dependsOn, dependsOnVersion);
        jobFunc(userData);
        return {};
    }
    job->jobFunc = jobFunc;
    job->userData = userData;
    job->indexWord = kJobKindSingle;
    group->count.store(1, std::memory_order_relaxed);
    group->lastJob = last;
    group->dependsOn = dependsOn;
    group->dependsOnVersion = dependsOnVersion;
    group->jobs.StorePrivate(job, group->jobs.LoadTag());
    return ScheduleGroup(group, flags & ~kJobScheduleNoDefaultDependency);
}

// ---- Running ----

bool JobQueue::TakeGroupFromQueue()
{
    AtomicNode* node = m_GroupQueue->Dequeue();
    if (node == nullptr)
        return false;
    // The dequeued node object carries the group but is not the node that was enqueued.
    JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
    group->node = node;

    AtomicNode* head;
    std::uint64_t tag;
    group->jobs.Load(head, tag);
    if (head != nullptr && (tag & 1) == 0)
        RunGroup(group, static_cast<JobEntry*>(head), tag, kJobGroupQueuedBit | 1, true);
    else
        RecycleQueuedGroup(group);
    return true;
}

void JobQueue::RecycleQueuedGroup(JobGroup* group)
{
    // Clears the queued bit; when no job is left the group finished while queued and is ours to
    // recycle once its completion has been published.
    if (group->count.fetch_add(kJobGroupQueuedBit) + kJobGroupQueuedBit == 0)
    {
        SpinUntilTagIsEven(group);
        ReleaseJobGroup(group);
    }
}

int JobQueue::RunGroup(JobGroup* group, JobEntry* first, std::uint64_t tag, std::uint32_t adjustment,
                       bool runNow)
{
    int result = 0;
    bool executed = false;
    if (group->jobs.TakeIfHead(first, tag) != nullptr)
    {
        JobEntry* last = group->lastJob;
        if (IsRealDependency(group->dependsOn))
        {
            AttachJobs(first, last, group->dependsOn, group->dependsOnVersion);
        }
        else if (runNow)
        {
            JobEntry* second = first->NextEntry();
            if (second != nullptr)
                PushJobs(second, last);
            result = second != nullptr ? -1 : 1;
            executed = true;
            ExecuteJob(first, tag + 2, adjustment);
        }
        else
        {
            PushJobs(first, last);
            result = -1;
        }
    }
    if (!executed && (adjustment & kJobGroupQueuedBit) != 0)
        RecycleQueuedGroup(group);
    return result;
}

void JobQueue::AttachJobs(JobEntry* first, JobEntry* last, JobGroup* dependsOn, int dependsOnVersion)
{
    for (;;)
    {
        if (!IsRealDependency(dependsOn))
        {
            PushJobs(first, last);
            return;
        }
        AtomicNode* head;
        std::uint64_t tag;
        dependsOn->jobs.Load(head, tag);
        if (JobTagIsNotStarted(tag, dependsOnVersion))
        {
            if (head != nullptr && dependsOn->jobs.TakeIfHead(head, tag) != nullptr)
            {
                // The dependency is ours to start: ours wait as its continuations, and its own
                // jobs go on towards its own dependency.
                if (!dependsOn->jobs.Add(first, last, tag + 1))
                    PushJobs(first, last);
                first = static_cast<JobEntry*>(head);
                last = dependsOn->lastJob;
                const int nextVersion = dependsOn->dependsOnVersion;
                dependsOn = dependsOn->dependsOn;
                dependsOnVersion = nextVersion;
                continue;
            }
            if (!dependsOn->jobs.Add(first, last, tag + 1))
                PushJobs(first, last);
            return;
        }
        if (JobTagIsRunning(tag, dependsOnVersion))
        {
            if (!dependsOn->jobs.Add(first, last, tag))
                PushJobs(first, last);
            return;
        }
        PushJobs(first, last);
        return;
    }
}

void JobQueue::HelpUntilDone(JobGroup* group, int version)
{
    for (;;)
    {
        AtomicNode* head;
        std::uint64_t tag;
        group->jobs.Load(head, tag);
        if (JobTagIsNotStarted(tag, version))
        {
            if (head != nullptr)
                RunGroup(group, static_cast<JobEntry*>(head), tag, 1, true);
            continue;
        }
        if (!JobTagIsRunning(tag, version))
            return;
        if (JobEntry* job = static_cast<JobEntry*>(m_JobStack->Pop()))
            ExecuteJob(job, job->group->jobs.LoadTag() + 1, 1);
        else
            SpinPause();
    }
}

int JobQueue::ExecuteJob(JobEntry* job, std::uint64_t newTag, std::uint32_t decrement)
{
    m_PendingJobs.fetch_sub(1);
    JobGroup* group = job->group;
    if (IsRealDependency(group->dependsOn))
        HelpUntilDone(group->dependsOn, group->dependsOnVersion);

    CallJob(job);

    const JobFunc completionFunc = group->completionFunc;
    std::uint32_t count = group->count.fetch_sub(decrement) - decrement;
    if ((count & kJobGroupCountMask) == 1 && completionFunc != nullptr)
    {
        completionFunc(group->completionUserData);
        count = group->count.fetch_sub(1) - 1;
    }
    if ((count & kJobGroupCountMask) != 0)
    {
        ReleaseJobEntry(job);
        return 0;
    }

    JobEntry* continuations = static_cast<JobEntry*>(group->jobs.Clear(newTag));
    // From here on a waiter may see the group done; only a count of 0 makes it ours to recycle,
    // otherwise the thread that clears the queued bit recycles it.
    if (count == 0)
        ReleaseJobGroup(group);
    ReleaseContinuations(continuations);
    ReleaseJobEntry(job);
    return 1;
}

void JobQueue::ReleaseContinuations(JobEntry* chain)
{
    JobEntry* first = nullptr;
    JobEntry* last = nullptr;
    int count = 0;
    while (chain != nullptr)
    {
        JobEntry* next = chain->NextEntry();
        if ((chain->indexWord & kJobKindMask) == kJobKindSingle && chain->jobFunc == &SemaphorePostJob)
        {
            SemaphorePostJob(chain->userData);
            ReleaseJobEntry(chain);
        }
        else
        {
            chain->SetNext(first);
            first = chain;
            if (last == nullptr)
                last = chain;
            ++count;
        }
        chain = next;
    }
    if (first == nullptr)
        return;
    PushJobs(first, last);
    WakeWorkers(count < m_ThreadCount ? count : m_ThreadCount);
}

bool JobQueue::ExecuteOneJob()
{
    if (JobEntry* job = static_cast<JobEntry*>(m_JobStack->Pop()))
    {
        ExecuteJob(job, job->group->jobs.LoadTag() + 1, 1);
        return true;
    }
    return TakeGroupFromQueue();
}

// ---- Waiting ----

bool JobQueue::SpinWhileRunning(const JobGroup* group, std::uint64_t runningTag) const
{
    // The last jobs of a group are often about to finish on the workers; blocking costs a
    // semaphore round trip that dwarfs them.
    return WatchBeforeBlocking([this, group, runningTag]
                               { return group->jobs.LoadTag() != runningTag || !m_JobStack->IsEmpty(); });
}

void JobQueue::WaitForGroup(JobGroup* group, int version)
{
    if (group == nullptr)
        return;
    AtomicNode* head;
    std::uint64_t tag;
    group->jobs.Load(head, tag);
    if (JobTagIsNotStarted(tag, version) && head != nullptr)
    {
        if (RunGroup(group, static_cast<JobEntry*>(head), tag, 1, true) == 1)
            return;
    }
    for (;;)
    {
        group->jobs.Load(head, tag);
        if (JobTagIsNotStarted(tag, version))
        {
            // Not started: take its jobs so that this thread and the workers can run them.
            if (head != nullptr)
                RunGroup(group, static_cast<JobEntry*>(head), tag, 1, false);
            continue;
        }
        if (!JobTagIsRunning(tag, version))
            return;
        if (JobEntry* job = static_cast<JobEntry*>(m_JobStack->Pop()))
        {
            ExecuteJob(job, job->group->jobs.LoadTag() + 1, 1);
            continue;
        }
        if (!CurrentThreadIsMainThread())
        {
            SpinPause();
            continue;
        }
        if (SpinWhileRunning(group, tag))
            continue;
        Semaphore* semaphore = GetWaitSemaphore();
        JobEntry* last = nullptr;
        JobEntry* wakeUp = semaphore != nullptr ? AcquireJobEntries(1, nullptr, last) : nullptr;
        if (wakeUp == nullptr)
        {
            SpinPause();
            continue;
        }
        wakeUp->jobFunc = &SemaphorePostJob;
        wakeUp->userData = semaphore;
        wakeUp->indexWord = kJobKindSingle;
        if (group->jobs.Add(wakeUp, wakeUp, tag))
            semaphore->WaitForSignal();
        else
            ReleaseJobEntry(wakeUp);
    }
}

// ---- The main queue ----

int ComputeJobWorkerThreadCount(int threadCount, int processorCount)
{
    if (threadCount == -1)
        threadCount = (processorCount < 1 ? 1 : processorCount) - 1;
    if (threadCount < 1)
        return 1;
    if (threadCount > JobQueue::kMaxWorkerThreads)
        return JobQueue::kMaxWorkerThreads;
    return threadCount;
}

bool CreateJobQueue(const char* name, const char* threadName, int threadCount, int processorCount)
{
    if (s_MainQueue != nullptr)
    {
        ReportLogMessage("The job queue already exists.", 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        return false;
    }
    if (!CreateJobPools())
        return false;
    const int processors = processorCount != 0 ? processorCount : GetProcessorCount();
    s_MainQueue = MOXEL_NEW(JobQueue, kMemJobScheduler, ComputeJobWorkerThreadCount(threadCount, processors),
                            JobQueue::kWorkerTempAllocatorSize, -1, name, threadName);
    return s_MainQueue != nullptr;
}

void DestroyJobQueue()
{
    if (s_MainQueue != nullptr)
    {
        s_MainQueue->Shutdown(kJobQueueStopNow);
        MOXEL_DELETE(s_MainQueue, kMemJobScheduler);
        s_MainQueue = nullptr;
    }
    DestroyJobPools();
    if (s_WaitSemaphore != nullptr)
    {
        MOXEL_DELETE(s_WaitSemaphore, kMemThread);
        s_WaitSemaphore = nullptr;
    }
}

JobQueue* GetJobQueue()
{
    return s_MainQueue;
}

int GetJobWorkerThreadCount()
{
    return s_MainQueue != nullptr ? s_MainQueue->GetThreadCount() : 0;
}

bool ExecuteOneJob()
{
    return s_MainQueue != nullptr && s_MainQueue->ExecuteOneJob();
}
