#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TemporaryAllocators.h"

// Layout of the 16 bytes just before every block handed out:
//   ptr - 16: the allocation that was on top when this one was made (null for the first)
//   ptr - 8:  u32 (size << 1) | freed flag
//   ptr - 4:  u32, not used
// Blocks may be aligned to less than 8 bytes, so the header is always read and written by copy.
namespace
{
constexpr size_t kHeaderSize = 16;
constexpr std::uint32_t kFreedFlag = 1;
// The header keeps the size in 31 bits; larger requests never live in the block.
constexpr size_t kMaxRecordedSize = 0x7FFFFFFF;

struct StackHeader
{
    std::uint8_t* previous;
    std::uint32_t sizeAndFlag;
    std::uint32_t unused;
};
static_assert(sizeof(StackHeader) == kHeaderSize);

StackHeader ReadHeader(const void* ptr)
{
    StackHeader header;
    memcpy(&header, static_cast<const std::uint8_t*>(ptr) - kHeaderSize, sizeof(header));
    return header;
}

void WriteHeader(void* ptr, const StackHeader& header)
{
    memcpy(static_cast<std::uint8_t*>(ptr) - kHeaderSize, &header, sizeof(header));
}

size_t RecordedSize(const StackHeader& header)
{
    return header.sizeAndFlag >> 1;
}

bool IsFreed(const StackHeader& header)
{
    return (header.sizeAndFlag & kFreedFlag) != 0;
}

std::uintptr_t AlignUp(std::uintptr_t value, size_t align)
{
    return (value + align - 1) & ~static_cast<std::uintptr_t>(align - 1);
}

// Header space: 16 bytes, or the alignment when that is larger, with the header in its last 16.
size_t HeaderSpace(size_t align)
{
    return align > kHeaderSize ? align : kHeaderSize;
}

// What the memory manager would hand an allocator: at least 16, larger powers of two kept.
int ManagerAlignment(int align)
{
    return static_cast<int>(((static_cast<size_t>(align) - 1) | 15) + 1);
}
} // namespace

