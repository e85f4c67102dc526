#pragma once
// Test support: an allocator registered under a custom memory label that records every request,
// so that tests can check which label a container or a temporary allocator passes its requests
// to, with what size and alignment, and that every block comes back. It can be told to refuse
// requests, to exercise the failure paths. Thread-safe; the label is released on destruction,
// which also checks that nothing is still allocated.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

class RecordingAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxLiveBlocks = 64;

    RecordingAllocator() : BaseAllocator("TestRecording")
    {
        m_Label = GetMemoryManager().AddCustomAllocator(this);
        EXPECT_GE(m_Label, kMemFirstCustomLabel);
    }
    ~RecordingAllocator() override
    {
        EXPECT_EQ(GetLiveCount(), 0) << "blocks still allocated under the recording label";
        GetMemoryManager().RemoveCustomAllocator(m_Label);
    }

    MemLabelIdentifier GetLabel() const { return m_Label; }
    int GetLiveCount() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int live = 0;
        for (const Entry& entry : m_Entries)
            live += entry.block != nullptr ? 1 : 0;
        return live;
    }
    int GetAllocateCalls() const { return Read(m_AllocateCalls); }
    int GetReallocateCalls() const { return Read(m_ReallocateCalls); }
    int GetFreeCalls() const { return Read(m_FreeCalls); }
    int GetLastAlignment() const { return Read(m_LastAlignment); }
    size_t GetLastRequestSize() const { return Read(m_LastRequestSize); }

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
        RecordRequest(size, align);
        if (m_Refuse)
            return nullptr;
        Entry* entry = Find(nullptr);
        EXPECT_NE(entry, nullptr) << "too many live blocks for the recording allocator";
        if (entry == nullptr)
            return nullptr;
        entry->block = AllocateAligned(size, align);
        entry->size = size;
        return entry->block;
    }
    void* Reallocate(void* ptr, size_t size, int align) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_ReallocateCalls;
        RecordRequest(size, align);
        if (m_Refuse)
            return nullptr;
        Entry* entry = ptr != nullptr ? Find(ptr) : nullptr;
        EXPECT_NE(entry, nullptr) << "reallocation of a block the recording allocator does not own";
        if (entry == nullptr)
            return nullptr;
        void* block = AllocateAligned(size, align);
        if (block == nullptr)
            return nullptr;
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
        Entry* entry = ptr != nullptr ? Find(ptr) : nullptr;
        EXPECT_NE(entry, nullptr) << "free of a block the recording allocator does not own";
        if (entry == nullptr)
            return;
        LowLevelFree(entry->block, entry->size);
        entry->block = nullptr;
    }
    bool Contains(const void* ptr) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return ptr != nullptr && Find(ptr) != nullptr;
    }
    size_t GetPtrSize(const void* ptr) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const Entry* entry = ptr != nullptr ? Find(ptr) : nullptr;
        return entry != nullptr ? entry->size : 0;
    }

private:
    struct Entry
    {
        void* block = nullptr;
        size_t size = 0;
    };

    template <class T>
    T Read(const T& counter) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return counter;
    }
    void RecordRequest(size_t size, int align)
    {
        m_LastRequestSize = size;
        m_LastAlignment = align;
    }
    static void* AllocateAligned(size_t size, int align)
    {
        void* block = nullptr;
        const size_t alignment = align < 16 ? 16 : static_cast<size_t>(align);
        return posix_memalign(&block, alignment, size == 0 ? 1 : size) == 0 ? block : nullptr;
    }
    // The entry holding ptr; with null, the first free entry.
    Entry* Find(const void* ptr) const
    {
        for (const Entry& entry : m_Entries)
        {
            if (entry.block == ptr)
                return const_cast<Entry*>(&entry);
        }
        return nullptr;
    }

    MemLabelIdentifier m_Label;
    mutable std::mutex m_Mutex;
    Entry m_Entries[kMaxLiveBlocks];
    int m_AllocateCalls = 0;
    int m_ReallocateCalls = 0;
    int m_FreeCalls = 0;
    int m_LastAlignment = 0;
    size_t m_LastRequestSize = 0;
    bool m_Refuse = false;
};
