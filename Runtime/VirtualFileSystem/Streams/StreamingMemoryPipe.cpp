#include "Runtime/VirtualFileSystem/Streams/StreamingMemoryPipe.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kBlockAlignment = 16;
constexpr size_t kInitialListCapacity = 4;

std::uint64_t Min(std::uint64_t a, std::uint64_t b)
{
    return a < b ? a : b;
}

// A new semaphore with the count 0 in place of the old one.
void Recreate(Semaphore& semaphore)
{
    semaphore.~Semaphore();
    new (&semaphore) Semaphore();
}
} // namespace

StreamingMemoryData::StreamingMemoryData(MemLabelIdentifier label)
    : MemoryData(label), m_DataLabel(label), m_Queued(label), m_Pool(label)
{
    m_Queued.reserve(kInitialListCapacity);
    m_Pool.reserve(kInitialListCapacity);
}

StreamingMemoryData::~StreamingMemoryData()
{
    m_StickyAbort = true;
    m_Abort = true;
    m_FreeBlockSemaphore.Signal();
    m_StickyClosed = true;
    m_Closed = true;
    m_DataSemaphore.Signal();
    MOXEL_FREE(m_DataLabel, m_WriteBlock);
    for (char* block : m_Queued)
        MOXEL_FREE(m_DataLabel, block);
    for (char* block : m_Pool)
        MOXEL_FREE(m_DataLabel, block);
}

bool StreamingMemoryData::Map(void**)
{
    return false;
}

void StreamingMemoryData::Unmap(void*) {}

void StreamingMemoryData::Resize(std::uint64_t) {}

MemoryData* StreamingMemoryData::Clone()
{
    return nullptr;
}

void StreamingMemoryData::SetBlockSize(std::uint64_t size)
{
    if (size == 0)
    {
        ErrorString("StreamingMemoryData: a block size of 0 is refused.");
        return;
    }
    Mutex::AutoLock lock(m_PoolMutex);
    if (m_BlocksAllocated == 0)
        m_BlockSize.store(size, std::memory_order_relaxed);
}

void StreamingMemoryData::SetMaxBlocks(std::uint64_t count)
{
    Mutex::AutoLock lock(m_PoolMutex);
    if (count > m_MaxBlocks)
        m_MaxBlocks = count;
}

void StreamingMemoryData::SetUnlimited(bool unlimited)
{
    m_Unlimited = unlimited;
}

void* StreamingMemoryData::AcquireBlock()
{
    m_PoolMutex.Lock();
    for (;;)
    {
        if (!m_Pool.empty())
        {
            char* block = m_Pool.back();
            m_Pool.pop_back();
            m_PoolMutex.Unlock();
            return block;
        }
        if (m_Unlimited || m_BlocksAllocated < m_MaxBlocks)
        {
            ++m_BlocksAllocated;
            const size_t size = static_cast<size_t>(m_BlockSize.load(std::memory_order_relaxed));
            m_PoolMutex.Unlock();
            void* block = MOXEL_MALLOC_ALIGNED(m_DataLabel, size, kBlockAlignment);
            if (block == nullptr)
            {
                Mutex::AutoLock lock(m_PoolMutex);
                --m_BlocksAllocated;
            }
            return block;
        }
        if (m_Abort)
        {
            m_PoolMutex.Unlock();
            return nullptr;
        }
        m_PoolMutex.Unlock();
        // A failed wait counts as woken: the conditions are checked again either way.
        if (!m_Abort)
            m_FreeBlockSemaphore.WaitForSignal();
        m_PoolMutex.Lock();
    }
}

void StreamingMemoryData::QueueWriteBlock(std::uint64_t bytes)
{
    Mutex::AutoLock lock(m_QueueMutex);
    m_Queued.push_back(m_WriteBlock);
    m_Available += bytes;
}

