// Entry point of every unit-test executable: brings the runtime up the way the player's start-up
// does (main-thread identity, then the main thread's allocators) before GoogleTest runs, so that
// tests see the same memory routing as the engine.

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ThreadIdentity.h"

// Tests of out-of-memory handling need a failed request to come back as null, as the system heap
// does, rather than the sanitizer stopping the process. The sanitizer keeps no record of dynamic
// thread-local blocks: Mesa unloads its drivers with the last GL context, the records of the
// drivers' blocks then point at freed memory, and the leak checker's tracer faulted walking them at
// exit after every case had passed (under either heap, depending on layout). The blocks are heap
// blocks glibc allocates, reachable from the threads' static blocks, so the leak check still scans
// them. Weak, so that one test executable can add options of its own (keeping these).
extern "C" __attribute__((weak)) const char* __asan_default_options()
{
    return "allocator_may_return_null=1:intercept_tls_get_addr=0";
}

extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace
{
constexpr int kEveryCaseSkippedStatus = 77;
}

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // CTest runs a suite per process and reports this status as skipped (SKIP_RETURN_CODE): a
    // run in which every selected case skipped itself tested nothing.
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (result == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
        return kEveryCaseSkippedStatus;
    return result;
}
