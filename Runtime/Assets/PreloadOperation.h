#pragma once
// PreloadOperation: one unit of asynchronous loading work run by the PreloadManager: a background
// part on the preload thread (RunOnPreloadThread), then on the main thread an incremental part
// within a per-frame budget (IntegrateIncrementally) and a final step (CompleteOnMainThread),
// after which the operation is done and its completion callback has run.
//
// Contract: the state goes 0 (queued) -> 1 (background part finished) -> 2 (done); each change is
// preceded by a full fence, so the main thread may read the state, the progress and the priority
// without a lock while the preload thread works. Operations are reference counted (AsyncOperation):
// queueing adds the manager's reference, which it drops once the operation is completed or
// cancelled.

#include <atomic>
#include <cstdint>

#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Core/Containers/String.h"

// Nanoseconds of a clock that never steps backwards; the budgets and timings use it.
std::int64_t GetPreloadClockNanoseconds();
// Replaces the clock of GetPreloadClockNanoseconds (null restores the monotonic system clock) and
// returns the function in use before. Tests drive the budgets with a clock of their own; the
// function is called from the main and the preload thread.
typedef std::int64_t (*PreloadClockFunction)();
PreloadClockFunction SetPreloadClock(PreloadClockFunction clock);

class PreloadOperation : public AsyncOperation
{
public:
    enum State : std::int32_t
    {
        kStateQueued = 0,
        kStatePerformed = 1,
        kStateDone = 2,
    };

    explicit PreloadOperation(MemLabelIdentifier label);

    bool IsDone() const override { return GetState() == kStateDone; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Millisecond timings of the finished operation: background part, final step, incremental
    // integration total and start to finish.
    virtual void ReportTimings(float performMs, float completionMs, float incrementalMs, float totalMs);
    // Preload thread: the background part.
    virtual void RunOnPreloadThread() = 0;
    // Main thread, also while the background part still runs; true once nothing is left to do.
    virtual bool IntegrateIncrementally(int budgetMs);
    // Main thread, once, after the background part and the incremental part.
    virtual void CompleteOnMainThread() {}
    // True makes the next frame wait for every queued operation.
    virtual bool DemandsImmediateCompletion() const { return false; }
    // False makes the preload thread wait after this operation's background part until the main
    // thread has completed it.
    virtual bool LetsThreadContinue() const { return true; }
    virtual core::string GetDescription() const;

    std::int32_t GetState() const { return m_State.load(std::memory_order_seq_cst); }
    // Full fence, then the new state.
    void SetState(std::int32_t state);
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

    // Completes an operation that has nothing to load without queueing it: progress 1, then the
    // states 1 and 2.
    void FinishWithoutLoading();

    // Timings kept by the manager (nanoseconds).
    std::int64_t m_StartTime;
    std::int64_t m_IncrementalTime;
    std::int64_t m_PerformTime;

protected:
    ~PreloadOperation() override = default;

private:
    std::atomic<std::int32_t> m_State;
    std::atomic<int> m_Priority;
    std::atomic<float> m_Progress;
};
