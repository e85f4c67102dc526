#pragma once
// A stream of variable-sized records from one writer thread to one reader thread without locks.
// Both sides place every item by the same rules (aligned start, size rounded up to a multiple of
// max(alignment, 4)) and skip the rest of the ring when an item does not fit, so they agree on
// positions without exchanging them. The writer publishes with SubmitWriteData, the reader with
// ReleaseReadData; a side that must wait spins, then sleeps on its semaphore. Exactly one writer
// and one reader per threaded ring; modes 1 and 2 are used by one thread.
//
// Published totals are 64-bit, so a long-lived stream never wraps them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/MemoryLabels.h"

class Semaphore;

class StreamRingBuffer
{
public:
    enum Mode : int
    {
        kModeThreadedRing = 0,  // one owned ring, writer and reader on different threads
        kModeReadOnly = 1,      // reads a block owned by someone else
        kModeGrowable = 2,      // one thread writes, later reads; the buffer grows instead of wrapping
        kModeExternalBlocks = 4 // the writer asks its owner for blocks (BlockStreamBuffer)
    };

    static constexpr std::uint32_t kDefaultGrowthStep = 8192;
    static constexpr std::uint32_t kDefaultSpinCount = 10000;
    static constexpr std::uint32_t kStreamingMarker = 1234;

    StreamRingBuffer();
    virtual ~StreamRingBuffer();
    StreamRingBuffer(const StreamRingBuffer&) = delete;
    StreamRingBuffer& operator=(const StreamRingBuffer&) = delete;

    // Allocates size bytes (64-byte aligned, under label) when size > 0; modes 0 and 4 also create
    // the two semaphores. False, with the buffer left at its defaults, when that failed.
    bool Create(int mode, std::uint32_t size, MemLabelIdentifier label);
    // Read-only stream over data; all of it is readable at once. The data is borrowed.
    void CreateFromData(char* data, std::uint32_t size);
    // Back to the constructor defaults, freeing what the buffer owns.
    void Destroy();
    // Restarts a growable recording from its beginning (the bytes stay).
    void Rewind();
    void ResetPublishedTotals();
    void ResetWriterState();
    void ResetReaderState();

    // Writer side. The returned space holds size bytes, placed by the item rules; null (with an
    // error reported) when the item can never fit.
    void* GetWriteDataPointer(std::uint32_t size, std::uint32_t alignment);
    template <class T>
    bool WriteValue(const T& value)
    {
        void* target = GetWriteDataPointer(sizeof(T), alignof(T));
        if (target == nullptr)
            return false;
        new (target) T(value);
        return true;
    }
    void SubmitWriteData();
    // A size word, then each chunk of at most chunkSize bytes followed by a marker word, submitting
    // after every chunk. In a threaded ring the chunk is limited to half the ring so that it can
    // always fit. False when nothing could be written.
    bool WriteStreamingData(const void* source, std::uint32_t size, std::uint32_t alignment,
                            std::uint32_t chunkSize);

    // Reader side. Null (with an error reported) when the item can never be read: past the end of
    // a read-only or growable stream, or larger than the ring.
    const void* GetReadDataPointer(std::uint32_t size, std::uint32_t alignment);
    template <class T>
    bool ReadValue(T& value)
    {
        const void* source = GetReadDataPointer(sizeof(T), alignof(T));
        if (source == nullptr)
            return false;
        value = *static_cast<const T*>(source);
        return true;
    }
    void ReleaseReadData();
    // The mirror of WriteStreamingData with the same size and chunk size; a null destination skips
    // the data. Debug builds check the size word and the markers and report a mismatch; false then,
    // or when the stream ended.
    bool ReadStreamingData(void* destination, std::uint32_t size, std::uint32_t alignment,
                           std::uint32_t chunkSize);

    static std::uint32_t GetAllocationEnd(std::uint32_t position, std::uint32_t size,
                                          std::uint32_t alignment);
    static std::uint32_t GetStreamingWriteEnd(std::uint32_t position, std::uint32_t size,
                                              std::uint32_t alignment, std::uint32_t chunkSize);