std::uint64_t StreamingMemoryData::Write(std::uint64_t, std::uint64_t size, const void* data)
{
    if (m_WriteFinished || size == 0)
        return 0;
    const std::uint64_t blockSize = m_BlockSize.load(std::memory_order_relaxed);
    const char* source = static_cast<const char*>(data);
    std::uint64_t done = 0;
    while (done < size)
    {
        if (m_WriteBlock == nullptr)
        {
            m_WriteBlock = static_cast<char*>(AcquireBlock());
            if (m_WriteBlock == nullptr)
                break;
            m_WriteFill = 0;
        }
        const std::uint64_t count = Min(blockSize - m_WriteFill, size - done);
        std::memcpy(m_WriteBlock + m_WriteFill, source + done, static_cast<size_t>(count));
        m_WriteFill += count;
        done += count;
        if (m_WriteFill == blockSize)
        {
            QueueWriteBlock(blockSize);
            m_WriteBlock = nullptr;
            m_WriteFill = 0;
            if (!m_Closed)
                m_DataSemaphore.Signal();
        }
    }
    return done;
}

void StreamingMemoryData::FinishWriting()
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_WriteFill > 0)
        {
            m_Queued.push_back(m_WriteBlock);
            m_Available += m_WriteFill;
            m_WriteBlock = nullptr;
            m_WriteFill = 0;
        }
        // Set under the lock together with the last bytes: a reader that sees no more data and
        // the flag knows that no more will come.
        m_WriteFinished = true;
    }
    if (!m_Closed)
        m_DataSemaphore.Signal();
}

std::uint64_t StreamingMemoryData::Read(std::uint64_t offset, std::uint64_t size, void* buffer)
{
    const std::uint64_t blockSize = m_BlockSize.load(std::memory_order_relaxed);
    char* target = static_cast<char*>(buffer);
    std::uint64_t done = 0;
    while (done < size)
    {
        const char* block = nullptr;
        std::uint64_t count = 0;
        std::uint64_t x = 0;
        bool finished = false;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            if (offset < m_Consumed)
                return done;
            x = offset + done - m_Consumed;
            const std::uint64_t index = x / blockSize;
            if (index < m_Queued.size())
                block = m_Queued[static_cast<size_t>(index)];
            // Past the queued bytes nothing may be copied: the rest of the last block is stale.
            count = x < m_Available ? Min(size - done, m_Available - x) : 0;
            finished = m_WriteFinished;
        }
        if (count > 0 && block != nullptr)
        {
            const std::uint64_t inBlock = x % blockSize;
            const std::uint64_t copy = Min(count, blockSize - inBlock);
            std::memcpy(target + done, block + inBlock, static_cast<size_t>(copy));
            done += copy;
            continue;
        }
        // Nothing more will come once the writer has finished or the pipe was closed.
        if (m_Closed || finished)
            break;
        m_DataSemaphore.WaitForSignal();
    }
    return done;
}

void StreamingMemoryData::ReleaseBefore(std::uint64_t position)
{
    const std::uint64_t blockSize = m_BlockSize.load(std::memory_order_relaxed);
    dynamic_array<char*> released(m_DataLabel);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Only full blocks go: the last one may still be partly filled after the writer finished.
        size_t count = 0;
        while (count < m_Queued.size() && position >= m_Consumed + blockSize && m_Available >= blockSize)
        {
            m_Consumed += blockSize;
            m_Available -= blockSize;
            ++count;
        }
        if (count == 0)
            return;
        released.assign(m_Queued.begin(), m_Queued.begin() + count);
        m_Queued.erase(m_Queued.begin(), m_Queued.begin() + count);
    }
    {
        Mutex::AutoLock lock(m_PoolMutex);
        for (char* block : released)
            m_Pool.push_back(block);
    }
    if (!m_Abort)
        m_FreeBlockSemaphore.Signal();
}

std::uint64_t StreamingMemoryData::GetSize()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Consumed + m_Available;
}

void StreamingMemoryData::Reset(bool reopen)
{
    if (!reopen)
    {
        m_Abort = true;
        m_FreeBlockSemaphore.Signal();
        m_Closed = true;
        m_DataSemaphore.Signal();
        return;
    }
    Recreate(m_FreeBlockSemaphore);
    if (!m_StickyAbort)
        m_Abort = false;
    Recreate(m_DataSemaphore);
    if (!m_StickyClosed)
        m_Closed = false;
}
