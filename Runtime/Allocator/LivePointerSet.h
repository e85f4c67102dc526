#pragma once
// A set of block addresses for allocators that must answer "is this one of mine?" without reading
// memory around a pointer they may not own. Open addressing with linear probing; its storage
// comes from the low-level system allocation. Addresses are 16-byte aligned and never 0 or 1.
// Not locked: the owning allocator holds its own lock around every call.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"

class LivePointerSet
{
public:
    LivePointerSet() = default;
    ~LivePointerSet()
    {
        if (m_Slots != nullptr)
            LowLevelFree(m_Slots, m_Capacity * sizeof(std::uintptr_t));
    }
    LivePointerSet(const LivePointerSet&) = delete;
    LivePointerSet& operator=(const LivePointerSet&) = delete;

    // False when the table could not grow; the set is unchanged then.
    bool Insert(std::uintptr_t address)
    {
        if ((m_Count + m_Removed + 1) * 2 > m_Capacity && !Rebuild())
            return false;
        size_t i = SlotFor(address);
        while (m_Slots[i] != kEmpty && m_Slots[i] != kRemoved)
            i = (i + 1) & (m_Capacity - 1);
        if (m_Slots[i] == kRemoved)
            --m_Removed;
        m_Slots[i] = address;
        ++m_Count;
        return true;
    }
    bool Remove(std::uintptr_t address)
    {
        const size_t i = Find(address);
        if (i == kNotFound)
            return false;
        m_Slots[i] = kRemoved;
        --m_Count;
        ++m_Removed;
        return true;
    }
    bool Contains(std::uintptr_t address) const { return Find(address) != kNotFound; }
    size_t GetCount() const { return m_Count; }

private:
    static constexpr std::uintptr_t kEmpty = 0;
    static constexpr std::uintptr_t kRemoved = 1;
    static constexpr size_t kInitialCapacity = 256;
    static constexpr size_t kNotFound = SIZE_MAX;

    size_t SlotFor(std::uintptr_t address) const
    {
        return static_cast<size_t>(((address >> 4) * 0x9E3779B97F4A7C15ull) >> 20) & (m_Capacity - 1);
    }
    size_t Find(std::uintptr_t address) const
    {
        if (m_Capacity == 0 || address <= kRemoved)
            return kNotFound;
        size_t i = SlotFor(address);
        for (size_t probes = 0; probes < m_Capacity; ++probes, i = (i + 1) & (m_Capacity - 1))
        {
            if (m_Slots[i] == address)
                return i;
            if (m_Slots[i] == kEmpty)
                return kNotFound;
        }
        return kNotFound;
    }
    // Drops the removed markers, doubling only when the live entries need the room.
    bool Rebuild()
    {
        size_t capacity = m_Capacity == 0 ? kInitialCapacity : m_Capacity;
        while ((m_Count + 1) * 4 > capacity)
            capacity *= 2;
        auto* slots = static_cast<std::uintptr_t*>(LowLevelCallocate(capacity, sizeof(std::uintptr_t)));
        if (slots == nullptr)
            return false;
        std::uintptr_t* oldSlots = m_Slots;
        const size_t oldCapacity = m_Capacity;
        m_Slots = slots;
        m_Capacity = capacity;
        m_Count = 0;
        m_Removed = 0;
        for (size_t i = 0; i < oldCapacity; ++i)
        {
            if (oldSlots[i] != kEmpty && oldSlots[i] != kRemoved)
                Insert(oldSlots[i]);
        }
        if (oldSlots != nullptr)
            LowLevelFree(oldSlots, oldCapacity * sizeof(std::uintptr_t));
        return true;
    }

    std::uintptr_t* m_Slots = nullptr;
    size_t m_Capacity = 0; // a power of two, or 0
    size_t m_Count = 0;
    size_t m_Removed = 0;
};
