// Entry point of every unit-test executable: brings the runtime up the way the player's start-up
// does (main-thread identity, then the main thread's allocators) before GoogleTest runs, so that
// tests see the same memory routing as the engine.

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ThreadIdentity.h"

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
