#include "Runtime/Allocator/MemoryMapAllocator.h"

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
inline size_t RoundUpTo(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}
} // namespace

MemoryMapAllocator::MemoryMapAllocator(const char* name, int guardMode)
    : BaseAllocator(name), m_PageSize(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
      m_MappingGranule(m_PageSize), m_GuardMode(kGuardInaccessible), m_NextMappingAddress(0)
{
    SetGuardMode(guardMode);
    // Learn where the system places mappings; ours start just above.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        m_NextMappingAddress.store(reinterpret_cast<std::uint64_t>(probe) + m_PageSize);
        munmap(probe, m_PageSize);
    }
}

void MemoryMapAllocator::SetGuardMode(int guardMode)
{
    if (guardMode < kGuardNone || guardMode > kGuardInaccessible)
    {
        ErrorString("MemoryMapAllocator: guard mode must be 0, 1 or 2");
        return;
    }
    m_GuardMode = guardMode;
}

void* MemoryMapAllocator::MapBlock(size_t bytes)
{
    for (int attempt = 0; attempt < kMappingAttempts; ++attempt)
    {
        const size_t advance = RoundUpTo(bytes + (m_PageSize << attempt) - m_PageSize, m_MappingGranule);
        const std::uint64_t hint = m_NextMappingAddress.fetch_add(advance);
        void* mapping = mmap(reinterpret_cast<void*>(hint), bytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            continue;
        if (reinterpret_cast<std::uint64_t>(mapping) + m_PageSize >= hint)
        {
            char* guard = static_cast<char*>(mapping) + bytes - m_PageSize;
            if (m_GuardMode == kGuardReadOnly)
                mprotect(guard, m_PageSize, PROT_READ);
            else if (m_GuardMode == kGuardInaccessible)
            {
                mprotect(guard, m_PageSize, PROT_NONE);
                madvise(guard, m_PageSize, MADV_DONTNEED);
            }
            return mapping;
        }
        munmap(mapping, bytes);
    }
    return nullptr;
}

void* MemoryMapAllocator::Allocate(size_t size, int align)
{
    size_t alignment = align < 16 ? 16 : static_cast<size_t>(align);
    if ((alignment & (alignment - 1)) != 0 || alignment > m_PageSize)
    {
        ErrorString("MemoryMapAllocator: alignment must be a power of two no larger than a page");
        return nullptr;
    }
    if (size > (SIZE_MAX >> 2))
        return nullptr;
    const size_t bytes = RoundUpTo(size + 2 * m_PageSize + alignment + sizeof(BlockHeader), m_PageSize);
    char* mapping = static_cast<char*>(MapBlock(bytes));
    if (mapping == nullptr)
        return nullptr;

    const std::uintptr_t guardStart = reinterpret_cast<std::uintptr_t>(mapping) + bytes - m_PageSize;
    const std::uintptr_t user = (guardStart - size) & ~(static_cast<std::uintptr_t>(alignment) - 1);
    BlockHeader header;
    header.size = size;
    header.offset = user - reinterpret_cast<std::uintptr_t>(mapping);
    header.overhead = bytes - size;
    header.reserved = 0;
    header.magic = kMagic;
    memcpy(reinterpret_cast<char*>(user) - sizeof(BlockHeader), &header, sizeof header);

    Mutex::AutoLock lock(m_Lock);
    if (!m_LiveBlocks.Insert(user))
    {
        munmap(mapping, bytes);
        return nullptr;
    }
    RegisterAllocation(size, header.overhead);
    m_ReservedBytes += bytes;
    return reinterpret_cast<void*>(user);
}

void MemoryMapAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    BlockHeader header;
    {
        Mutex::AutoLock lock(m_Lock);
        if (!m_LiveBlocks.Remove(reinterpret_cast<std::uintptr_t>(ptr)))
        {
            ErrorString("MemoryMapAllocator: a block it does not own was freed; it is left alone");
            return;
        }
        memcpy(&header, static_cast<char*>(ptr) - sizeof(BlockHeader), sizeof header);
        RegisterDeallocation(header.size, header.overhead);
        m_ReservedBytes -= header.size + header.overhead;
    }
    munmap(static_cast<char*>(ptr) - header.offset, header.size + header.overhead);
}

void* MemoryMapAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (!Contains(ptr))
    {
        ErrorString("MemoryMapAllocator: a block it does not own was reallocated");
        return nullptr;
    }
    const size_t oldSize = GetPtrSize(ptr);
    void* block = Allocate(size, align);
    if (block == nullptr)
        return nullptr;
    memcpy(block, ptr, size < oldSize ? size : oldSize);
    Deallocate(ptr);
    return block;
}

bool MemoryMapAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    Mutex::AutoLock lock(m_Lock);
    return m_LiveBlocks.Contains(reinterpret_cast<std::uintptr_t>(ptr));
}

size_t MemoryMapAllocator::GetPtrSize(const void* ptr) const
{
    if (ptr == nullptr)
        return 0;
    Mutex::AutoLock lock(m_Lock);
    if (!m_LiveBlocks.Contains(reinterpret_cast<std::uintptr_t>(ptr)))
        return 0;
    BlockHeader header;
    memcpy(&header, static_cast<const char*>(ptr) - sizeof(BlockHeader), sizeof header);
    return header.size;
}
