#pragma once
// The identity of threads and of the main thread. The main thread's identity is stored by a static
// initialiser and again by the runtime start-up, before any engine thread starts; every
// main-thread decision of the engine compares the caller's identity with it. Each thread caches
// the result of that comparison until the main thread's identity is stored again.

#include <pthread.h>

#include <atomic>

using ThreadId = pthread_t;

ThreadId GetCurrentThreadIdentity();
ThreadId GetMainThreadIdentity();
void SetMainThreadIdentity(ThreadId id);

namespace threadidentity
{
// Bumped whenever the main thread's identity is stored, so that every thread's cached answer is
// recomputed once afterwards. The allocators ask on every call, so the test is inline.
extern std::atomic<unsigned> g_IdentityGeneration;
inline thread_local unsigned t_CachedGeneration = 0;
inline thread_local bool t_CachedIsMainThread = false;
bool RefreshIsMainThread(unsigned generation);
} // namespace threadidentity

inline bool CurrentThreadIsMainThread()
{
    const unsigned generation = threadidentity::g_IdentityGeneration.load(std::memory_order_acquire);
    if (__builtin_expect(threadidentity::t_CachedGeneration == generation, 1))
        return threadidentity::t_CachedIsMainThread;
    return threadidentity::RefreshIsMainThread(generation);
}

// The cached answer alone: true only when this thread's cached result is current and says main
// thread. For fast paths that fall back to a route which asks CurrentThreadIsMainThread itself.
inline bool CurrentThreadIsKnownMainThread()
{
    return threadidentity::t_CachedGeneration ==
               threadidentity::g_IdentityGeneration.load(std::memory_order_acquire) &&
           threadidentity::t_CachedIsMainThread;
}
