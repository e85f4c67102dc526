#pragma once
// The identity of threads and of the main thread. The main thread's identity is stored by a static
// initialiser and again by the runtime start-up, before any engine thread starts; every
// main-thread decision of the engine compares the caller's identity with it. Each thread caches
// the result of that comparison until the main thread's identity is stored again.

#include <pthread.h>

using ThreadId = pthread_t;

ThreadId GetCurrentThreadIdentity();
ThreadId GetMainThreadIdentity();
void SetMainThreadIdentity(ThreadId id);
bool CurrentThreadIsMainThread();