StackAllocator::StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name)
    : BaseAllocator(name), m_Block(static_cast<std::uint8_t*>(LowLevelAllocate(blockSize))), m_BlockSize(0),
      m_RequestedSize(blockSize), m_OverflowLabel(overflowLabel)
{
    // Without a block every request goes to the overflow allocator.
    if (m_Block != nullptr)
        m_BlockSize = blockSize;
    m_Reserved.store(m_BlockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    LowLevelFree(m_Block, m_BlockSize);
}

BaseAllocator* StackAllocator::GetOverflowAllocator() const
{
    return GetMemoryManager().GetAllocator(m_OverflowLabel);
}

bool StackAllocator::InBlock(const void* ptr) const
{
    const auto* bytes = static_cast<const std::uint8_t*>(ptr);
    return m_Block != nullptr && bytes >= m_Block && bytes < m_Block + m_BlockSize;
}

void StackAllocator::AddToCounters(std::int64_t allocatedDelta, std::int64_t bookkeepingDelta, int countDelta)
{
    const std::uint64_t allocated = m_Allocated.load(std::memory_order_relaxed) + allocatedDelta;
    m_Allocated.store(allocated, std::memory_order_relaxed);
    m_Bookkeeping.store(m_Bookkeeping.load(std::memory_order_relaxed) + bookkeepingDelta,
                        std::memory_order_relaxed);
    m_Count.store(m_Count.load(std::memory_order_relaxed) + countDelta, std::memory_order_relaxed);
    if (allocated > m_Peak.load(std::memory_order_relaxed))
        m_Peak.store(allocated, std::memory_order_relaxed);
}

void* StackAllocator::Allocate(size_t size, int align)
{
    const size_t alignment = static_cast<size_t>(align);
    const size_t headerSpace = HeaderSpace(alignment);
    std::uint8_t* top = m_Block;
    if (m_LastAllocation != nullptr)
        top = m_LastAllocation + RecordedSize(ReadHeader(m_LastAllocation));
    const std::uintptr_t blockStart = reinterpret_cast<std::uintptr_t>(m_Block);
    const std::uintptr_t blockEnd = blockStart + m_BlockSize;
    const std::uintptr_t position = AlignUp(reinterpret_cast<std::uintptr_t>(top), alignment);

    if (m_Block != nullptr && size <= kMaxRecordedSize && position - blockStart < m_BlockSize &&
        blockEnd - position >= AlignUp(size + headerSpace, alignment))
    {
        auto* block = reinterpret_cast<std::uint8_t*>(position + headerSpace);
        WriteHeader(block, {m_LastAllocation, static_cast<std::uint32_t>(size << 1), 0});
        AddToCounters(static_cast<std::int64_t>(size), kHeaderSize, 1);
        m_LastAllocation = block;
        return block;
    }

    BaseAllocator* overflow = GetOverflowAllocator();
    return overflow != nullptr ? overflow->Allocate(size, ManagerAlignment(align)) : nullptr;
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;

    if (!InBlock(ptr))
    {
        if (BaseAllocator* overflow = GetOverflowAllocator())
            overflow->Deallocate(ptr);
        return true;
    }

    auto* block = static_cast<std::uint8_t*>(ptr);
    StackHeader header = ReadHeader(block);
    AddToCounters(-static_cast<std::int64_t>(RecordedSize(header)), -static_cast<std::int64_t>(kHeaderSize),
                  -1);
    header.sizeAndFlag |= kFreedFlag;
    WriteHeader(block, header);

    if (block == m_LastAllocation)
    {
        // Pop this block and every freed block directly below it.
        std::uint8_t* last = header.previous;
        while (last != nullptr && IsFreed(ReadHeader(last)))
            last = ReadHeader(last).previous;
        m_LastAllocation = last;
    }
    return true;
}

void StackAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool StackAllocator::Contains(const void* ptr) const
{
    return InBlock(ptr);
}

size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (InBlock(ptr))
        return RecordedSize(ReadHeader(ptr));
    BaseAllocator* overflow = GetOverflowAllocator();
    return overflow != nullptr ? overflow->GetPtrSize(ptr) : 0;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (ptr == nullptr)
        return Allocate(size, align);

    if (!InBlock(ptr))
    {
        BaseAllocator* overflow = GetOverflowAllocator();
        return overflow != nullptr ? overflow->Reallocate(ptr, size, ManagerAlignment(align)) : nullptr;
    }

    const size_t alignment = static_cast<size_t>(align);
    auto* block = static_cast<std::uint8_t*>(ptr);
    StackHeader header = ReadHeader(block);
    const size_t oldSize = RecordedSize(header);

    std::uint8_t* top = m_Block;
    if (m_LastAllocation != nullptr)
        top = m_LastAllocation + RecordedSize(ReadHeader(m_LastAllocation));
    const size_t used =
        AlignUp(reinterpret_cast<std::uintptr_t>(top), alignment) - reinterpret_cast<std::uintptr_t>(m_Block);

    const bool aligned = (reinterpret_cast<std::uintptr_t>(block) & (alignment - 1)) == 0;
    const bool growable = block == m_LastAllocation || size <= oldSize;
    const bool fits = used <= m_BlockSize ? size < oldSize + (m_BlockSize - used) : size < oldSize;
    if (aligned && growable && fits && size <= kMaxRecordedSize)
    {
        header.sizeAndFlag = static_cast<std::uint32_t>(size << 1) | (header.sizeAndFlag & kFreedFlag);
        WriteHeader(block, header);
        AddToCounters(static_cast<std::int64_t>(size) - static_cast<std::int64_t>(oldSize), 0, 0);
        return block;
    }

    void* moved = Allocate(size, align);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, block, size < oldSize ? size : oldSize);
    TryDeallocate(block);
    return moved;
}

void StackAllocator::ResizeBlock(size_t size)
{
    // realloc to 0 bytes would free the block behind our back.
    if (size == 0)
        return;
    void* resized = LowLevelReallocate(m_Block, size);
    // A failed resize keeps the old block; the request stays and is retried later.
    if (resized == nullptr)
        return;
    m_Block = static_cast<std::uint8_t*>(resized);
    m_BlockSize = size;
    m_Reserved.store(size, std::memory_order_relaxed);
}

void StackAllocator::RequestSize(size_t size)
{
    m_RequestedSize = size;
    if (m_LastAllocation == nullptr)
        ResizeBlock(size);
}

void StackAllocator::FrameMaintenance(bool /*cleanup*/)
{
    if (m_RequestedSize != m_BlockSize && m_LastAllocation == nullptr)
        ResizeBlock(m_RequestedSize);
}
