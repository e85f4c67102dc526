#pragma once
// Test support: an allocator registered under a custom memory label that records every request,
// so that tests can check which label a container allocates under, how many bytes it asks for,
// and that it frees what it owns. It can also be told to refuse requests, to exercise the
// failure paths. Use one per test on the main thread; the label is released on destruction.

#include <gtest/gtest.h>

#include <cstddef>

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
        EXPECT_EQ(m_LiveCount, 0) << "blocks still allocated under the recording label";
        GetMemoryManager().RemoveCustomAllocator(m_Label);
    }

    MemLabelIdentifier GetLabel() const { return m_Label; }
    int GetLiveCount() const { return m_LiveCount; }
    int GetAllocateCalls() const { return m_AllocateCalls; }
    int GetReallocateCalls() const { return m_ReallocateCalls; }
    int GetFreeCalls() const { return m_FreeCalls; }
    size_t GetLastRequestSize() const { return m_LastRequestSize; }
    void SetRefuseRequests(bool refuse) { m_Refuse = refuse; }

    void* Allocate(size_t size, int) override
    {
        ++m_AllocateCalls;
        m_LastRequestSize = size;
        if (m_Refuse)
            return nullptr;
        void* block = LowLevelAllocate(size);
        Track(block, size);
        return block;
    }
    void* Reallocate(void* ptr, size_t size, int) override
    {
        ++m_ReallocateCalls;
        m_LastRequestSize = size;
        if (m_Refuse)
            return nullptr;
        const int slot = Find(ptr);
        EXPECT_GE(slot, 0) << "reallocation of a block this allocator does not own";
        if (slot < 0)
            return nullptr;
        void* block = LowLevelReallocate(ptr, size);
        if (block != nullptr)
        {
            m_Blocks[slot] = block;
            m_Sizes[slot] = size;
        }
        return block;
    }
    void Deallocate(void* ptr) override
    {
        ++m_FreeCalls;
        const int slot = Find(ptr);
        EXPECT_GE(slot, 0) << "free of a block this allocator does not own";
        if (slot < 0)
            return;
        LowLevelFree(ptr, m_Sizes[slot]);
        m_Blocks[slot] = nullptr;
        --m_LiveCount;
    }
    bool Contains(const void* ptr) const override { return ptr != nullptr && Find(ptr) >= 0; }
    size_t GetPtrSize(const void* ptr) const override
    {
        const int slot = Find(ptr);
        return slot >= 0 ? m_Sizes[slot] : 0;
    }

private:
    int Find(const void* ptr) const
    {
        for (int i = 0; i < kMaxLiveBlocks; ++i)
        {
            if (ptr != nullptr && m_Blocks[i] == ptr)
                return i;
        }
        return -1;
    }
    void Track(void* block, size_t size)
    {
        if (block == nullptr)
            return;
        const int slot = FreeSlot();
        ASSERT_GE(slot, 0) << "too many live blocks for the recording allocator";
        m_Blocks[slot] = block;
        m_Sizes[slot] = size;
        ++m_LiveCount;
    }
    int FreeSlot() const
    {
        for (int i = 0; i < kMaxLiveBlocks; ++i)
        {
            if (m_Blocks[i] == nullptr)
                return i;
        }
        return -1;
    }

    MemLabelIdentifier m_Label;
    void* m_Blocks[kMaxLiveBlocks] = {};
    size_t m_Sizes[kMaxLiveBlocks] = {};
    int m_LiveCount = 0;
    int m_AllocateCalls = 0;
    int m_ReallocateCalls = 0;
    int m_FreeCalls = 0;
    size_t m_LastRequestSize = 0;
    bool m_Refuse = false;
};