    char* GetBuffer() const { return m_ReaderBuffer; }
    std::uint32_t GetCurrentSize() const
    {
        return m_Mode == kModeGrowable ? m_WriterPosition : m_BlockCapacity;
    }
    std::uint32_t GetHalfBlockCapacity() const { return m_BlockCapacity / 2; }
    int GetMode() const { return m_Mode; }
    std::uint32_t GetWriterSize() const { return m_WriterSize; }
    std::uint32_t GetWriterPosition() const { return m_WriterPosition; }
    std::uint32_t GetReaderPosition() const { return m_ReaderPosition; }
    std::uint64_t GetWrittenTotal() const { return m_WrittenTotal.load(std::memory_order_acquire); }
    std::uint64_t GetConsumedTotal() const { return m_ConsumedTotal.load(std::memory_order_acquire); }

protected:
    virtual void ResetFields();
    // Called in mode 4 when the writer's block is full; the base does nothing.
    virtual void HandleOutOfSpace(std::uint32_t& position, std::uint32_t& end);

    // Writer state changes for the owner of external blocks.
    void SetWriteBlock(char* block, std::uint32_t size);
    void SetReadBlockState(char* block, std::uint32_t position, std::uint32_t size, std::uint32_t limit);
    bool HandleWriteOverflow(std::uint32_t& position, std::uint32_t& end);
    bool HandleReadOverflow(std::uint32_t& position, std::uint32_t& end);
    void LockBlock();
    void UnlockBlock();
    // The chunk size both sides use for streamed data.
    std::uint32_t GetEffectiveChunkSize(std::uint32_t chunkSize, std::uint32_t alignment,
                                        std::uint32_t size) const;

    int m_Mode;
    char* m_Buffer;
    MemLabelIdentifier m_Label;
    std::uint32_t m_BlockCapacity;
    std::uint32_t m_ReservedTail;
    std::atomic<std::int64_t> m_BlockLock;
    std::uint32_t m_GrowthStep;
    std::uint32_t m_SpinCount;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    alignas(64) std::atomic<std::int32_t> m_WriterWaiting;
    std::atomic<std::int32_t> m_ReaderWaiting;
    alignas(64) std::atomic<std::uint64_t> m_ConsumedTotal;
    alignas(64) std::atomic<std::uint64_t> m_WrittenTotal;

    alignas(64) std::uint32_t m_ReaderPosition;
    std::uint32_t m_ReaderLimit;
    std::uint32_t m_ReaderSize;
    std::uint64_t m_ReaderBase;
    char* m_ReaderBuffer;

    alignas(64) std::uint32_t m_WriterPosition;
    std::uint32_t m_WriterLimit;
    std::uint32_t m_WriterSize;
    std::uint64_t m_WriterBase;
    char* m_WriterBuffer;
};

// A stream written into blocks supplied by its owner: when the writer's block is full, the
// out-of-space callback gives it a new one (through SetWriteBlock); the reader switches blocks
// when the stream tells it to (SetReadBlock), and the old block goes back through the release
// callback.
class BlockStreamBuffer : public StreamRingBuffer
{
public:
    using OutOfSpaceCallback = void (*)(BlockStreamBuffer& buffer, std::uint32_t& position,
                                        std::uint32_t& end, void* userData);
    using BlockReleaseCallback = void (*)(char* oldBlock, std::uint32_t oldSize, std::uint32_t newPosition,
                                          std::uint32_t newSize, std::uint32_t newLimit, void* userData);

    BlockStreamBuffer();
    ~BlockStreamBuffer() override;

    // Mode 4 without an owned buffer: blockCapacity is the size of one external block and
    // reservedTail the bytes the writer keeps free at its end.
    bool CreateForBlocks(std::uint32_t blockCapacity, std::uint32_t reservedTail, MemLabelIdentifier label);
    void SetCallbacks(OutOfSpaceCallback outOfSpace, BlockReleaseCallback release, void* userData);

    // For the out-of-space callback: the writer continues at the start of block.
    void SetWriteBlock(char* block, std::uint32_t size) { StreamRingBuffer::SetWriteBlock(block, size); }
    void SetReadBlock(char* block, std::uint32_t position, std::uint32_t size, std::uint32_t limit);

    void BeginWriteReservation(std::uint32_t size);
    void EndWriteReservation() { m_ReservationClosed = 1; }
    void EnsureWriteSpace(std::uint32_t size);
    bool IsReservationOpen() const { return m_ReservationClosed == 0; }
    std::uint32_t GetReservationStart() const { return m_ReservationStart; }
    std::uint32_t GetReservationSize() const { return m_ReservationSize; }

protected:
    void ResetFields() override;
    void HandleOutOfSpace(std::uint32_t& position, std::uint32_t& end) override;

private:
    OutOfSpaceCallback m_OutOfSpace;
    BlockReleaseCallback m_BlockRelease;
    void* m_CallbackUserData;
    std::uint32_t m_ReservationSize;
    std::uint32_t m_ReservationStart;
    std::uint8_t m_ReservationClosed;
};
