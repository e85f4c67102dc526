#pragma once
// Test support for the temporary allocators: an allocator that stands behind a custom memory label
// and records the blocks it serves, so that tests can see which requests a temporary allocator
// passes on to its overflow label and that they come back there. Thread-safe; the label is
// released on destruction.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

class OverflowRecorder : public BaseAllocator
{
public:
    static constexpr int kMaxLiveBlocks = 64;

    OverflowRecorder() : BaseAllocator("TestOverflow")
    {
        m_Label = GetMemoryManager().AddCustomAllocator(this);
        EXPECT_GE(m_Label, kMemFirstCustomLabel);
    }
    ~OverflowRecorder() override
    {
        EXPECT_EQ(LiveBlocks(), 0) << "blocks still allocated under the overflow label";
        GetMemoryManager().RemoveCustomAllocator(m_Label);
    }

    MemLabelIdentifier GetLabel() const { return m_Label; }

    int LiveBlocks() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int live = 0;
        for (const Entry& entry : m_Entries)
            live += entry.block != nullptr ? 1 : 0;
        return live;
    }
    int AllocateCalls() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_AllocateCalls;
    }
    int FreeCalls() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_FreeCalls;
    }
    int LastAlignment() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_LastAlignment;
    }

    // While refusing, every request fails as if the system were out of memory.
    void SetRefuseRequests(bool refuse)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Refuse = refuse;
    }

    void* Allocate(size_t size, int align) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_AllocateCalls;
        m_LastAlignment = align;
        if (m_Refuse)
            return nullptr;
        for (Entry& entry : m_Entries)
        {
            if (entry.block == nullptr)
            {
                entry.block = AllocateAligned(size, align);
                entry.size = size;
                return entry.block;
            }
        }
        ADD_FAILURE() << "too many live overflow blocks";
        return nullptr;
    }
    void* Reallocate(void* ptr, size_t size, int align) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Entry* entry = Find(ptr);
        EXPECT_NE(entry, nullptr) << "reallocation of a block the overflow allocator does not own";
        if (entry == nullptr || m_Refuse)
            return nullptr;
        void* block = AllocateAligned(size, align);
        memcpy(block, entry->block, entry->size < size ? entry->size : size);
        LowLevelFree(entry->block, entry->size);
        entry->block = block;
        entry->size = size;
        return block;
    }
    void Deallocate(void* ptr) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_FreeCalls;
        Entry* entry = Find(ptr);
        EXPECT_NE(entry, nullptr) << "free of a block the overflow allocator does not own";
        if (entry == nullptr)
            return;
        LowLevelFree(entry->block, entry->size);
        entry->block = nullptr;
    }
    bool Contains(const void* ptr) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return Find(ptr) != nullptr;
    }
    size_t GetPtrSize(const void* ptr) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const Entry* entry = Find(ptr);
        return entry != nullptr ? entry->size : 0;
    }

private:
    struct Entry
    {
        void* block = nullptr;
        size_t size = 0;
    };

    static void* AllocateAligned(size_t size, int align)
    {
        void* block = nullptr;
        return posix_memalign(&block, static_cast<size_t>(align), size) == 0 ? block : nullptr;
    }

    Entry* Find(const void* ptr) const
    {
        for (const Entry& entry : m_Entries)
        {
            if (ptr != nullptr && entry.block == ptr)
                return const_cast<Entry*>(&entry);
        }
        return nullptr;
    }

    MemLabelIdentifier m_Label;
    mutable std::mutex m_Mutex;
    Entry m_Entries[kMaxLiveBlocks];
    int m_AllocateCalls = 0;
    int m_FreeCalls = 0;
    int m_LastAlignment = 0;
    bool m_Refuse = false;
};

// Runs body on a plain thread (not the main thread, without a stack allocator) and waits for it.
template <class Body>
void RunOnWorkerThread(Body body)
{
    std::thread worker(body);
    worker.join();
}

inline bool IsAlignedTo(const void* ptr, size_t align)
{
    return reinterpret_cast<std::uintptr_t>(ptr) % align == 0;
}

// Fills a block with bytes derived from seed, and checks them later.
inline void FillPattern(void* block, size_t size, std::uint32_t seed)
{
    auto* bytes = static_cast<std::uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed * 131u + i * 7u + (i >> 8));
}

inline bool HasPattern(const void* block, size_t size, std::uint32_t seed)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != static_cast<std::uint8_t>(seed * 131u + i * 7u + (i >> 8)))
            return false;
    }
    return true;
}
