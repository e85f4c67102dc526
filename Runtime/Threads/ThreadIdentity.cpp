#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
// Written before other threads exist and read freely afterwards.
ThreadId s_MainThreadId = pthread_self();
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
}

bool CurrentThreadIsMainThread()
{
    return pthread_equal(pthread_self(), s_MainThreadId) != 0;
}
