#pragma once
// What kind of build and routing the tests run in, for tests whose observations differ by them: a
// sanitizer build serves every label from the system heap unless started with
// MOXEL_SYSTEM_HEAP_ALLOCATOR=0 (child processes inherit the choice), and the sanitizers reserve address space and
// intercept the system heap themselves.

#include "Runtime/Allocator/MemoryManager.h"

inline bool RunsOnTheSystemHeap()
{
    return GetMemoryManager().IsSystemHeapMode();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizerBuild = true;
#else
constexpr bool kAddressSanitizerBuild = false;
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizerBuild = true;
#else
constexpr bool kThreadSanitizerBuild = false;
#endif

constexpr bool kSanitizerBuild = kAddressSanitizerBuild || kThreadSanitizerBuild;
