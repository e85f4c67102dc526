#include "Runtime/Core/GrowableByteBlock.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

bool GrowableByteBlock::Init(MemLabelIdentifier label, std::uint64_t capacity, std::uint64_t growStep)
{
    m_Label = label;
    m_GrowStep = growStep;
    m_Size = 0;
    m_Data = capacity > 0 ? static_cast<std::uint8_t*>(MOXEL_MALLOC_ALIGNED(label, capacity, kAlignment))
                          : nullptr;
    m_Capacity = m_Data != nullptr ? capacity : 0;
    return m_Data != nullptr || capacity == 0;
}

bool GrowableByteBlock::CopyFrom(const GrowableByteBlock& other)
{
    if (&other == this)
        return true;
    std::uint8_t* data = nullptr;
    if (other.m_Capacity > 0)
    {
        data = static_cast<std::uint8_t*>(MOXEL_MALLOC_ALIGNED(other.m_Label, other.m_Capacity, kAlignment));
        if (data == nullptr)
            return false;
        if (other.m_Size > 0)
            memcpy(data, other.m_Data, other.m_Size);
    }
    Release();
    m_Label = other.m_Label;
    m_Data = data;
    m_Capacity = other.m_Capacity;
    m_Size = other.m_Size;
    m_GrowStep = other.m_GrowStep;
    return true;
}

bool GrowableByteBlock::Grow(std::uint64_t from, std::uint64_t to)
{
    // The block grows by the record or the step, whichever is larger; when the record starts past
    // an odd capacity that alone falls short of 'to', so the capacity never ends below it.
    const std::uint64_t record = to > from ? to - from : 0;
    std::uint64_t capacity = m_Capacity + (record > m_GrowStep ? record : m_GrowStep);
    if (capacity < to)
        capacity = to;
    if (capacity == m_Capacity)
        return true;
    auto* data = static_cast<std::uint8_t*>(MOXEL_REALLOC_ALIGNED(m_Label, m_Data, capacity, kAlignment));
    if (data == nullptr)
        return false;
    m_Data = data;
    m_Capacity = capacity;
    return true;
}

void GrowableByteBlock::Release()
{
    if (m_Data != nullptr)
        MOXEL_FREE(m_Label, m_Data);
    m_Data = nullptr;
    m_Capacity = 0;
    m_Size = 0;
}

std::uint8_t* GrowableByteBlock::AppendRecord(std::uint64_t n)
{
    const std::uint64_t position = (m_Size + 3) & ~std::uint64_t{3};
    if (position < m_Size || position + n < position)
        return nullptr;
    if (m_Capacity < position + n && !Grow(position, position + n))
        return nullptr;
    m_Size = position + n;
    return m_Data + position;
}

bool GrowableByteBlock::AppendRecord(const void* data, std::uint64_t n)
{
    std::uint8_t* target = AppendRecord(n);
    if (target == nullptr)
        return false;
    if (n > 0)
        memcpy(target, data, n);
    return true;
}
