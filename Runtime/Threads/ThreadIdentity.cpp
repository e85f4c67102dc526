#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
// Written before other threads exist and read freely afterwards.
ThreadId s_MainThreadId = pthread_self();
} // namespace

std::atomic<unsigned> threadidentity::g_IdentityGeneration{1};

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
    threadidentity::g_IdentityGeneration.fetch_add(1, std::memory_order_release);
}

bool threadidentity::RefreshIsMainThread(unsigned generation)
{
    t_CachedIsMainThread = pthread_equal(pthread_self(), s_MainThreadId) != 0;
    t_CachedGeneration = generation;
    return t_CachedIsMainThread;
}
