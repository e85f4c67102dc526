#pragma once
// A buddy allocator of offsets: it hands out power-of-two blocks of a range made of a number of
// largest blocks, splitting larger free blocks and merging freed buddies again. It manages offsets
// only; the memory (device memory chunks, for the Vulkan device's sub-allocator) is the caller's.
// Allocate and Free are lock-free and may be called from any thread; Init and Destroy not.
//
// It stays in the graphics helpers' folder but builds into the graphics device's library (see
// Tools/Layers.txt): the Vulkan device, below the helpers, carves its device memory with it.
//
// A handle holds the block's level plus 1 in bits 26-31 and its byte offset in bits 0-25, so the
// whole range must stay below 64 MiB; 0 is no block. Two buddies freed at the same moment may stay
// apart (a later free of either's neighbour does not merge them): the range stays correct, only
// less whole.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class BuddyAllocator
{
public:
    static constexpr int kOffsetBits = 26;
    static constexpr std::uint32_t kOffsetMask = (1u << kOffsetBits) - 1;

    BuddyAllocator() = default;
    ~BuddyAllocator() { Destroy(); }
    BuddyAllocator(const BuddyAllocator&) = delete;
    BuddyAllocator& operator=(const BuddyAllocator&) = delete;

    // Both block sizes are rounded up to powers of two, the largest at least the smallest. False
    // (and nothing usable) when a size is 0 or the range would not fit the handle's offset bits.
    bool Init(MemLabelIdentifier label, std::uint32_t smallestBlock, std::uint32_t largestBlock,
                    std::uint32_t largestBlockCount);
    void Destroy();

    // A handle of a free block of at least size bytes; 0 when none is free or size is 0 or above
    // the largest block.
    std::uint32_t Allocate(std::uint64_t size);
    // Gives the block back; handles that name no block of this allocator are ignored.
    void Free(std::uint32_t handle);

    // 1 << (level + log2 of the smallest block); 0 for handles below 2^26.
    std::uint32_t GetSize(std::uint32_t handle) const;
    static std::uint32_t GetOffset(std::uint32_t handle) { return handle & kOffsetMask; }

    // Every largest block is whole and free (no block handed out, every split merged back).
    bool IsEmpty() const;
    std::uint32_t GetSmallestBlock() const { return 1u << m_SmallestLog2; }
    std::uint32_t GetLargestBlock() const { return 1u << (m_SmallestLog2 + m_LevelCount - 1); }
    int GetLevelCount() const { return m_LevelCount; }

private:
    typedef std::atomic<std::uint64_t> Word;

    // Claims any free block of the level; its index, or -1.
    std::int64_t ClaimAny(int level);
    // Claims the given block when it is free.
    bool Claim(int level, std::uint64_t index);
    void Release(int level, std::uint64_t index);
    std::uint64_t BlockCount(int level) const { return m_BlockCounts[level]; }

    MemLabelIdentifier m_Label = kMemDefault;
    int m_SmallestLog2 = 0;
    int m_LevelCount = 0;
    // One bit per block of each level, set while the block is free, and a count of set bits that
    // lets an allocation skip levels with nothing free.
    Word* m_FreeBits[32] = {};
    std::uint64_t m_BlockCounts[32] = {};
    std::atomic<std::int64_t> m_FreeCounts[32] = {};
};
