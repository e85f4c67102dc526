#include "Runtime/Threads/Thread.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include <sched.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The join reports carry no file name, only these fixed line numbers, so that log filters and
// tools matching on them keep working whatever the source layout.
constexpr int kSelfJoinReportLine = 80;
constexpr int kJoinFailedReportLine = 87;

const char* DisplayName(const char* name)
{
    return name != nullptr ? name : "";
}
} // namespace

int GetSchedulerPriorityForLevel(int level, int minimum, int maximum, int normal)
{
    switch (level)
    {
    case kThreadPriorityNormal:
        return normal;
    case kThreadPriorityHighest:
        return maximum;
    case kThreadPriorityBelowNormal:
        // Integer division truncates toward zero, also when normal lies below the minimum.
        return minimum + (normal - minimum) / 2;
    default:
        return minimum;
    }
}

bool Thread::Run(EntryFunction entry, void* userData, unsigned stackSize, int processor)
{
    if (entry == nullptr)
    {
        core::string message =
            FormatString("Failed to create thread '%s' (no entry function)", DisplayName(m_Name));
        ErrorString(message.c_str());
        return false;
    }
    m_QuitRequested.store(false, std::memory_order_seq_cst);
    m_EntryPoint = entry;
    m_UserData = userData;
    m_Processor = processor;
    m_DefaultPriority = 0;
    m_Running.store(true, std::memory_order_seq_cst);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    // Created straight into m_Thread so that the body can already recognise its own handle.
    const int result = pthread_create(&m_Thread, &attributes, &Thread::ThreadMain, this);
    pthread_attr_destroy(&attributes);

    if (result != 0)
    {
        m_Thread = 0;
        m_Running.store(false, std::memory_order_seq_cst);
        char reason[256];
        const char* reasonText = strerror_r(result, reason, sizeof(reason));
        core::string message =
            FormatString("Failed to create thread '%s' (%s)", DisplayName(m_Name), reasonText);
        ErrorString(message.c_str());
        return false;
    }

    if (m_Priority != kThreadPriorityNormal)
        ApplyPriority();
    return true;
}

void* Thread::ThreadMain(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    GetMemoryManager().ThreadInitialize(thread->m_TempAllocatorSize);

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // The owner may destroy the object as soon as it sees running false: do not touch it again.
    thread->m_Running.store(false, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);

    GetMemoryManager().ThreadCleanup();
    return result;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (signalQuit && m_Running.load(std::memory_order_seq_cst))
        SignalQuit();

    if (m_Thread != 0 && pthread_equal(m_Thread, pthread_self()))
    {
        core::string message = FormatString("***Thread '%s' tried to join itself!***", DisplayName(m_Name));
        ReportLogMessage(message.c_str(), 0, "", kSelfJoinReportLine, kLogModeError, 0, 0, 0);
        return;
    }

    if (m_Thread != 0)
    {
        const int result = pthread_join(m_Thread, nullptr);
        if (result != 0)
        {
            core::string message = FormatString("Error joining threads: %d", result);
            ReportLogMessage(message.c_str(), 0, "", kJoinFailedReportLine, kLogModeError, 0, 0, 0);
        }
        m_Thread = 0;
    }
    m_Running.store(false, std::memory_order_seq_cst);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void Thread::SetPriority(int priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (m_Running.load(std::memory_order_seq_cst) && m_Thread != 0)
        ApplyPriority();
}

void Thread::ApplyPriority()
{
    int policy = 0;
    sched_param parameter{};
    if (pthread_getschedparam(m_Thread, &policy, &parameter) != 0)
        return;

    const int target = GetSchedulerPriorityForLevel(m_Priority, sched_get_priority_min(policy),
                                                    sched_get_priority_max(policy), m_DefaultPriority);
    if (parameter.sched_priority == target)
        return;
    parameter.sched_priority = target;
    pthread_setschedparam(m_Thread, policy, &parameter);
}

void Thread::Sleep(double seconds)
{
    // NaN and infinities cannot be converted to an interval; like a negative time they end at once.
    if (!std::isfinite(seconds))
        return;

    float single = static_cast<float>(seconds);
    if (single < 0.0f)
        single -= 0.99999994f;

    // Whole seconds outside what time_t holds cannot be converted without overflow: a long negative
    // time ends at once and a long positive one sleeps the longest interval there is.
    constexpr float kLongestSeconds = static_cast<float>(std::numeric_limits<time_t>::max());
    if (single <= -kLongestSeconds)
        return;
    timespec interval{};
    if (single >= kLongestSeconds)
    {
        interval.tv_sec = std::numeric_limits<time_t>::max();
    }
    else
    {
        const time_t whole = static_cast<time_t>(single);
        const long microseconds = static_cast<long>((seconds - static_cast<double>(whole)) * 1000000.0);
        interval.tv_sec = whole;
        interval.tv_nsec = microseconds * 1000;
    }
    nanosleep(&interval, nullptr);
}

ThreadId Thread::GetCurrentThreadID()
{
    return GetCurrentThreadIdentity();
}
