#include "Runtime/Threads/ThreadIdentity.h"

#include <atomic>

namespace
{
// Written before other threads exist and read freely afterwards.
ThreadId s_MainThreadId = pthread_self();
// Bumped whenever the main thread's identity is stored, so that every thread's cached answer of
// CurrentThreadIsMainThread is recomputed once afterwards. The allocators ask on every call.
std::atomic<unsigned> s_IdentityGeneration{1};
thread_local unsigned t_CachedGeneration = 0;
thread_local bool t_CachedIsMainThread = false;
} // namespace

ThreadId GetCurrentThreadIdentity()
{
    return pthread_self();
}

ThreadId GetMainThreadIdentity()
{
    return s_MainThreadId;
}

void SetMainThreadIdentity(ThreadId id)
{
    s_MainThreadId = id;
    s_IdentityGeneration.fetch_add(1, std::memory_order_release);
}

bool CurrentThreadIsMainThread()
{
    const unsigned generation = s_IdentityGeneration.load(std::memory_order_acquire);
    if (t_CachedGeneration != generation)
    {
        t_CachedIsMainThread = pthread_equal(pthread_self(), s_MainThreadId) != 0;
        t_CachedGeneration = generation;
    }
    return t_CachedIsMainThread;
}
