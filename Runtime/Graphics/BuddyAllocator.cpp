#include "Runtime/Graphics/BuddyAllocator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
int CeilLog2(std::uint64_t value)
{
    int log2 = 0;
    while ((std::uint64_t(1) << log2) < value)
        ++log2;
    return log2;
}

constexpr std::uint64_t Bit(std::uint64_t index)
{
    return std::uint64_t(1) << (index & 63);
}
} // namespace

bool BuddyAllocator::Init(MemLabelIdentifier label, std::uint32_t smallestBlock, std::uint32_t largestBlock,
                                std::uint32_t largestBlockCount)
{
    Destroy();
    if (smallestBlock == 0 || largestBlock == 0 || largestBlockCount == 0)
        return false;
    const int smallestLog2 = CeilLog2(smallestBlock);
    int largestLog2 = CeilLog2(largestBlock);
    if (largestLog2 < smallestLog2)
        largestLog2 = smallestLog2;
    // Every offset of the range must fit the handle.
    if (largestLog2 >= kOffsetBits ||
        (std::uint64_t(largestBlockCount) << largestLog2) > (std::uint64_t(1) << kOffsetBits))
        return false;

    m_Label = label;
    m_SmallestLog2 = smallestLog2;
    m_LevelCount = largestLog2 - smallestLog2 + 1;
    for (int level = 0; level < m_LevelCount; ++level)
    {
        m_BlockCounts[level] = std::uint64_t(largestBlockCount) << (m_LevelCount - 1 - level);
        const std::uint64_t words = (m_BlockCounts[level] + 63) / 64;
        void* memory = MOXEL_MALLOC_ALIGNED(label, words * sizeof(Word), alignof(Word) < 16 ? 16 : alignof(Word));
        if (memory == nullptr)
        {
            Destroy();
            return false;
        }
        m_FreeBits[level] = static_cast<Word*>(memory);
        for (std::uint64_t i = 0; i < words; ++i)
            new (&m_FreeBits[level][i]) Word(0);
        m_FreeCounts[level].store(0, std::memory_order_relaxed);
    }
    // At first every largest block is free.
    const int top = m_LevelCount - 1;
    for (std::uint64_t index = 0; index < m_BlockCounts[top]; ++index)
        Release(top, index);
    return true;
}

void BuddyAllocator::Destroy()
{
    for (int level = 0; level < m_LevelCount; ++level)
    {
        MOXEL_FREE(m_Label, m_FreeBits[level]);
        m_FreeBits[level] = nullptr;
        m_BlockCounts[level] = 0;
        m_FreeCounts[level].store(0, std::memory_order_relaxed);
    }
    m_LevelCount = 0;
}

std::int64_t BuddyAllocator::ClaimAny(int level)
{
    if (m_FreeCounts[level].load(std::memory_order_acquire) <= 0)
        return -1;
    const std::uint64_t words = (BlockCount(level) + 63) / 64;
    for (std::uint64_t w = 0; w < words; ++w)
    {
        Word& word = m_FreeBits[level][w];
        std::uint64_t bits = word.load(std::memory_order_acquire);
        while (bits != 0)
        {
            const std::uint64_t bit = bits & (~bits + 1);
            if (word.compare_exchange_weak(bits, bits & ~bit, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                m_FreeCounts[level].fetch_sub(1, std::memory_order_relaxed);
                return static_cast<std::int64_t>(w * 64 + static_cast<std::uint64_t>(__builtin_ctzll(bit)));
            }
        }
    }
    return -1;
}

bool BuddyAllocator::Claim(int level, std::uint64_t index)
{
    Word& word = m_FreeBits[level][index / 64];
    const std::uint64_t bit = Bit(index);
    if ((word.fetch_and(~bit, std::memory_order_acq_rel) & bit) == 0)
        return false;
    m_FreeCounts[level].fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void BuddyAllocator::Release(int level, std::uint64_t index)
{
    m_FreeBits[level][index / 64].fetch_or(Bit(index), std::memory_order_acq_rel);
    m_FreeCounts[level].fetch_add(1, std::memory_order_release);
}

std::uint32_t BuddyAllocator::Allocate(std::uint64_t size)
{
    if (size == 0 || m_LevelCount == 0)
        return 0;
    const int sizeLog2 = CeilLog2(size);
    const int wanted = sizeLog2 <= m_SmallestLog2 ? 0 : sizeLog2 - m_SmallestLog2;
    if (wanted >= m_LevelCount)
        return 0;
    // The smallest free block at or above the wanted level, split down to it; each split frees the
    // upper half.
    for (int level = wanted; level < m_LevelCount; ++level)
    {
        std::int64_t claimed = ClaimAny(level);
        if (claimed < 0)
            continue;
        std::uint64_t index = static_cast<std::uint64_t>(claimed);
        for (int split = level; split > wanted; --split)
        {
            index *= 2;
            Release(split - 1, index + 1);
        }
        const std::uint64_t offset = index << (m_SmallestLog2 + wanted);
        return (static_cast<std::uint32_t>(wanted + 1) << kOffsetBits) | static_cast<std::uint32_t>(offset);
    }
    return 0;
}

void BuddyAllocator::Free(std::uint32_t handle)
{
    const int level = static_cast<int>(handle >> kOffsetBits) - 1;
    if (level < 0 || level >= m_LevelCount)
        return;
    const std::uint64_t offset = handle & kOffsetMask;
    const int blockLog2 = m_SmallestLog2 + level;
    if ((offset & ((std::uint64_t(1) << blockLog2) - 1)) != 0)
        return;
    std::uint64_t index = offset >> blockLog2;
    if (index >= BlockCount(level))
        return;
    // Whoever claims a free buddy owns both halves and frees the parent in their place.
    int current = level;
    while (current < m_LevelCount - 1 && Claim(current, index ^ 1))
    {
        index /= 2;
        ++current;
    }
    Release(current, index);
}

std::uint32_t BuddyAllocator::GetSize(std::uint32_t handle) const
{
    if (handle < (1u << kOffsetBits))
        return 0;
    const int level = static_cast<int>(handle >> kOffsetBits) - 1;
    return 1u << (level + m_SmallestLog2);
}

bool BuddyAllocator::IsEmpty() const
{
    if (m_LevelCount == 0)
        return false;
    const int top = m_LevelCount - 1;
    return m_FreeCounts[top].load(std::memory_order_acquire) == static_cast<std::int64_t>(BlockCount(top));
}
