#pragma once
// Registration of the allocator cases. Each case is registered once for the engine heap and once
// for glibc and every available anchor, as "<case>/<heap>", so that one run holds every pair.
// Call on the main thread after the runtime's allocators are initialised.

#include "Tools/Benchmarks/CoreRuntime/AnchorAllocators.h"

void RegisterSmallAllocationBenchmarks(const AnchorAllocators& anchors);
void RegisterCrossThreadFreeBenchmarks(const AnchorAllocators& anchors);
