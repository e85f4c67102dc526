#pragma once
// GrowableRingQueue: a first-in first-out queue of fixed-size entries between one producer thread
// and one consumer thread, without locks. It is a chain of ring-buffer chunks whose byte sizes are
// powers of two; when the chunk being written is full the producer appends a chunk as large as
// the whole queue so far (so the capacity at least doubles) and goes on there, and the consumer
// frees a chunk once it has read all of it and the producer has moved on.
//
// Contract: Push from the producer only; Peek and Pop from the consumer only. Clear and the
// destructor run when neither side is using the queue.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"

template <class T>
class GrowableRingQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "entries are copied as bytes");

public:
    GrowableRingQueue(MemLabelIdentifier label, size_t firstChunkEntries) : m_Label(label)
    {
        m_ReadChunk = m_WriteChunk = NewChunk(firstChunkEntries * sizeof(T));
        m_TotalBytes = m_WriteChunk != nullptr ? m_WriteChunk->bytes : 0;
    }
    ~GrowableRingQueue() { Clear(); }
    GrowableRingQueue(const GrowableRingQueue&) = delete;
    GrowableRingQueue& operator=(const GrowableRingQueue&) = delete;

    // False only when memory for a new chunk ran out.
    bool Push(const T& value)
    {
        Chunk* chunk = m_WriteChunk;
        if (chunk == nullptr)
            return false;
        const size_t write = chunk->write.load(std::memory_order_relaxed);
        if (write - chunk->read.load(std::memory_order_acquire) == chunk->capacity)
        {
            Chunk* next = NewChunk(RoundUpToPowerOfTwo(m_TotalBytes));
            if (next == nullptr)
                return false;
            m_TotalBytes += next->bytes;
            // Published after the full chunk's last entry: a consumer that sees the link sees them.
            chunk->next.store(next, std::memory_order_release);
            m_WriteChunk = chunk = next;
            return Push(value);
        }
        chunk->Entries()[write % chunk->capacity] = value;
        chunk->write.store(write + 1, std::memory_order_release);
        m_Count.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // The oldest entry, left in place; false when the queue is empty.
    bool Peek(T& out)
    {
        Chunk* chunk = CurrentReadChunk();
        if (chunk == nullptr)
            return false;
        out = chunk->Entries()[chunk->read.load(std::memory_order_relaxed) % chunk->capacity];
        return true;
    }

    // Removes the entry Peek returned.
    void Pop()
    {
        Chunk* chunk = CurrentReadChunk();
        if (chunk == nullptr)
            return;
        chunk->read.store(chunk->read.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        m_Count.fetch_sub(1, std::memory_order_relaxed);
    }

    bool IsEmpty() const { return m_Count.load(std::memory_order_acquire) == 0; }
    size_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    size_t GetCapacityBytes() const { return m_TotalBytes; }

    // Frees every chunk; the queue takes no entries afterwards.
    void Clear()
    {
        Chunk* chunk = m_ReadChunk;
        while (chunk != nullptr)
        {
            Chunk* next = chunk->next.load(std::memory_order_acquire);
            MOXEL_FREE(m_Label, chunk);
            chunk = next;
        }
        m_ReadChunk = m_WriteChunk = nullptr;
        m_Count.store(0, std::memory_order_relaxed);
    }

private:
    struct Chunk
    {
        std::atomic<size_t> read{0};
        std::atomic<size_t> write{0};
        std::atomic<Chunk*> next{nullptr};
        size_t bytes = 0;
        size_t capacity = 0;
        T* Entries() { return reinterpret_cast<T*>(this + 1); }
    };

    static size_t RoundUpToPowerOfTwo(size_t value)
    {
        size_t result = 1;
        while (result < value)
            result <<= 1;
        return result;
    }

    Chunk* NewChunk(size_t requestedBytes)
    {
        const size_t bytes = RoundUpToPowerOfTwo(requestedBytes < sizeof(T) ? sizeof(T) : requestedBytes);
        void* memory =
            MOXEL_MALLOC_ALIGNED(m_Label, sizeof(Chunk) + bytes, alignof(Chunk) > 16 ? alignof(Chunk) : 16);
        if (memory == nullptr)
            return nullptr;
        Chunk* chunk = new (memory) Chunk();
        chunk->bytes = bytes;
        chunk->capacity = bytes / sizeof(T);
        return chunk;
    }

    // The chunk holding the oldest entry, freeing chunks the producer has left and the consumer
    // has read; null when the queue is empty.
    Chunk* CurrentReadChunk()
    {
        for (;;)
        {
            Chunk* chunk = m_ReadChunk;
            if (chunk == nullptr)
                return nullptr;
            const size_t read = chunk->read.load(std::memory_order_relaxed);
            if (read != chunk->write.load(std::memory_order_acquire))
                return chunk;
            Chunk* next = chunk->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return nullptr;
            // The producer linked next only once this chunk was full, so nothing more arrives here.
            if (read != chunk->write.load(std::memory_order_acquire))
                return chunk;
            m_ReadChunk = next;
            MOXEL_FREE(m_Label, chunk);
        }
    }

    MemLabelIdentifier m_Label;
    // Consumer side.
    Chunk* m_ReadChunk;
    // Producer side.
    Chunk* m_WriteChunk;
    size_t m_TotalBytes;
    std::atomic<size_t> m_Count{0};
};
