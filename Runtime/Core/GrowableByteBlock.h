#pragma once
// An append-only byte store for streams of variable-size records written by one owner. Its
// storage is 64-byte aligned, grows by a fixed step chosen by the owner (or by the record when
// that is larger) instead of doubling, and never shrinks. Records start on 4-byte boundaries; the
// padding between them is left as it was. One owner at a time; Release before destruction.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class GrowableByteBlock
{
public:
    static constexpr std::uint64_t kAlignment = 64;

    // Size 0 and capacity bytes of storage. False when the storage could not be had (the block is
    // then empty with capacity 0, and still grows on demand).
    bool Init(MemLabelIdentifier label, std::uint64_t capacity, std::uint64_t growStep);
    // Takes other's label, capacity, size and step and a copy of its bytes up to its size.
    bool CopyFrom(const GrowableByteBlock& other);
    // Makes room for the record from..to: the capacity grows by the record's size or the step,
    // whichever is larger, and ends at least at to. The contents are kept; on failure nothing
    // changes and false is returned.
    bool Grow(std::uint64_t from, std::uint64_t to);
    void Release();

    // Appends room for a record of n bytes at the next 4-byte boundary; null when it could not grow.
    std::uint8_t* AppendRecord(std::uint64_t n);
    bool AppendRecord(const void* data, std::uint64_t n);

    std::uint8_t* GetData() const { return m_Data; }
    std::uint64_t GetSize() const { return m_Size; }
    std::uint64_t GetCapacity() const { return m_Capacity; }
    std::uint64_t GetGrowStep() const { return m_GrowStep; }
    MemLabelIdentifier GetLabel() const { return m_Label; }

private:
    MemLabelIdentifier m_Label = kMemDefault;
    std::uint8_t* m_Data = nullptr;
    std::uint64_t m_Capacity = 0;
    std::uint64_t m_Size = 0;
    std::uint64_t m_GrowStep = 0;
};
