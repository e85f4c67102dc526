#include "Runtime/Threads/StreamRingBuffer.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Semaphore.h"

namespace
{
constexpr std::uint32_t kBufferAlignment = 64;

inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

inline std::uint64_t RoundUp(std::uint64_t value, std::uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

inline std::uint32_t ItemGranule(std::uint32_t alignment)
{
    return alignment > 4 ? alignment : 4;
}

// Start of an item placed at position: aligned when the alignment is above 4.
inline std::uint64_t ItemStart(std::uint64_t position, std::uint32_t alignment)
{
    return alignment > 4 ? RoundUp(position, alignment) : position;
}

inline bool IsValidAlignment(std::uint32_t alignment)
{
    return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= kBufferAlignment;
}

// Wakes the side that raised its waiting flag; only the side that clears the flag posts.
inline void WakeIfWaiting(std::atomic<std::int32_t>& waiting, Semaphore* semaphore)
{
    std::int32_t expected = 1;
    if (semaphore != nullptr && waiting.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
        semaphore->Signal();
}

// Sleeps until the other side posts. A failed wait is retried only while a post is owed to us.
inline void WaitForWake(std::atomic<std::int32_t>& waiting, Semaphore* semaphore)
{
    while (!semaphore->WaitForSignal())
    {
        std::int32_t expected = 1;
        if (waiting.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
            return;
    }
}

inline std::uint32_t Clamp(std::int64_t value, std::uint32_t maximum)
{
    if (value < 0)
        return 0;
    return value > static_cast<std::int64_t>(maximum) ? maximum : static_cast<std::uint32_t>(value);
}
} // namespace

StreamRingBuffer::StreamRingBuffer()
    : m_Mode(kModeReadOnly), m_Buffer(nullptr), m_Label(kMemUtility), m_BlockCapacity(0), m_ReservedTail(0),
      m_BlockLock(0), m_GrowthStep(kDefaultGrowthStep), m_SpinCount(kDefaultSpinCount),
      m_WriterSemaphore(nullptr), m_ReaderSemaphore(nullptr), m_WriterWaiting(0), m_ReaderWaiting(0),
      m_ConsumedTotal(0), m_WrittenTotal(0), m_ReaderPosition(0), m_ReaderLimit(0), m_ReaderSize(0),
      m_ReaderBase(0), m_ReaderBuffer(nullptr), m_WriterPosition(0), m_WriterLimit(0), m_WriterSize(0),
      m_WriterBase(0), m_WriterBuffer(nullptr)
{
}

StreamRingBuffer::~StreamRingBuffer()
{
    Destroy();
}

void StreamRingBuffer::ResetFields()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Label = kMemUtility;
    m_BlockCapacity = 0;
    m_ReservedTail = 0;
    m_BlockLock.store(0, std::memory_order_relaxed);
    m_GrowthStep = kDefaultGrowthStep;
    m_SpinCount = kDefaultSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_WriterWaiting.store(0, std::memory_order_relaxed);
    m_ReaderWaiting.store(0, std::memory_order_relaxed);
    m_ConsumedTotal.store(0, std::memory_order_relaxed);
    m_WrittenTotal.store(0, std::memory_order_relaxed);
    m_ReaderPosition = m_ReaderLimit = m_ReaderSize = 0;
    m_ReaderBase = 0;
    m_ReaderBuffer = nullptr;
    m_WriterPosition = m_WriterLimit = m_WriterSize = 0;
    m_WriterBase = 0;
    m_WriterBuffer = nullptr;
}

void StreamRingBuffer::HandleOutOfSpace(std::uint32_t& /*position*/, std::uint32_t& /*end*/) {}

bool StreamRingBuffer::Create(int mode, std::uint32_t size, MemLabelIdentifier label)
{
    Destroy();
    if (mode != kModeThreadedRing && mode != kModeReadOnly && mode != kModeGrowable &&
        mode != kModeExternalBlocks)
    {
        ErrorString("StreamRingBuffer: unknown stream mode");
        return false;
    }
    if (mode == kModeThreadedRing && size < 8)
    {
        ErrorString("StreamRingBuffer: a threaded ring needs at least 8 bytes");
        return false;
    }
    m_Mode = mode;
    m_Label = label;
    if (size > 0)
    {
        m_Buffer = static_cast<char*>(MOXEL_MALLOC_ALIGNED(label, size, kBufferAlignment));
        if (m_Buffer == nullptr)
        {
            ResetFields();
            return false;
        }
    }
    m_ReaderBuffer = m_WriterBuffer = m_Buffer;
    m_ReaderSize = m_WriterSize = m_Buffer != nullptr ? size : 0;
    m_WriterLimit = m_WriterSize;
    if (mode == kModeThreadedRing || mode == kModeExternalBlocks)
    {
        m_WriterSemaphore = MOXEL_NEW(Semaphore, kMemThread);
        m_ReaderSemaphore = MOXEL_NEW(Semaphore, kMemThread);
        if (m_WriterSemaphore == nullptr || m_ReaderSemaphore == nullptr)
        {
            Destroy();
            return false;
        }
    }
    return true;
}

void StreamRingBuffer::CreateFromData(char* data, std::uint32_t size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    m_ReaderBuffer = data;
    m_ReaderSize = data != nullptr ? size : 0;
    m_ReaderLimit = m_ReaderSize;
    m_WrittenTotal.store(m_ReaderSize, std::memory_order_release);
}

void StreamRingBuffer::Destroy()
{
    if (m_Buffer != nullptr && m_Mode != kModeReadOnly)
        MOXEL_FREE(m_Label, m_Buffer);
    MOXEL_DELETE(m_WriterSemaphore, kMemThread);
    MOXEL_DELETE(m_ReaderSemaphore, kMemThread);
    ResetFields();
}

void StreamRingBuffer::Rewind()
{
    m_ReaderPosition = m_ReaderLimit = 0;
    m_ReaderBase = 0;
    m_WriterPosition = 0;
    m_WriterBase = 0;
    m_WriterLimit = m_WriterSize;
}

void StreamRingBuffer::ResetPublishedTotals()
{
    m_ConsumedTotal.store(0, std::memory_order_seq_cst);
    m_WrittenTotal.store(0, std::memory_order_seq_cst);
}

void StreamRingBuffer::ResetWriterState()
{
    m_WriterPosition = m_WriterLimit = 0;
    m_WriterBase = 0;
}

void StreamRingBuffer::ResetReaderState()
{
    m_ReaderPosition = m_ReaderLimit = 0;
    m_ReaderBase = 0;
}

std::uint32_t StreamRingBuffer::GetAllocationEnd(std::uint32_t position, std::uint32_t size,
                                                 std::uint32_t alignment)
{
    return static_cast<std::uint32_t>(ItemStart(position, alignment) + RoundUp(size, ItemGranule(alignment)));
}

std::uint32_t StreamRingBuffer::GetStreamingWriteEnd(std::uint32_t position, std::uint32_t size,
                                                     std::uint32_t alignment, std::uint32_t chunkSize)
{
    std::uint32_t end = GetAllocationEnd(position, 4, 4);
    if (chunkSize == 0)
        return end;
    for (std::uint32_t offset = 0; offset < size; offset += chunkSize)
    {
        const std::uint32_t chunk = size - offset < chunkSize ? size - offset : chunkSize;
        end = GetAllocationEnd(GetAllocationEnd(end, chunk, alignment), 4, 4);
    }
    return end;
}

void* StreamRingBuffer::GetWriteDataPointer(std::uint32_t size, std::uint32_t alignment)
{
    if (!IsValidAlignment(alignment))
    {
        ErrorString("StreamRingBuffer: item alignment must be a power of two up to 64");
        return nullptr;
    }
    const std::uint64_t start = ItemStart(m_WriterPosition, alignment);
    const std::uint64_t itemEnd = start + RoundUp(size, ItemGranule(alignment));
    if (itemEnd > UINT32_MAX)
    {
        ErrorString("StreamRingBuffer: item does not fit in a stream");
        return nullptr;
    }
    std::uint32_t position = static_cast<std::uint32_t>(start);
    std::uint32_t end = static_cast<std::uint32_t>(itemEnd);
    if (static_cast<std::uint64_t>(end) + m_ReservedTail > m_WriterLimit)
    {
        if (!HandleWriteOverflow(position, end))
            return nullptr;
    }
    m_WriterPosition = end;
    return m_WriterBuffer + position;
}

bool StreamRingBuffer::HandleWriteOverflow(std::uint32_t& position, std::uint32_t& end)
{
    if (m_Mode == kModeExternalBlocks)
    {
        HandleOutOfSpace(position, end);
        if (m_WriterBuffer == nullptr || end > m_WriterSize)
        {
            ErrorString("StreamRingBuffer: the block owner provided no room for the item");
            return false;
        }
        return true;
    }
    if (m_Mode == kModeGrowable)
    {
        std::uint64_t newSize = static_cast<std::uint64_t>(m_WriterSize) + m_GrowthStep;
        if (newSize < end)
            newSize = end;
        if (newSize > UINT32_MAX)
        {
            ErrorString("StreamRingBuffer: a growable stream cannot grow past 4 GB");
            return false;
        }
        char* grown = static_cast<char*>(MOXEL_REALLOC_ALIGNED(m_Label, m_Buffer, newSize, kBufferAlignment));
        if (grown == nullptr)
            return false;
        m_Buffer = m_ReaderBuffer = m_WriterBuffer = grown;
        m_ReaderSize = m_WriterSize = m_WriterLimit = static_cast<std::uint32_t>(newSize);
        return true;
    }
    if (m_Mode != kModeThreadedRing)
    {
        ErrorString("StreamRingBuffer: cannot write to a read-only stream");
        return false;
    }

    const std::uint32_t itemSize = end - position;
    if (itemSize > m_WriterSize)
    {
        ErrorString("StreamRingBuffer: item is larger than the ring");
        return false;
    }
    if (end > m_WriterSize)
    {
        // The rest of this pass is skipped; the reader skips it by the same rule.
        end = itemSize;
        position = 0;
        m_WriterPosition = 0;
        m_WriterBase += m_WriterSize;
    }
    for (;;)
    {
        std::uint64_t consumedSeen = 0;
        for (std::uint32_t spin = 0; spin <= m_SpinCount; ++spin)
        {
            consumedSeen = m_ConsumedTotal.load(std::memory_order_seq_cst);
            m_WriterLimit =
                Clamp(static_cast<std::int64_t>(consumedSeen + m_WriterSize - m_WriterBase), m_WriterSize);
            if (end <= m_WriterLimit)
                return true;
            CpuPause();
        }
        m_WriterWaiting.fetch_add(1, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_ConsumedTotal.load(std::memory_order_seq_cst) != consumedSeen)
            WakeIfWaiting(m_WriterWaiting, m_WriterSemaphore);
        WakeIfWaiting(m_ReaderWaiting, m_ReaderSemaphore);
        WaitForWake(m_WriterWaiting, m_WriterSemaphore);
    }
}

void StreamRingBuffer::SubmitWriteData()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_WrittenTotal.store(m_WriterPosition + m_WriterBase, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeIfWaiting(m_ReaderWaiting, m_ReaderSemaphore);
}

const void* StreamRingBuffer::GetReadDataPointer(std::uint32_t size, std::uint32_t alignment)
{
    if (!IsValidAlignment(alignment))
    {
        ErrorString("StreamRingBuffer: item alignment must be a power of two up to 64");
        return nullptr;
    }
    const std::uint64_t start = ItemStart(m_ReaderPosition, alignment);
    const std::uint64_t itemEnd = start + RoundUp(size, ItemGranule(alignment));
    if (itemEnd > UINT32_MAX)
    {
        ErrorString("StreamRingBuffer: item does not fit in a stream");
        return nullptr;
    }
    std::uint32_t position = static_cast<std::uint32_t>(start);
    std::uint32_t end = static_cast<std::uint32_t>(itemEnd);
    if (end > m_ReaderLimit)
    {
        if (!HandleReadOverflow(position, end))
            return nullptr;
    }
    m_ReaderPosition = end;
    return m_ReaderBuffer + position;
}

bool StreamRingBuffer::HandleReadOverflow(std::uint32_t& position, std::uint32_t& end)
{
    if (m_Mode == kModeReadOnly || m_Mode == kModeGrowable)
    {
        // Nobody else will write: what is not there yet never will be.
        const std::int64_t available =
            static_cast<std::int64_t>(m_WrittenTotal.load(std::memory_order_acquire) - m_ReaderBase);
        m_ReaderLimit = Clamp(available, m_ReaderSize);
        if (end <= m_ReaderLimit)
            return true;
        ErrorString("StreamRingBuffer: read past the end of the stream");
        return false;
    }
    if (end - position > m_ReaderSize)
    {
        ErrorString("StreamRingBuffer: item is larger than the ring");
        return false;
    }
    if (end > m_ReaderSize)
    {
        if (m_Mode != kModeThreadedRing)
        {
            ErrorString("StreamRingBuffer: read past the end of the block");
            return false;
        }
        end -= position;
        position = 0;
        m_ReaderBase += m_ReaderSize;
        m_ReaderPosition = 0;
    }
    for (;;)
    {
        std::uint64_t writtenSeen = 0;
        for (std::uint32_t spin = 0; spin <= m_SpinCount; ++spin)
        {
            writtenSeen = m_WrittenTotal.load(std::memory_order_seq_cst);
            std::int64_t available = static_cast<std::int64_t>(writtenSeen - m_ReaderBase);
            if (m_Mode == kModeExternalBlocks)
            {
                LockBlock();
                if (m_ReaderBuffer != m_WriterBuffer)
                    available = m_ReaderSize;
                UnlockBlock();
            }
            m_ReaderLimit = Clamp(available, m_ReaderSize);
            if (end <= m_ReaderLimit)
                return true;
            CpuPause();
        }
        m_ReaderWaiting.fetch_add(1, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_WrittenTotal.load(std::memory_order_seq_cst) != writtenSeen)
            WakeIfWaiting(m_ReaderWaiting, m_ReaderSemaphore);
        WakeIfWaiting(m_WriterWaiting, m_WriterSemaphore);
        WaitForWake(m_ReaderWaiting, m_ReaderSemaphore);
    }
}

void StreamRingBuffer::ReleaseReadData()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_ConsumedTotal.store(m_ReaderPosition + m_ReaderBase, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeIfWaiting(m_WriterWaiting, m_WriterSemaphore);
}

std::uint32_t StreamRingBuffer::GetEffectiveChunkSize(std::uint32_t chunkSize, std::uint32_t alignment,
                                                      std::uint32_t size) const
{
    if (m_Mode != kModeThreadedRing)
        return chunkSize;
    // Half a ring always fits beside the size word, the marker and data not yet submitted.
    const std::uint32_t half = size / 2 / ItemGranule(alignment) * ItemGranule(alignment);
    return chunkSize < half ? chunkSize : half;
}

bool StreamRingBuffer::WriteStreamingData(const void* source, std::uint32_t size, std::uint32_t alignment,
                                          std::uint32_t chunkSize)
{
    const std::uint32_t chunk = GetEffectiveChunkSize(chunkSize, alignment, m_WriterSize);
    if (chunk == 0 || (source == nullptr && size > 0))
    {
        ErrorString("StreamRingBuffer: streamed data needs a source and a chunk size above 0");
        return false;
    }
    if (!WriteValue<std::uint32_t>(size))
        return false;
    const char* bytes = static_cast<const char*>(source);
    for (std::uint32_t offset = 0; offset < size;)
    {
        const std::uint32_t count = size - offset < chunk ? size - offset : chunk;
        void* target = GetWriteDataPointer(count, alignment);
        if (target == nullptr)
            return false;
        memcpy(target, bytes + offset, count);
        if (!WriteValue<std::uint32_t>(kStreamingMarker))
            return false;
        SubmitWriteData();
        offset += count;
    }
    SubmitWriteData();
    return true;
}

bool StreamRingBuffer::ReadStreamingData(void* destination, std::uint32_t size, std::uint32_t alignment,
                                         std::uint32_t chunkSize)
{
    const std::uint32_t chunk = GetEffectiveChunkSize(chunkSize, alignment, m_ReaderSize);
    if (chunk == 0)
    {
        ErrorString("StreamRingBuffer: streamed data needs a chunk size above 0");
        return false;
    }
    std::uint32_t word = 0;
    if (!ReadValue(word))
        return false;
#if !defined(NDEBUG)
    if (word != size)
    {
        ErrorString("StreamRingBuffer: streamed data size does not match the writer's");
        return false;
    }
#endif
    char* bytes = static_cast<char*>(destination);
    for (std::uint32_t offset = 0; offset < size;)
    {
        const std::uint32_t count = size - offset < chunk ? size - offset : chunk;
        const void* source = GetReadDataPointer(count, alignment);
        if (source == nullptr)
            return false;
        if (bytes != nullptr)
            memcpy(bytes + offset, source, count);
        if (!ReadValue(word))
            return false;
#if !defined(NDEBUG)
        if (word != kStreamingMarker)
        {
            ErrorString("StreamRingBuffer: streamed data marker is damaged");
            return false;
        }
#endif
        ReleaseReadData();
        offset += count;
    }
    return true;
}

void StreamRingBuffer::LockBlock()
{
    for (;;)
    {
        std::int64_t expected = 0;
        if (m_BlockLock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
            return;
        CpuPause();
    }
}

void StreamRingBuffer::UnlockBlock()
{
    m_BlockLock.store(0, std::memory_order_release);
}

void StreamRingBuffer::SetWriteBlock(char* block, std::uint32_t size)
{
    LockBlock();
    m_WriterBuffer = block;
    UnlockBlock();
    m_WriterSize = m_WriterLimit = block != nullptr ? size : 0;
    m_WriterPosition = 0;
    m_WriterBase = 0;
}

void StreamRingBuffer::SetReadBlockState(char* block, std::uint32_t position, std::uint32_t size,
                                         std::uint32_t limit)
{
    m_ReaderBuffer = block;
    m_ReaderPosition = position;
    m_ReaderSize = size;
    m_ReaderLimit = limit < size ? limit : size;
    m_ReaderBase = 0;
}

BlockStreamBuffer::BlockStreamBuffer()
    : m_OutOfSpace(nullptr), m_BlockRelease(nullptr), m_CallbackUserData(nullptr), m_ReservationSize(0),
      m_ReservationStart(0), m_ReservationClosed(1)
{
}

BlockStreamBuffer::~BlockStreamBuffer() = default;

void BlockStreamBuffer::ResetFields()
{
    StreamRingBuffer::ResetFields();
    m_OutOfSpace = nullptr;
    m_BlockRelease = nullptr;
    m_CallbackUserData = nullptr;
    m_ReservationSize = 0;
    m_ReservationStart = 0;
    m_ReservationClosed = 1;
}

bool BlockStreamBuffer::CreateForBlocks(std::uint32_t blockCapacity, std::uint32_t reservedTail,
                                        MemLabelIdentifier label)
{
    if (!Create(kModeExternalBlocks, 0, label))
        return false;
    m_BlockCapacity = blockCapacity;
    m_ReservedTail = reservedTail;
    return true;
}

void BlockStreamBuffer::SetCallbacks(OutOfSpaceCallback outOfSpace, BlockReleaseCallback release,
                                     void* userData)
{
    m_OutOfSpace = outOfSpace;
    m_BlockRelease = release;
    m_CallbackUserData = userData;
}

void BlockStreamBuffer::HandleOutOfSpace(std::uint32_t& position, std::uint32_t& end)
{
    if (m_OutOfSpace != nullptr)
        m_OutOfSpace(*this, position, end, m_CallbackUserData);
}

void BlockStreamBuffer::SetReadBlock(char* block, std::uint32_t position, std::uint32_t size,
                                     std::uint32_t limit)
{
    if (m_Mode != kModeExternalBlocks)
    {
        ErrorString("BlockStreamBuffer: read blocks can only be switched on an external-block stream");
        return;
    }
    if (m_ReaderBuffer != nullptr && m_BlockRelease != nullptr)
        m_BlockRelease(m_ReaderBuffer, m_ReaderSize, position, size, limit, m_CallbackUserData);
    SetReadBlockState(block, position, size, limit);
}

void BlockStreamBuffer::EnsureWriteSpace(std::uint32_t size)
{
    if (m_Mode != kModeExternalBlocks)
        return;
    if (static_cast<std::uint64_t>(size) + m_ReservedTail + m_WriterPosition >= m_WriterSize)
    {
        std::uint32_t position = m_WriterPosition;
        std::uint32_t end = m_WriterPosition + size;
        HandleOutOfSpace(position, end);
        m_WriterPosition = position;
        m_WrittenTotal.store(position, std::memory_order_seq_cst);
    }
}

void BlockStreamBuffer::BeginWriteReservation(std::uint32_t size)
{
    m_ReservationSize = size;
    EnsureWriteSpace(size);
    m_ReservationStart = m_WriterPosition;
    m_ReservationClosed = 0;
}
