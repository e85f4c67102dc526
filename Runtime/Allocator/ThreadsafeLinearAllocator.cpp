#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Logging/LogAssert.h"

// Layout of the 16 bytes just before every block handed out:
//   ptr - 16: u64 requested size
//   ptr - 8:  u32 bits 0-7 block index, bit 8 overflow flag, bits 9-31 distance from the raw start
//   ptr - 4:  u32 bits 0-27 magic (live or freed), bits 28-31 the frame index at allocation
namespace
{
constexpr size_t kHeaderSize = 16;
constexpr std::uint32_t kLiveMagic = 0x0D06F00D;
constexpr std::uint32_t kFreedMagic = 0x0DCDCDCD;
constexpr std::uint32_t kMagicMask = 0x0FFFFFFF;
constexpr int kFrameShift = 28;
constexpr std::uint32_t kBlockIndexMask = 0xFF;
constexpr std::uint32_t kOverflowFlag = 0x100;
constexpr int kDistanceShift = 9;
// The header has 8 bits for the block index and 23 for the distance to the raw start, which is
// at most the alignment plus 15.
constexpr int kMaxAddressableBlocks = 256;
constexpr size_t kMaxAlignment = size_t(1) << 22;

constexpr std::uint64_t kUsedMask = 0xFFFFFFFFu;
constexpr std::uint64_t kOneLive = std::uint64_t(1) << 32;

std::uint32_t UsedBytes(std::uint64_t state)
{
    return static_cast<std::uint32_t>(state & kUsedMask);
}

std::uint32_t LiveAllocations(std::uint64_t state)
{
    return static_cast<std::uint32_t>(state >> 32);
}

struct JobHeader
{
    std::uint64_t size;
    std::uint32_t location;
    std::uint32_t magicAndFrame;
};
static_assert(sizeof(JobHeader) == kHeaderSize);

JobHeader* HeaderOf(const void* ptr)
{
    return reinterpret_cast<JobHeader*>(static_cast<std::uint8_t*>(const_cast<void*>(ptr)) - kHeaderSize);
}

// The magic word is exchanged atomically so that two threads freeing the same block cannot both
// see it live.
std::atomic_ref<std::uint32_t> MagicWord(const void* ptr)
{
    return std::atomic_ref<std::uint32_t>(HeaderOf(ptr)->magicAndFrame);
}

void ReportInvalidPointer()
{
    ReportLogMessage("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0,
                     __FILE__, __LINE__, kLogModeError, 0, 0, 0);
}
} // namespace

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize > 0 ? blockSize : 0),
      m_MaxBlocks(maxBlocks > 0 ? maxBlocks : 0)
{
    if (m_MaxBlocks > kMaxAddressableBlocks)
    {
        ReportLogMessage(
            "ThreadsafeLinearAllocator: at most 256 blocks can be addressed; the rest are not used.", 0,
            __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        m_MaxBlocks = kMaxAddressableBlocks;
    }
    m_Blocks = static_cast<Block*>(LowLevelAllocate(sizeof(Block) * static_cast<size_t>(m_MaxBlocks)));
    if (m_Blocks == nullptr)
    {
        // Every request overflows.
        m_MaxBlocks = 0;
        return;
    }
    for (int index = 0; index < m_MaxBlocks; ++index)
        new (&m_Blocks[index]) Block{nullptr, {0}};
    AcquireBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Lock);
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int index = 0; index < count; ++index)
        LowLevelFree(m_Blocks[index].memory, static_cast<size_t>(m_BlockSize));
    for (int index = 0; index < m_MaxBlocks; ++index)
        m_Blocks[index].~Block();
    LowLevelFree(m_Blocks, sizeof(Block) * static_cast<size_t>(m_MaxBlocks));
}

bool ThreadsafeLinearAllocator::RecycleBlock(int index)
{
    std::uint64_t state = m_Blocks[index].state.load(std::memory_order_seq_cst);
    // Only an empty block is reset; the exchange fails when an allocation slipped in meanwhile.
    while (LiveAllocations(state) == 0)
    {
        if (m_Blocks[index].state.compare_exchange_weak(state, 0, std::memory_order_acquire,
                                                        std::memory_order_relaxed))
        {
            m_CurrentBlock.exchange(index, std::memory_order_acq_rel);
            return true;
        }
    }
    return false;
}

