#pragma once
// A pool of fixed-size blocks carved from larger bubbles, with a free list threaded through the
// free blocks. A pool grows by whole bubbles and returns them only in DeallocateAll. A pool made
// thread-safe locks every operation; otherwise one thread uses it at a time. Pools handed to
// RegisterMemoryPool are owned by the process-wide pool list and destroyed at runtime clean-up,
// so they must be created under the PoolAlloc label.

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"

class MemoryPool
{
public:
    static constexpr int kMinimumBlockSize = 8;
    static constexpr int kBubbleGranule = 4096;

    // Blocks are at least 8 bytes; a bubble is allocationSize rounded up to 4,096 bytes and holds
    // at least one block.
    MemoryPool(MemLabelIdentifier label, bool threadSafe, const char* name, int blockSize, int allocationSize,
               int alignment);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Allocate() { return Allocate(static_cast<size_t>(m_BlockSize)); }
    // A block for size bytes; null, with an error reported, when size exceeds the block size, and
    // null when no bubble can be added.
    void* Allocate(size_t size);
    // Null is ignored.
    void Deallocate(void* block);
    void DeallocateAll();
    // Adds bytes / bubble payload + 1 bubbles, growth allowed or not.
    void Reserve(int bytes);

    void SetAllowGrow(bool allow) { m_AllowGrow = allow; }
    bool GetAllowGrow() const { return m_AllowGrow; }
    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    MemLabelIdentifier GetLabel() const { return m_Label; }

private:
    void AddBubble();
    void* PopBlock();

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList = nullptr;
    bool m_AllowGrow = true;
    bool m_ThreadSafe;
    int m_Alignment;
    MemLabelIdentifier m_Label;
    Mutex m_Mutex;
};

// Hands the pool to the process-wide pool list, which destroys it at runtime clean-up. False, with
// an error reported, when the list could not take it (the caller keeps the pool then).
bool RegisterMemoryPool(MemoryPool* pool);

// The process-wide list's contents, for its clean-up and for tests: a list that owns pools.
class MemoryPoolList
{
public:
    MemoryPoolList() : m_Pools(kMemPoolAlloc) {}
    // Empties every pool and frees it under PoolAlloc.
    ~MemoryPoolList();
    MemoryPoolList(const MemoryPoolList&) = delete;
    MemoryPoolList& operator=(const MemoryPoolList&) = delete;

    bool Add(MemoryPool* pool);
    size_t GetCount() const { return m_Pools.size(); }

private:
    dynamic_array<MemoryPool*> m_Pools;
};
