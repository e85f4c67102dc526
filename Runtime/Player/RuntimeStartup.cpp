#include "Runtime/Player/RuntimeStartup.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ThreadIdentity.h"

void InitializeRuntime()
{
    // Every main-thread test of the allocators compares against this identity, so it is stored
    // before the allocators are built.
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
}

void CleanupRuntime()
{
    GetMemoryManager().FrameMaintenance(true);
}
