#include "Runtime/Assets/PreloadManager.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Assets/PreloadModuleHooks.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// Background jobs queue their loads through GetPreloadManager while the main thread may be making
// the manager: it is published atomically.
std::atomic<PreloadManager*> s_PreloadManager{nullptr};

// The player loop's preloading step: one frame of integration.
void UpdatePreloadingStep()
{
    GetPreloadManager()->UpdatePreloading();
}

void InstallPreloadingStep(void*)
{
    GetPlayerLoopCallbacks().UpdatePreloading = &UpdatePreloadingStep;
}

void RemovePreloadingStep(void*)
{
    GetPlayerLoopCallbacks().UpdatePreloading = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_PreloadingStepEntry(&InstallPreloadingStep, &RemovePreloadingStep);

float NanosecondsToMs(std::int64_t nanoseconds)
{
    return static_cast<float>(static_cast<double>(nanoseconds) * 1e-9 * 1000.0);
}
} // namespace

int GetPreloadTimeSliceMs(int priority)
{
    switch (priority)
    {
    case kThreadPriorityLowest:
        return 2;
    case kThreadPriorityNormal:
        return 10;
    case kThreadPriorityHighest:
        return 50;
    default:
        return 4;
    }
}

PreloadManager::PreloadManager()
    : m_Thread(), m_WorkSemaphore(MOXEL_NEW(Semaphore, kMemThread)), m_CompletionSemaphore(), m_QueueMutex(),
      m_PauseMutex(), m_PendingOperations(kMemDynamicArray), m_IntegrationQueue(kMemDynamicArray),
      m_AbandonIntegration(false), m_CompletingHeldOperation(nullptr)
{
    m_Thread.SetName("MoxelPreload");
    m_Thread.SetPriority(kThreadPriorityBelowNormal);
}

PreloadManager::~PreloadManager()
{
    Stop();
    // Left only by an abandoned stop: dropped like cancelled operations, never completed.
    for (PreloadOperation* operation : m_IntegrationQueue)
    {
        operation->CancelCoroutineCallback();
        operation->Release();
    }
    m_IntegrationQueue.clear();
    MOXEL_DELETE(m_WorkSemaphore, kMemThread);
}

void PreloadManager::AddToQueue(PreloadOperation* operation)
{
    if (operation == nullptr)
        return;
    Mutex::AutoLock lock(m_QueueMutex);
    operation->Retain();
    m_PendingOperations.push_back(operation);
    m_WorkSemaphore->Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_PendingOperations.empty() || !m_IntegrationQueue.empty();
}

size_t PreloadManager::GetQueuedOperationCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_PendingOperations.size() + m_IntegrationQueue.size();
}

void PreloadManager::AddToIntegrationQueue(PreloadOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    m_IntegrationQueue.push_back(operation);
}

PreloadOperation* PreloadManager::PeekIntegrationQueue()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_IntegrationQueue.empty() ? nullptr : m_IntegrationQueue[0];
}

void PreloadManager::PopIntegrationQueue()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (!m_IntegrationQueue.empty())
        m_IntegrationQueue.erase(m_IntegrationQueue.begin());
}

PreloadOperation* PreloadManager::PopNextOperation()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_PendingOperations.empty())
        return nullptr;
    size_t best = 0;
    int bestPriority = m_PendingOperations[0]->GetPriority();
    for (size_t i = 1; i < m_PendingOperations.size(); ++i)
    {
        // Strictly greater: among equal priorities the earliest queued wins.
        const int priority = m_PendingOperations[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadOperation* operation = m_PendingOperations[best];
    m_PendingOperations.erase(m_PendingOperations.begin() + best);
    m_IntegrationQueue.push_back(operation);
    return operation;
}

void* PreloadManager::PreloadThreadLoop(void* userData)
{
    PreloadManager* manager = static_cast<PreloadManager*>(userData);
    while (manager->RunNextOperation())
    {
    }
    return nullptr;
}

bool PreloadManager::RunNextOperation()
{
    // A failed wait has been reported; the round goes on as if it had been signalled.
    m_WorkSemaphore->WaitForSignal();
    m_PauseMutex.Lock();
    m_PauseMutex.Unlock();
    GetGlobalCallbackLists().preloadOperationStarting.Invoke();
    if (m_Thread.IsQuitSignaled())
        return false;

    if (PreloadOperation* operation = PopNextOperation())
    {
        const std::int64_t start = GetPreloadClockNanoseconds();
        operation->m_StartTime = start;
        operation->RunOnPreloadThread();
        operation->m_PerformTime = GetPreloadClockNanoseconds() - start;
        // Asked before the state changes: from state 1 on the main thread may complete and drop it.
        const bool continues = operation->LetsThreadContinue();
        operation->SetState(PreloadOperation::kStatePerformed);
        if (!continues)
            m_CompletionSemaphore.WaitForSignal();
    }
    GetMemoryManager().TempAllocatorFrameMaintenance();
    return true;
}

void PreloadManager::StartThreadIfNeeded(bool forced)
{
    if (forced || m_Thread.IsRunning())
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_PendingOperations.empty())
            return;
    }
    m_Thread.SetTempAllocatorSize(kThreadTempAllocatorSize);
    m_Thread.Run(&PreloadThreadLoop, this, kThreadStackSize);
}

