#include "Runtime/Assets/PreloadOperation.h"

#include <time.h>

namespace
{
std::int64_t MonotonicNanoseconds()
{
    // A monotonic clock: a wall-clock step must not stretch or cut a frame's budget.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::atomic<PreloadClockFunction> s_Clock{&MonotonicNanoseconds};
} // namespace

std::int64_t GetPreloadClockNanoseconds()
{
    return s_Clock.load(std::memory_order_relaxed)();
}

PreloadClockFunction SetPreloadClock(PreloadClockFunction clock)
{
    return s_Clock.exchange(clock != nullptr ? clock : &MonotonicNanoseconds);
}

PreloadOperation::PreloadOperation(MemLabelIdentifier label)
    : AsyncOperation(label), m_StartTime(0), m_IncrementalTime(0), m_PerformTime(0), m_State(kStateQueued),
      m_Priority(0), m_Progress(0.0f)
{
}

void PreloadOperation::ReportTimings(float performMs, float completionMs, float incrementalMs, float totalMs)
{
    (void)performMs;
    (void)completionMs;
    (void)incrementalMs;
    (void)totalMs;
}

bool PreloadOperation::IntegrateIncrementally(int budgetMs)
{
    (void)budgetMs;
    return true;
}

core::string PreloadOperation::GetDescription() const
{
    return core::string(kMemString);
}

void PreloadOperation::SetState(std::int32_t state)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_State.store(state, std::memory_order_seq_cst);
}

void PreloadOperation::FinishWithoutLoading()
{
    SetProgress(1.0f);
    SetState(kStatePerformed);
    SetState(kStateDone);
}
