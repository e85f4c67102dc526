#include "Runtime/Geometry/RadixSorter.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
inline uint32_t KeyByte(uint32_t key, int byte)
{
    return (key >> (byte * 8)) & 0xFFu;
}

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// True when the pass over this byte can be skipped: every key has the same value there.
inline bool AllShareByte(const uint32_t* counters, uint32_t count, uint32_t& sharedByte)
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        if (counters[i] != 0)
        {
            sharedByte = i;
            return counters[i] == count;
        }
    }
    sharedByte = 0;
    return true;
}
} // namespace

RadixSorter::~RadixSorter()
{
    MOXEL_FREE(m_Label, m_Ranks);
    MOXEL_FREE(m_Label, m_Ranks2);
}

void RadixSorter::ResetRanks()
{
    for (uint32_t i = 0; i < m_Capacity; ++i)
        m_Ranks[i] = i;
}

void RadixSorter::SwapRanks()
{
    uint32_t* t = m_Ranks;
    m_Ranks = m_Ranks2;
    m_Ranks2 = t;
}

bool RadixSorter::PrepareRanks(uint32_t count)
{
    if (count > m_Capacity)
    {
        MOXEL_FREE(m_Label, m_Ranks);
        MOXEL_FREE(m_Label, m_Ranks2);
        m_Capacity = 0;
        m_RankCount = 0;
        m_Ranks = static_cast<uint32_t*>(MOXEL_MALLOC_NULL(m_Label, sizeof(uint32_t) * count));
        m_Ranks2 = static_cast<uint32_t*>(MOXEL_MALLOC_NULL(m_Label, sizeof(uint32_t) * count));
        if (m_Ranks == nullptr || m_Ranks2 == nullptr)
        {
            MOXEL_FREE(m_Label, m_Ranks);
            MOXEL_FREE(m_Label, m_Ranks2);
            m_Ranks = m_Ranks2 = nullptr;
            return false;
        }
        m_Capacity = count;
        ResetRanks();
    }
    else if (count != m_RankCount)
    {
        // Ranks left by a larger sort would name keys beyond this call's array.
        ResetRanks();
    }
    m_RankCount = count;
    return true;
}

bool RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool signedKeys)
{
    if (count == 0)
        return true;
    if (!PrepareRanks(count))
        return false;

    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    bool sorted = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[i];
        for (int b = 0; b < 4; ++b)
            ++m_Histogram[b][KeyByte(key, b)];
        if (sorted && i > 0)
        {
            const uint32_t prev = keys[m_Ranks[i - 1]];
            const uint32_t cur = keys[m_Ranks[i]];
            sorted = signedKeys ? static_cast<int32_t>(prev) <= static_cast<int32_t>(cur) : prev <= cur;
        }
    }
    if (sorted)
        return true;

    uint32_t negatives = 0;
    if (signedKeys)
        for (uint32_t i = 128; i < 256; ++i)
            negatives += m_Histogram[3][i];

    for (int b = 0; b < 4; ++b)
    {
        const uint32_t* counters = m_Histogram[b];
        uint32_t shared;
        if (AllShareByte(counters, count, shared))
            continue;

        if (b == 3 && signedKeys)
        {
            m_Offsets[0] = negatives;
            for (uint32_t i = 1; i < 128; ++i)
                m_Offsets[i] = m_Offsets[i - 1] + counters[i - 1];
            m_Offsets[128] = 0;
            for (uint32_t i = 129; i < 256; ++i)
                m_Offsets[i] = m_Offsets[i - 1] + counters[i - 1];
        }
        else
        {
            m_Offsets[0] = 0;
            for (uint32_t i = 1; i < 256; ++i)
                m_Offsets[i] = m_Offsets[i - 1] + counters[i - 1];
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t id = m_Ranks[i];
            m_Ranks2[m_Offsets[KeyByte(keys[id], b)]++] = id;
        }
        SwapRanks();
    }
    return true;
}

bool RadixSorter::SortFloats(const float* keys, uint32_t count)
{
    if (count == 0)
        return true;
    if (!PrepareRanks(count))
        return false;

    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    bool sorted = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = FloatBits(keys[i]);
        for (int b = 0; b < 4; ++b)
            ++m_Histogram[b][KeyByte(key, b)];
        if (sorted && i > 0)
            sorted = keys[m_Ranks[i - 1]] <= keys[m_Ranks[i]];
    }
    if (sorted)
        return true;

    uint32_t negatives = 0;
    for (uint32_t i = 128; i < 256; ++i)
        negatives += m_Histogram[3][i];

    for (int b = 0; b < 4; ++b)
    {
        const uint32_t* counters = m_Histogram[b];
        uint32_t shared;
        if (AllShareByte(counters, count, shared))
        {
            // All keys negative: the lower bytes ordered them by magnitude, so reversing ascends.
            if (b == 3 && shared >= 128)
            {
                for (uint32_t i = 0, j = count - 1; i < j; ++i, --j)
                {
                    const uint32_t t = m_Ranks[i];
                    m_Ranks[i] = m_Ranks[j];
                    m_Ranks[j] = t;
                }
            }
            continue;
        }

        if (b != 3)
        {
            m_Offsets[0] = 0;
            for (uint32_t i = 1; i < 256; ++i)
                m_Offsets[i] = m_Offsets[i - 1] + counters[i - 1];
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint32_t id = m_Ranks[i];
                m_Ranks2[m_Offsets[KeyByte(FloatBits(keys[id]), b)]++] = id;
            }
        }
        else
        {
            m_Offsets[0] = negatives;
            for (uint32_t i = 1; i < 128; ++i)
                m_Offsets[i] = m_Offsets[i - 1] + counters[i - 1];
            // Negative keys fill their ranges from the top down, which reverses their order.
            m_Offsets[255] = 0;
            for (uint32_t i = 254; i >= 128; --i)
                m_Offsets[i] = m_Offsets[i + 1] + counters[i + 1];
            for (uint32_t i = 128; i < 256; ++i)
                m_Offsets[i] += counters[i];
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint32_t id = m_Ranks[i];
                const uint32_t byte = KeyByte(FloatBits(keys[id]), 3);
                if (byte < 128)
                    m_Ranks2[m_Offsets[byte]++] = id;
                else
                    m_Ranks2[--m_Offsets[byte]] = id;
            }
        }
        SwapRanks();
    }
    return true;
}
