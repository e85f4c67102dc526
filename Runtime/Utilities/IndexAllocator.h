#pragma once
// Hands out small integer slot indices and keeps every registered column array sized to the
// number of slots: bit columns (one bit per slot, optionally with a running count of set bits)
// and data columns (a fixed-size element per slot). A new slot gets each column's default, a
// freed slot each data column's freed value. The most recently freed index is reused first.
// Owners register their columns in their constructor, before the first Allocate, and unregister
// them before the allocator goes away. One thread at a time uses an allocator and its columns;
// the owner reads a slot by indexing its column arrays directly.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class IndexAllocator
{
public:
    // At most this many indices are live at once; Allocate refuses more.
    static constexpr std::uint32_t kMaxIndices = (1u << 24) - 1;
    // What Allocate returns when it refuses.
    static constexpr std::uint32_t kInvalidIndex = 0xFFFFFFFFu;

    IndexAllocator();
    ~IndexAllocator();
    IndexAllocator(const IndexAllocator&) = delete;
    IndexAllocator& operator=(const IndexAllocator&) = delete;

    // A free index with every column set to its default, or kInvalidIndex (reported) when the
    // limit is reached or the columns could not grow.
    std::uint32_t Allocate();
    // Gives back an allocated index, writing each data column's freed element into it. An index
    // that is not allocated (never handed out, or already freed) is reported and refused: false.
    bool Free(std::uint32_t index);

    // 0 <= index < one past the highest index ever handed out.
    bool IsValidIndex(std::int32_t index) const;
    // A valid index that is not free.
    bool IsAllocated(std::int32_t index) const;

    std::int32_t GetCapacity() const { return m_Capacity; }
    std::int32_t GetCount() const { return m_Count; }

    // *words gets (capacity + 31) / 32 words; count (or an internal counter when null) tracks the
    // set bits; new slots get defaultBit. Both start at null and 0 and follow the capacity.
    void RegisterBitColumn(std::uint32_t** words, std::int32_t* count, bool defaultBit);
    // Frees the column's words and forgets it; unknown columns are ignored.
    void UnregisterBitColumn(std::uint32_t** words);
    // *data gets capacity * elementSize bytes; defaultElement and freedElement (elementSize bytes
    // each) must outlive the registration.
    void RegisterDataColumn(std::uint32_t elementSize, void** data, const void* defaultElement,
                            const void* freedElement);
    void UnregisterDataColumn(void** data);

private:
    struct BitColumn
    {
        std::uint32_t** words;
        std::int32_t* count;
        bool defaultBit;
    };
    struct DataColumn
    {
        std::uint32_t elementSize;
        void** data;
        const void* defaultElement;
        const void* freedElement;
    };

    bool Grow();
    bool ResizeBitWords(std::uint32_t** words, std::int32_t oldCapacity, std::int32_t newCapacity);

    std::int32_t m_Capacity;
    std::int32_t m_Count;
    std::int32_t m_ScratchCount;
    // Which of the slots below m_Count are handed out, so Free can refuse the others in constant time.
    std::uint32_t* m_Allocated;
    dynamic_array<std::int32_t> m_FreeIndices;
    dynamic_array<BitColumn> m_BitColumns;
    dynamic_array<DataColumn> m_DataColumns;
};

// A bit column with its own set-bit count, registered for the lifetime of the object.
class IndexAllocatorBitColumn
{
public:
    IndexAllocatorBitColumn(IndexAllocator& allocator, bool defaultBit);
    ~IndexAllocatorBitColumn();
    IndexAllocatorBitColumn(const IndexAllocatorBitColumn&) = delete;
    IndexAllocatorBitColumn& operator=(const IndexAllocatorBitColumn&) = delete;

    bool Get(std::uint32_t index) const { return (m_Words[index >> 5] >> (index & 31)) & 1u; }
    const std::uint32_t* GetWords() const { return m_Words; }
    std::int32_t GetSetCount() const { return m_Count; }

private:
    IndexAllocator& m_Allocator;
    std::uint32_t* m_Words;
    std::int32_t m_Count;
};

// A bit column without a count of its own.
class IndexAllocatorFlagColumn
{
public:
    IndexAllocatorFlagColumn(IndexAllocator& allocator, bool defaultBit);
    ~IndexAllocatorFlagColumn();
    IndexAllocatorFlagColumn(const IndexAllocatorFlagColumn&) = delete;
    IndexAllocatorFlagColumn& operator=(const IndexAllocatorFlagColumn&) = delete;

    bool Get(std::uint32_t index) const { return (m_Words[index >> 5] >> (index & 31)) & 1u; }
    const std::uint32_t* GetWords() const { return m_Words; }

private:
    IndexAllocator& m_Allocator;
    std::uint32_t* m_Words;
};

// Sets count 32-bit words to all ones.
void FillWordsWithOnes(std::int32_t* words, std::uint64_t count);
// value in each whole 4-byte chunk, then the first byteCount % 4 bytes of value (memory order).
void FillWithPattern32(void* buffer, std::int32_t value, std::uint64_t byteCount);

// Parallel arrays of keys and values.
struct KeyedPointerTable
{
    std::uint64_t count;
    void** values;
    std::int32_t* keys;

    // The value beside the first key equal to key, or null.
    void* Find(std::int32_t key) const;
};