bool ThreadsafeLinearAllocator::AcquireBlock()
{
    const int current = m_CurrentBlock.load(std::memory_order_acquire);
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int index = 0; index < count; ++index)
    {
        if (index != current && RecycleBlock(index))
            return true;
    }

    if (count >= m_MaxBlocks)
        return false;
    auto* memory = static_cast<std::uint8_t*>(LowLevelAllocate(static_cast<size_t>(m_BlockSize)));
    if (memory == nullptr)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].state.store(0, std::memory_order_relaxed);
    m_BlockCount.fetch_add(1, std::memory_order_release);
    m_CurrentBlock.exchange(count, std::memory_order_acq_rel);
    return true;
}

void* ThreadsafeLinearAllocator::FinishAllocation(std::uint8_t* rawStart, size_t size, int align,
                                                  int blockIndex, bool overflow)
{
    const size_t alignment = static_cast<size_t>(align);
    const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(rawStart);
    const std::uintptr_t user =
        (raw + kHeaderSize + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    void* ptr = reinterpret_cast<void*>(user);

    const int frame = m_FrameIndex.load(std::memory_order_relaxed);
    JobHeader* header = HeaderOf(ptr);
    header->size = size;
    header->location = static_cast<std::uint32_t>(user - raw) << kDistanceShift |
                       (overflow ? kOverflowFlag : static_cast<std::uint32_t>(blockIndex) & kBlockIndexMask);
    MagicWord(ptr).store(kLiveMagic | static_cast<std::uint32_t>(frame) << kFrameShift,
                         std::memory_order_relaxed);
    m_FrameCounts[frame].fetch_add(1, std::memory_order_relaxed);
    return ptr;
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t need, size_t size, int align)
{
    m_OverflowCount.fetch_add(1, std::memory_order_relaxed);
    void* raw = AllocateWithLabel(need, 16, kMemTempOverflow, kAllocDefault, "", __LINE__);
    if (raw == nullptr)
    {
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    return FinishAllocation(static_cast<std::uint8_t*>(raw), size, align, 0, true);
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int align)
{
    // The header sits in the 16 bytes before the block, so blocks are at least 16-byte aligned.
    if (align < 16)
        align = 16;
    const size_t alignment = static_cast<size_t>(align);
    if (alignment > kMaxAlignment)
    {
        ReportLogMessage("ThreadsafeLinearAllocator: the alignment is larger than 4 MB, which the allocation "
                         "header cannot record.",
                         0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        return nullptr;
    }
    size_t need = 0;
    if (__builtin_add_overflow(size, alignment + 15, &need))
    {
        ReportLogMessage("Overflow in memory allocator.", 0, __FILE__, __LINE__, kLogModeRegistrationError, 0,
                         0, 0);
        return nullptr;
    }
    if (need >= static_cast<size_t>(m_BlockSize))
        return AllocateOverflow(need, size, align);

    for (;;)
    {
        const int index = m_CurrentBlock.load(std::memory_order_acquire);
        if (index < 0)
            return AllocateOverflow(need, size, align);

        // Used bytes and the live count move together, and only when the request fits.
        Block& block = m_Blocks[index];
        std::uint64_t state = block.state.load(std::memory_order_relaxed);
        while (UsedBytes(state) + need <= static_cast<size_t>(m_BlockSize))
        {
            if (block.state.compare_exchange_weak(state, state + kOneLive + need, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
                return FinishAllocation(block.memory + UsedBytes(state), size, align, index, false);
        }

        // The block is full: move on to another one, unless someone else already did.
        bool overflow = false;
        {
            Mutex::AutoLock lock(m_Lock);
            if (m_CurrentBlock.load(std::memory_order_acquire) == index && !AcquireBlock())
            {
                int expected = index;
                m_CurrentBlock.compare_exchange_strong(expected, -1, std::memory_order_seq_cst);
                // A block whose last allocation was freed between the search and this store saw a
                // current block and left itself out of use; with the store visible, look once more.
                overflow = !AcquireBlock();
            }
        }
        if (overflow)
            return AllocateOverflow(need, size, align);
    }
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;

    std::uint32_t word = MagicWord(ptr).load(std::memory_order_relaxed);
    // Freeing replaces the magic, so a second free of the same block fails here.
    do
    {
        if ((word & kMagicMask) != kLiveMagic)
        {
            ReportInvalidPointer();
            return;
        }
    } while (!MagicWord(ptr).compare_exchange_weak(word, (word & ~kMagicMask) | kFreedMagic,
                                                   std::memory_order_relaxed));

    const JobHeader* header = HeaderOf(ptr);
    const std::uint32_t location = header->location;
    const int frame = static_cast<int>(word >> kFrameShift) & (kMaxFrames - 1);
    m_FrameCounts[frame].fetch_sub(1, std::memory_order_relaxed);

    if (location & kOverflowFlag)
    {
        FreeWithLabel(static_cast<std::uint8_t*>(ptr) - (location >> kDistanceShift), kMemTempOverflow);
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return;
    }

    const int index = static_cast<int>(location & kBlockIndexMask);
    if (index >= m_BlockCount.load(std::memory_order_acquire))
    {
        ReportInvalidPointer();
        return;
    }
    // Sequentially consistent, paired with the store of -1 in Allocate: either this free sees that no
    // block is current, or the allocator's second search sees this block empty.
    const std::uint64_t previous = m_Blocks[index].state.fetch_sub(kOneLive, std::memory_order_seq_cst);
    if (LiveAllocations(previous) == 1 && m_CurrentBlock.load(std::memory_order_seq_cst) == -1)
    {
        // Every block was full and this one has just become empty: allocate from it again.
        Mutex::AutoLock lock(m_Lock);
        if (m_CurrentBlock.load(std::memory_order_acquire) == -1)
            RecycleBlock(index);
    }
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* ptr)
{
    Deallocate(ptr);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    const size_t recorded = HeaderOf(ptr)->size;
    const size_t alignment = static_cast<size_t>(align < 16 ? 16 : align);
    if (recorded >= size && (reinterpret_cast<std::uintptr_t>(ptr) & (alignment - 1)) == 0)
        return ptr;
    void* moved = Allocate(size, align);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, ptr, recorded < size ? recorded : size);
    Deallocate(ptr);
    return moved;
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    const auto* bytes = static_cast<const std::uint8_t*>(ptr);
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int index = 0; index < count; ++index)
    {
        const std::uint8_t* memory = m_Blocks[index].memory;
        if (bytes >= memory && bytes < memory + m_BlockSize)
            return true;
    }
    if (m_OverflowCount.load(std::memory_order_relaxed) < 1)
        return false;
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    return overflow != nullptr && overflow->Contains(ptr);
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    return HeaderOf(ptr)->size;
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int index = 0; index < count; ++index)
    {
        const std::uint64_t state = m_Blocks[index].state.load(std::memory_order_relaxed);
        if (LiveAllocations(state) > 0)
            total += UsedBytes(state);
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return static_cast<size_t>(m_BlockCount.load(std::memory_order_acquire)) *
           static_cast<size_t>(m_BlockSize);
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    const int next = (m_FrameIndex.load(std::memory_order_relaxed) + 1) % kMaxFrames;
    if (m_FrameCounts[next].exchange(0, std::memory_order_relaxed) > 0)
        ReportLogMessage("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is "
                         "not allowed and "
                         "likely a leak",
                         0, __FILE__, __LINE__, kLogModeWarning, 0, 0, 0);
    m_FrameIndex.store(next, std::memory_order_relaxed);

    if (!cleanup)
        return;
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int index = 0; index < count; ++index)
    {
        if (LiveAllocations(m_Blocks[index].state.load(std::memory_order_relaxed)) > 0)
        {
            ReportLogMessage("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, "
                             "and will impact "
                             "performance",
                             0, __FILE__, __LINE__, kLogModeWarning, 0, 0, 0);
            break;
        }
    }
}
