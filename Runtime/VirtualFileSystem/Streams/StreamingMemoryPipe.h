#pragma once
// StreamingMemoryData: a byte store that works as a pipe from one producer thread to one consumer
// thread. The producer appends bytes (Write, then FinishWriting) into blocks; the consumer reads
// them in order at absolute offsets and gives back the blocks it has passed (ReleaseBefore), which
// the producer reuses. While unlimited is clear at most maxBlocks blocks exist: the producer waits
// for a released block. A read waits until all the bytes it asks for have come, the writer has
// finished (it then returns what there is) or the pipe is closed. Reset(false) closes the pipe and
// ends both sides' waits for good; Reset(true) re-arms it. Without a producer thread, a closed pipe
// with unlimited set serves as an unbounded in-memory buffer whose reads never wait.
//
// Write, FinishWriting and AcquireBlock belong to the producer; Read and ReleaseBefore to the
// consumer; any thread may Reset, and destroy the pipe once both sides are done. Only bytes the
// consumer has not released can be read.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryData.h"

class StreamingMemoryData : public MemoryData
{
public:
    static constexpr std::uint64_t kDefaultBlockSize = 32768;
    static constexpr std::uint64_t kDefaultMaxBlocks = 4;

    // The object is allocated under label (MOXEL_NEW); its blocks and lists use the same label.
    explicit StreamingMemoryData(MemLabelIdentifier label);
    ~StreamingMemoryData() override;

    // No view of the bytes exists: Map gives false, Unmap and Resize do nothing, Clone gives null.
    bool Map(void** view) override;
    void Unmap(void* view) override;
    void Resize(std::uint64_t size) override;
    MemoryData* Clone() override;
    // Consumer: copies size bytes from the absolute offset, waiting for them as described above;
    // 0 for an offset before the first byte still held. Returns the count copied.
    std::uint64_t Read(std::uint64_t offset, std::uint64_t size, void* buffer) override;
    // Producer: appends (offset is ignored). Returns the count taken, short only when no block
    // could be had (the pipe was closed while full, or memory ran out); 0 once writing finished.
    std::uint64_t Write(std::uint64_t offset, std::uint64_t size, const void* data) override;
    // The bytes in completed blocks and in the last block once writing finished.
    std::uint64_t GetSize() override;

    // Takes effect only before the first block exists; 0 is refused.
    void SetBlockSize(std::uint64_t size);
    // Raises the bound on blocks; never lowers it.
    void SetMaxBlocks(std::uint64_t count);
    void SetUnlimited(bool unlimited);

    // Producer: a released block, else a new one within the bound, else waits for a release;
    // null once the pipe is aborted.
    void* AcquireBlock();
    // Producer: queues the last, partly filled block; later writes take nothing.
    void FinishWriting();
    // Consumer: gives back every full block that lies wholly before position.
    void ReleaseBefore(std::uint64_t position);
    // false: closes the pipe, so waiting and later reads and block requests end at once.
    // true: re-arms it (unless it is being destroyed). Call true while neither side waits.
    void Reset(bool reopen);

private:
    void QueueWriteBlock(std::uint64_t bytes);

    MemLabelIdentifier m_DataLabel;
    std::uint64_t m_BlocksAllocated = 0;
    std::atomic<std::uint64_t> m_BlockSize{kDefaultBlockSize};
    std::uint64_t m_MaxBlocks = kDefaultMaxBlocks;
    // The block being filled: the producer's own.
    std::uint64_t m_WriteFill = 0;
    char* m_WriteBlock = nullptr;
    // Guarded by m_QueueMutex: the filled blocks in data order, the first holding m_Consumed.
    std::uint64_t m_Consumed = 0;
    std::uint64_t m_Available = 0;
    dynamic_array<char*> m_Queued;
    Mutex m_QueueMutex;
    // Guarded by m_PoolMutex (with m_BlocksAllocated, and the changes of the block size and bound).
    dynamic_array<char*> m_Pool;
    Mutex m_PoolMutex;
    std::atomic<bool> m_Unlimited{true};
    std::atomic<bool> m_WriteFinished{false};
    bool m_StickyAbort = false;
    std::atomic<bool> m_Abort{false};
    bool m_StickyClosed = false;
    std::atomic<bool> m_Closed{false};
    // Declared in this order so that the data semaphore goes first.
    Semaphore m_FreeBlockSemaphore;
    Semaphore m_DataSemaphore;
};
