#pragma once
// PreloadManager: the one place where asynchronous loading work is serialised. Operations are
// queued from the main thread; the "MoxelPreload" thread takes them one at a time, highest
// priority first (ties in queue order), and runs their background parts; the main thread then
// integrates and completes them strictly in the order the thread took them, within a per-frame
// budget that follows the thread's priority.
//
// Contract: the main thread queues (AddToQueue), drives the integration once per frame
// (UpdatePreloading), may block until everything is done (WaitForAllOperations) and stops the
// thread (Stop). The thread starts only when an integration step finds queued work. An operation
// that refuses activation blocks every operation behind it until a blocking wait or the stop
// forces it through.

#include <cstdint>

#include "Runtime/Assets/PreloadOperation.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

// Main-thread integration budget per frame for a preload-thread priority: 2 ms at 0, 4 ms at 1,
// 10 ms at 2, 50 ms at 4 and 4 ms for any other value.
int GetPreloadTimeSliceMs(int priority);

class PreloadManager
{
public:
    static constexpr unsigned kThreadStackSize = 131072;
    static constexpr size_t kThreadTempAllocatorSize = 262144;
    // IntegrateStep flags. Forced (the stop sequence): never start the thread and complete the head
    // even when it refuses activation. Waiting (the blocking wait): complete it even then.
    static constexpr int kIntegrateForced = 1;
    static constexpr int kIntegrateWaiting = 2;
    static constexpr int kWaitStepBudgetMs = 16;
    static constexpr int kStopStepBudgetMs = 2147483647;
    static constexpr double kStepSleepSeconds = 0.01;

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference on the operation and queues it; the next integration step starts the
    // thread when it is not running. Any thread.
    void AddToQueue(PreloadOperation* operation);
    // The main-thread step of one frame.
    void UpdatePreloading();
    // Main thread: integrates until both lists are empty, also through operations that refuse
    // activation. Refused, with an error, while the thread waits for the operation being completed
    // (that wait could never end).
    void WaitForAllOperations();
    // One main-thread step on the head of the integration queue; true when it completed one.
    bool IntegrateStep(int flags, int budgetMs);
    bool IsLoadingOrQueued();
    // Operations queued and not yet completed, in both lists.
    size_t GetQueuedOperationCount();
    // Applied at once when the thread runs.
    void SetThreadPriority(int priority) { m_Thread.SetPriority(priority); }
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // Stops the thread: the operations it took are completed, those never taken are cancelled
    // without their callbacks; the manager stays usable and starts a new thread on demand.
    void Stop();
    // With it set, Stop completes nothing the thread took.
    void SetAbandonIntegration(bool abandon) { m_AbandonIntegration = abandon; }

    // The thread start of IntegrateStep: only with queued work, never when forced.
    void StartThreadIfNeeded(bool forced);
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    void AddToIntegrationQueue(PreloadOperation* operation);
    PreloadOperation* PeekIntegrationQueue();
    void PopIntegrationQueue();
    // One round of the thread's loop; false once the thread is to quit.
    bool RunNextOperation();

private:
    static void* PreloadThreadLoop(void* userData);
    // Preload thread: the highest-priority pending operation, moved to the integration queue.
    PreloadOperation* PopNextOperation();

    Thread m_Thread;
    // Recreated by Stop so that stale posts are forgotten; label Thread.
    Semaphore* m_WorkSemaphore;
    Semaphore m_CompletionSemaphore;
    Mutex m_QueueMutex;
    // Whoever holds it keeps the thread from starting another operation.
    Mutex m_PauseMutex;
    dynamic_array<PreloadOperation*> m_PendingOperations;
    dynamic_array<PreloadOperation*> m_IntegrationQueue;
    bool m_AbandonIntegration;
    // The operation being completed while the thread waits for it; main thread only.
    PreloadOperation* m_CompletingHeldOperation;
};

// The singleton, made on first use (from any thread; the other members are for the main thread
// unless they say otherwise).
PreloadManager* GetPreloadManager();
// Null until the first GetPreloadManager and after DestroyPreloadManager.
PreloadManager* GetPreloadManagerIfExists();
void StopPreloadManager();
void DestroyPreloadManager();
// Tells the persistent manager to stop loading, then stops without completing taken operations;
// the manager's destruction drops them without their callbacks.
void AbandonPreloadManager();
