#include "Runtime/Utilities/IndexAllocator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr size_t kColumnAlignment = 16;

size_t WordCountFor(std::int32_t capacity)
{
    return (static_cast<size_t>(capacity) + 31) / 32;
}

void* ResizeColumn(void* storage, size_t bytes)
{
    return ReallocateWithLabel(storage, bytes, kColumnAlignment, kMemDefault, kAllocNullOnFailure, __FILE__,
                               __LINE__);
}

void* ElementAt(void* data, std::uint32_t elementSize, std::uint32_t index)
{
    return static_cast<char*>(data) + static_cast<size_t>(elementSize) * index;
}
} // namespace

IndexAllocator::IndexAllocator()
    : m_Capacity(0), m_Count(0), m_ScratchCount(0), m_Allocated(nullptr), m_FreeIndices(kMemDynamicArray),
      m_BitColumns(kMemDynamicArray), m_DataColumns(kMemDynamicArray)
{
}

IndexAllocator::~IndexAllocator()
{
    if (m_Allocated != nullptr)
        FreeWithLabel(m_Allocated, kMemDefault);
}

bool IndexAllocator::ResizeBitWords(std::uint32_t** words, std::int32_t oldCapacity, std::int32_t newCapacity)
{
    const size_t newWords = WordCountFor(newCapacity);
    if (*words != nullptr && newWords == WordCountFor(oldCapacity))
        return true;
    void* grown = ResizeColumn(*words, newWords * sizeof(std::uint32_t));
    if (grown == nullptr)
        return false;
    *words = static_cast<std::uint32_t*>(grown);
    return true;
}

bool IndexAllocator::Grow()
{
    const std::int32_t newCapacity = m_Capacity < 1 ? 1 : m_Capacity * 2;
    const size_t oldWords = m_Allocated != nullptr ? WordCountFor(m_Capacity) : 0;
    if (!ResizeBitWords(&m_Allocated, m_Capacity, newCapacity))
        return false;
    const size_t newWords = WordCountFor(newCapacity);
    if (newWords > oldWords)
        std::memset(m_Allocated + oldWords, 0, (newWords - oldWords) * sizeof(std::uint32_t));

    for (BitColumn& column : m_BitColumns)
    {
        if (!ResizeBitWords(column.words, m_Capacity, newCapacity))
            return false;
    }
    for (DataColumn& column : m_DataColumns)
    {
        void* grown = ResizeColumn(*column.data, static_cast<size_t>(newCapacity) * column.elementSize);
        if (grown == nullptr)
            return false;
        *column.data = grown;
    }
    m_Capacity = newCapacity;
    return true;
}

std::uint32_t IndexAllocator::Allocate()
{
    std::uint32_t index;
    if (!m_FreeIndices.empty())
    {
        index = static_cast<std::uint32_t>(m_FreeIndices.back());
        m_FreeIndices.pop_back();
    }
    else
    {
        if (static_cast<std::uint32_t>(m_Count) >= kMaxIndices)
        {
            ErrorString(
                FormatString("IndexAllocator: no more than %u indices can be allocated at once.", kMaxIndices)
                    .c_str());
            return kInvalidIndex;
        }
        if (m_Count >= m_Capacity && !Grow())
        {
            ErrorString(
                FormatString("IndexAllocator: could not grow its columns beyond %d slots.", m_Capacity)
                    .c_str());
            return kInvalidIndex;
        }
        index = static_cast<std::uint32_t>(m_Count++);
    }

    BitArraySet(m_Allocated, index, true);
    for (BitColumn& column : m_BitColumns)
    {
        BitArraySet(*column.words, index, column.defaultBit);
        if (column.defaultBit)
            ++*column.count;
    }
    for (DataColumn& column : m_DataColumns)
        std::memcpy(ElementAt(*column.data, column.elementSize, index), column.defaultElement,
                    column.elementSize);
    return index;
}

bool IndexAllocator::Free(std::uint32_t index)
{
    // Freeing an index twice would put it on the free stack twice and hand it out twice.
    if (index > static_cast<std::uint32_t>(INT32_MAX) || !IsAllocated(static_cast<std::int32_t>(index)))
    {
        ErrorString(
            FormatString("IndexAllocator: index %u is not allocated and cannot be freed.", index).c_str());
        return false;
    }
    if (!m_FreeIndices.push_back(static_cast<std::int32_t>(index)))
        return false;
    BitArraySet(m_Allocated, index, false);
    for (BitColumn& column : m_BitColumns)
    {
        if (BitArrayTest(*column.words, index))
            --*column.count;
        BitArraySet(*column.words, index, false);
    }
    for (DataColumn& column : m_DataColumns)
        std::memcpy(ElementAt(*column.data, column.elementSize, index), column.freedElement,
                    column.elementSize);
    return true;
}

