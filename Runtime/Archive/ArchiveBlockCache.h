#pragma once
// One decoded block (or, for a streamed block, one window of it) in an ArchiveStorageReader's
// shared cache. Internal to the reader. An entry with users is never given to another block;
// busy is held while the entry is filled and, for streamed blocks, while one reader copies from
// it. blockIndex and stamp change only under the reader's cache lock.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

struct ArchiveBlockCacheEntry
{
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;

    std::uint32_t blockIndex = kNoBlock;
    // Offset inside the block of data's first byte (0 for whole blocks).
    std::uint32_t position = 0;
    dynamic_array<std::uint8_t> data;
    std::atomic<std::int32_t> users{0};
    std::atomic<std::int32_t> busy{0};
    std::int32_t stamp = 0;
    void* streamState = nullptr;
    // The compression type whose decompressor made streamState.
    int streamType = -1;
    dynamic_array<std::uint8_t> input;
    std::uint32_t inputConsumed = 0;
    // Compressed bytes of a streamed block read so far.
    std::uint32_t inputTotal = 0;

    bool TryTakeBusy()
    {
        std::int32_t expected = 0;
        return busy.compare_exchange_strong(expected, 1, std::memory_order_acquire);
    }
    void ReleaseBusy() { busy.store(0, std::memory_order_release); }
};
