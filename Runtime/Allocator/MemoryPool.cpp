#include "Runtime/Allocator/MemoryPool.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/LazyGlobal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Free blocks need not be pointer-aligned (any block size from 8 is allowed), so the links are
// copied rather than dereferenced.
inline void* NextOf(void* block)
{
    void* next;
    memcpy(&next, block, sizeof next);
    return next;
}

inline void SetNext(void* block, void* next)
{
    memcpy(block, &next, sizeof next);
}

// A bubble is never more than this, so its size and block count stay in range.
constexpr std::int64_t kMaxBubbleSize = std::int64_t{1} << 30;

LazyGlobal<MemoryPoolList, kLazyGlobalCreateAtInitialization> s_RegisteredPools(kMemPoolAlloc, 0);
} // namespace

MemoryPool::MemoryPool(MemLabelIdentifier label, bool threadSafe, const char* /*name*/, int blockSize,
                       int allocationSize, int alignment)
    : m_Bubbles(label), m_ThreadSafe(threadSafe), m_Alignment(alignment), m_Label(label)
{
    m_BlockSize = blockSize < kMinimumBlockSize ? kMinimumBlockSize : blockSize;
    std::int64_t bubble = allocationSize > m_BlockSize ? allocationSize : m_BlockSize;
    bubble = (bubble + kBubbleGranule - 1) / kBubbleGranule * kBubbleGranule;
    if (bubble > kMaxBubbleSize)
    {
        ErrorString("MemoryPool: block or bubble size above 1 GB; the pool cannot grow");
        bubble = kMaxBubbleSize;
        m_BlockSize = static_cast<int>(kMaxBubbleSize);
        m_AllowGrow = false;
    }
    m_BubbleSize = static_cast<int>(bubble);
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void MemoryPool::AddBubble()
{
    char* bubble = static_cast<char*>(AllocateWithLabel(
        static_cast<size_t>(m_BubbleSize), static_cast<size_t>(m_Alignment > 0 ? m_Alignment : 16), m_Label,
        kAllocDefault, __FILE__, __LINE__));
    if (bubble == nullptr || !m_Bubbles.push_back(bubble))
    {
        if (bubble != nullptr)
            FreeWithLabel(bubble, m_Label);
        ErrorString("out of memory!");
        return;
    }
    // Chained in address order; the last block leads to the blocks that were free before.
    for (int i = 0; i < m_BlocksPerBubble - 1; ++i)
        SetNext(bubble + static_cast<size_t>(i) * m_BlockSize,
                bubble + static_cast<size_t>(i + 1) * m_BlockSize);
    SetNext(bubble + static_cast<size_t>(m_BlocksPerBubble - 1) * m_BlockSize, m_FreeList);
    m_FreeList = bubble;
}

void* MemoryPool::PopBlock()
{
    void* block = m_FreeList;
    if (block != nullptr)
        m_FreeList = NextOf(block);
    return block;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_BlockSize))
    {
        const core::string message =
            FormatString("requested larger amount than block size! requested: %d, blocksize: %d",
                         static_cast<int>(size), m_BlockSize);
        ErrorString(message.c_str());
        return nullptr;
    }
    if (m_ThreadSafe)
        m_Mutex.Lock();
    if (m_FreeList == nullptr && m_AllowGrow)
        AddBubble();
    void* block = PopBlock();
    if (m_ThreadSafe)
        m_Mutex.Unlock();
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    if (m_ThreadSafe)
        m_Mutex.Lock();
    SetNext(block, m_FreeList);
    m_FreeList = block;
    if (m_ThreadSafe)
        m_Mutex.Unlock();
}

void MemoryPool::DeallocateAll()
{
    if (m_ThreadSafe)
        m_Mutex.Lock();
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_Label);
    m_Bubbles.clear();
    m_FreeList = nullptr;
    if (m_ThreadSafe)
        m_Mutex.Unlock();
}

void MemoryPool::Reserve(int bytes)
{
    if (m_ThreadSafe)
        m_Mutex.Lock();
    const int payload = m_BlocksPerBubble * m_BlockSize;
    const int bubbles = (bytes > 0 ? bytes : 0) / payload + 1;
    for (int i = 0; i < bubbles; ++i)
        AddBubble();
    if (m_ThreadSafe)
        m_Mutex.Unlock();
}

MemoryPoolList::~MemoryPoolList()
{
    for (MemoryPool* pool : m_Pools)
    {
        pool->DeallocateAll();
        MOXEL_DELETE(pool, kMemPoolAlloc);
    }
}

bool MemoryPoolList::Add(MemoryPool* pool)
{
    if (pool == nullptr)
        return false;
    return m_Pools.push_back(pool);
}

bool RegisterMemoryPool(MemoryPool* pool)
{
    MemoryPoolList* list = s_RegisteredPools.Get();
    if (list == nullptr || !list->Add(pool))
    {
        ErrorString("RegisterMemoryPool: the pool list could not take the pool");
        return false;
    }
    return true;
}
