#include "Runtime/Time/TimeSource.h"

#include <atomic>
#include <ctime>

#include "Runtime/Threads/Thread.h"

namespace
{
double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The first reading; a negative value until it is taken. Two threads making the first reading
// at once agree on one of them.
std::atomic<double> s_StartupBase{-1.0};

double StartupClock(void*)
{
    return TimeSinceStartup();
}

void ThreadSleep(double seconds, void*)
{
    Thread::Sleep(seconds);
}
} // namespace

double TimeSinceStartup()
{
    const double now = MonotonicSeconds();
    double base = s_StartupBase.load(std::memory_order_acquire);
    if (base < 0.0)
    {
        double expected = -1.0;
        if (s_StartupBase.compare_exchange_strong(expected, now, std::memory_order_acq_rel))
            return 0.0;
        base = expected;
    }
    return now - base;
}

TimeSource GetStartupTimeSource()
{
    return {&StartupClock, &ThreadSleep, nullptr};
}