bool PreloadManager::IntegrateStep(int flags, int budgetMs)
{
    const bool forced = (flags & kIntegrateForced) != 0;
    StartThreadIfNeeded(forced);
    if (const AsyncUploadHooks* uploads = GetAsyncUploadHooks())
    {
        if (uploads->runFrameStep != nullptr)
            uploads->runFrameStep();
    }
    if (const ProceduralLoadHooks* procedural = GetProceduralLoadHooks())
    {
        if (procedural->runMainThreadUpdate != nullptr && ProceduralSystemHasPendingWork())
            procedural->runMainThreadUpdate(forced);
    }

    PreloadOperation* head = PeekIntegrationQueue();
    if (head == nullptr)
        return false;

    // Read before integrating: a state reached meanwhile waits for the next step.
    const std::int32_t state = head->GetState();
    const std::int64_t integrateStart = GetPreloadClockNanoseconds();
    const bool integrated = head->IntegrateIncrementally(budgetMs);
    head->m_IncrementalTime += GetPreloadClockNanoseconds() - integrateStart;
    if (!integrated || state != PreloadOperation::kStatePerformed)
        return false;
    if (!head->GetAllowSceneActivation() && (flags & (kIntegrateForced | kIntegrateWaiting)) == 0)
        return false;

    const std::int64_t completionStart = GetPreloadClockNanoseconds();
    PopIntegrationQueue();
    const bool threadWaits = !head->LetsThreadContinue();
    if (threadWaits)
        m_CompletingHeldOperation = head;
    head->CompleteOnMainThread();
    if (threadWaits)
    {
        m_CompletingHeldOperation = nullptr;
        m_CompletionSemaphore.Signal();
    }
    const std::int64_t end = GetPreloadClockNanoseconds();
    head->ReportTimings(NanosecondsToMs(head->m_PerformTime), NanosecondsToMs(end - completionStart),
                        NanosecondsToMs(head->m_IncrementalTime), NanosecondsToMs(end - head->m_StartTime));

    head->SetState(PreloadOperation::kStateDone);
    head->InvokeCoroutine();
    head->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool demandsCompletion = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadOperation* operation : m_PendingOperations)
            demandsCompletion = operation->DemandsImmediateCompletion() || demandsCompletion;
        for (PreloadOperation* operation : m_IntegrationQueue)
            demandsCompletion = operation->DemandsImmediateCompletion() || demandsCompletion;
    }
    if (demandsCompletion)
    {
        WaitForAllOperations();
        return;
    }

    const int budget = GetPreloadTimeSliceMs(GetThreadPriority());
    const std::int64_t start = GetPreloadClockNanoseconds();
    int remaining = budget;
    while (IntegrateStep(0, remaining))
    {
        const std::int64_t elapsedMs = (GetPreloadClockNanoseconds() - start) / 1000000;
        remaining = budget - static_cast<int>(elapsedMs);
        if (remaining <= 0)
            break;
    }
    GetGlobalCallbackLists().loadingProgressed.Invoke(false);
}

void PreloadManager::WaitForAllOperations()
{
    if (m_CompletingHeldOperation != nullptr)
    {
        // The thread waits for the operation being completed, so the queue behind it never moves.
        ErrorString("Cannot wait for all loading operations while completing an operation the preload thread "
                    "waits for.");
        return;
    }
    const int previousPriority = GetThreadPriority();
    SetThreadPriority(kThreadPriorityHighest);
    while (IsLoadingOrQueued())
    {
        IntegrateStep(kIntegrateWaiting, kWaitStepBudgetMs);
        Thread::Sleep(kStepSleepSeconds);
        GetGlobalCallbackLists().loadingProgressed.Invoke(IsLoadingOrQueued());
    }
    SetThreadPriority(previousPriority);
}

void PreloadManager::Stop()
{
    m_Thread.SignalQuit();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_WorkSemaphore->Signal();

    if (!m_AbandonIntegration)
    {
        while (m_Thread.IsRunning())
        {
            IntegrateStep(kIntegrateForced, kStopStepBudgetMs);
            Thread::Sleep(kStepSleepSeconds);
        }
        while (PeekIntegrationQueue() != nullptr)
            IntegrateStep(kIntegrateForced, kStopStepBudgetMs);
    }
    m_Thread.WaitForExit(false);

    // A fresh semaphore forgets the posts of the operations cancelled below and of the quit.
    MOXEL_DELETE(m_WorkSemaphore, kMemThread);
    m_WorkSemaphore = MOXEL_NEW(Semaphore, kMemThread);

    dynamic_array<PreloadOperation*> cancelled(kMemDynamicArray);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        cancelled.swap(m_PendingOperations);
    }
    for (PreloadOperation* operation : cancelled)
    {
        operation->CancelCoroutineCallback();
        operation->Release();
    }
}

PreloadManager* GetPreloadManager()
{
    PreloadManager* manager = s_PreloadManager.load(std::memory_order_acquire);
    if (manager != nullptr)
        return manager;
    PreloadManager* made = MOXEL_NEW(PreloadManager, kMemManager);
    if (s_PreloadManager.compare_exchange_strong(manager, made, std::memory_order_acq_rel))
        return made;
    // Another thread made it first.
    MOXEL_DELETE(made, kMemManager);
    return manager;
}

PreloadManager* GetPreloadManagerIfExists()
{
    return s_PreloadManager.load(std::memory_order_acquire);
}

void StopPreloadManager()
{
    if (PreloadManager* manager = GetPreloadManagerIfExists())
        manager->Stop();
}

void DestroyPreloadManager()
{
    PreloadManager* manager = GetPreloadManagerIfExists();
    if (manager == nullptr)
        return;
    manager->Stop();
    s_PreloadManager.store(nullptr, std::memory_order_release);
    MOXEL_DELETE(manager, kMemManager);
}

void AbandonPreloadManager()
{
    if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->StopLoading();
    PreloadManager* preload = GetPreloadManager();
    preload->SetAbandonIntegration(true);
    preload->Stop();
}
