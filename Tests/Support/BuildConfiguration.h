#pragma once
// What kind of build the tests run in, for tests whose observations differ by build: the
// system-heap build serves every label from the system heap, and the sanitizers reserve address
// space and intercept the system heap themselves.

#if MOXEL_SYSTEM_HEAP_ALLOCATOR
constexpr bool kSystemHeapBuild = true;
#else
constexpr bool kSystemHeapBuild = false;
#endif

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
