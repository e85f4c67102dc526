#pragma once
// Test support for the temporary allocators: the recording allocator that stands behind their
// overflow label, a worker-thread runner and fill patterns.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/Support/RecordingAllocator.h"

// Runs body on a plain thread (not the main thread, without a stack allocator) and waits for it.
template <class Body>
void RunOnWorkerThread(Body body)
{
    std::thread worker(body);
    worker.join();
}

inline bool IsAlignedTo(const void* ptr, size_t align)
{
    return reinterpret_cast<std::uintptr_t>(ptr) % align == 0;
}

// Fills a block with bytes derived from seed, and checks them later.
inline void FillPattern(void* block, size_t size, std::uint32_t seed)
{
    auto* bytes = static_cast<std::uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed * 131u + i * 7u + (i >> 8));
}

inline bool HasPattern(const void* block, size_t size, std::uint32_t seed)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != static_cast<std::uint8_t>(seed * 131u + i * 7u + (i >> 8)))
            return false;
    }
    return true;
}