bool IndexAllocator::IsValidIndex(std::int32_t index) const
{
    return index >= 0 && index < m_Count;
}

bool IndexAllocator::IsAllocated(std::int32_t index) const
{
    return IsValidIndex(index) && BitArrayTest(m_Allocated, static_cast<std::uint32_t>(index));
}

void IndexAllocator::RegisterBitColumn(std::uint32_t** words, std::int32_t* count, bool defaultBit)
{
    std::int32_t* const counter = count != nullptr ? count : &m_ScratchCount;
    *words = nullptr;
    *counter = 0;
    // A column registered after slots exist gets storage for them at once rather than none.
    if (m_Capacity > 0)
    {
        if (!ResizeBitWords(words, 0, m_Capacity))
        {
            ErrorString("IndexAllocator: could not allocate a bit column.");
            return;
        }
        for (std::int32_t i = 0; i < m_Count; ++i)
        {
            const bool set = defaultBit && IsAllocated(i);
            BitArraySet(*words, static_cast<std::uint32_t>(i), set);
            *counter += set ? 1 : 0;
        }
    }
    if (!m_BitColumns.push_back(BitColumn{words, counter, defaultBit}) && *words != nullptr)
    {
        FreeWithLabel(*words, kMemDefault);
        *words = nullptr;
    }
}

void IndexAllocator::UnregisterBitColumn(std::uint32_t** words)
{
    for (size_t i = 0; i < m_BitColumns.size(); ++i)
    {
        if (m_BitColumns[i].words != words)
            continue;
        if (*words != nullptr)
            FreeWithLabel(*words, kMemDefault);
        *words = nullptr;
        m_BitColumns[i] = m_BitColumns.back();
        m_BitColumns.pop_back();
        return;
    }
}

void IndexAllocator::RegisterDataColumn(std::uint32_t elementSize, void** data, const void* defaultElement,
                                        const void* freedElement)
{
    *data = nullptr;
    if (m_Capacity > 0)
    {
        void* storage = ResizeColumn(nullptr, static_cast<size_t>(m_Capacity) * elementSize);
        if (storage == nullptr)
        {
            ErrorString("IndexAllocator: could not allocate a data column.");
            return;
        }
        for (std::int32_t i = 0; i < m_Count; ++i)
            std::memcpy(ElementAt(storage, elementSize, static_cast<std::uint32_t>(i)),
                        IsAllocated(i) ? defaultElement : freedElement, elementSize);
        *data = storage;
    }
    if (!m_DataColumns.push_back(DataColumn{elementSize, data, defaultElement, freedElement}) &&
        *data != nullptr)
    {
        FreeWithLabel(*data, kMemDefault);
        *data = nullptr;
    }
}

void IndexAllocator::UnregisterDataColumn(void** data)
{
    for (size_t i = 0; i < m_DataColumns.size(); ++i)
    {
        if (m_DataColumns[i].data != data)
            continue;
        if (*data != nullptr)
            FreeWithLabel(*data, kMemDefault);
        *data = nullptr;
        m_DataColumns[i] = m_DataColumns.back();
        m_DataColumns.pop_back();
        return;
    }
}

IndexAllocatorBitColumn::IndexAllocatorBitColumn(IndexAllocator& allocator, bool defaultBit)
    : m_Allocator(allocator), m_Words(nullptr), m_Count(0)
{
    m_Allocator.RegisterBitColumn(&m_Words, &m_Count, defaultBit);
}

IndexAllocatorBitColumn::~IndexAllocatorBitColumn()
{
    m_Allocator.UnregisterBitColumn(&m_Words);
}

IndexAllocatorFlagColumn::IndexAllocatorFlagColumn(IndexAllocator& allocator, bool defaultBit)
    : m_Allocator(allocator), m_Words(nullptr)
{
    m_Allocator.RegisterBitColumn(&m_Words, nullptr, defaultBit);
}

IndexAllocatorFlagColumn::~IndexAllocatorFlagColumn()
{
    m_Allocator.UnregisterBitColumn(&m_Words);
}

void FillWordsWithOnes(std::int32_t* words, std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i)
        words[i] = -1;
}

void FillWithPattern32(void* buffer, std::int32_t value, std::uint64_t byteCount)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    const std::uint64_t whole = byteCount / 4;
    for (std::uint64_t i = 0; i < whole; ++i)
        std::memcpy(bytes + i * 4, &value, 4);
    std::memcpy(bytes + whole * 4, &value, static_cast<size_t>(byteCount % 4));
}

void* KeyedPointerTable::Find(std::int32_t key) const
{
    for (std::uint64_t i = 0; i < count; ++i)
    {
        if (keys[i] == key)
            return values[i];
    }
    return nullptr;
}
