#pragma once
// One decoded block (or, for a streamed block, one window of it) in an ArchiveStorageReader's
// shared cache. Internal to the reader. An entry with users is never given to another block;
// busy is held while the entry is filled and, for streamed blocks, while one reader copies from
// it. blockIndex and stamp change only under the reader's cache lock.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"

// A byte buffer whose size changes without touching the bytes: decoded blocks are overwritten
// whole, so clearing them first would only cost time. Storage uses the label DynamicArray.
class ArchiveBlockBuffer
{
public:
    ArchiveBlockBuffer() = default;
    ~ArchiveBlockBuffer() { MOXEL_FREE(kMemDynamicArray, m_Bytes); }
    ArchiveBlockBuffer(const ArchiveBlockBuffer&) = delete;
    ArchiveBlockBuffer& operator=(const ArchiveBlockBuffer&) = delete;

    // Within the capacity the bytes stay; growing beyond it gives new storage whose bytes are
    // undefined until written (no caller needs the old ones then).
    bool resize(size_t size)
    {
        if (size > m_Capacity)
        {
            MOXEL_FREE(kMemDynamicArray, m_Bytes);
            m_Bytes = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemDynamicArray, size));
            m_Size = 0;
            m_Capacity = m_Bytes != nullptr ? size : 0;
            if (m_Bytes == nullptr)
                return false;
        }
        m_Size = size;
        return true;
    }
    size_t size() const { return m_Size; }
    std::uint8_t* data() { return m_Bytes; }
    const std::uint8_t* data() const { return m_Bytes; }

private:
    std::uint8_t* m_Bytes = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

struct ArchiveBlockCacheEntry
{
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;

    std::uint32_t blockIndex = kNoBlock;
    // Offset inside the block of data's first byte (0 for whole blocks).
    std::uint32_t position = 0;
    ArchiveBlockBuffer data;
    std::atomic<std::int32_t> users{0};
    std::atomic<std::int32_t> busy{0};
    std::int32_t stamp = 0;
    void* streamState = nullptr;
    // The compression type whose decompressor made streamState.
    int streamType = -1;
    ArchiveBlockBuffer input;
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
