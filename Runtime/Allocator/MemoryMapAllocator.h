#pragma once
// The debug allocator: every block gets a mapping of its own whose last page is a guard page, and
// the block ends as close to that page as its alignment allows, so a write past the end of a
// block faults at once. Mappings move upward through the address space, so freed ranges are not
// soon reused and stale pointers fault too. Blocks are recognised through a table of live blocks,
// never by reading memory in front of a foreign pointer. Safe from any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LivePointerSet.h"
#include "Runtime/Threads/Mutex.h"

class MemoryMapAllocator : public BaseAllocator
{
public:
    enum GuardMode : int
    {
        kGuardNone = 0,         // the last page stays writable
        kGuardReadOnly = 1,     // writes past the end fault, reads succeed
        kGuardInaccessible = 2, // reads and writes past the end fault
    };

    static constexpr std::uint32_t kMagic = 0x0D09F00D;
    static constexpr int kMappingAttempts = 33;

    explicit MemoryMapAllocator(const char* name, int guardMode = kGuardInaccessible);
    ~MemoryMapAllocator() override = default;

    // Applies to blocks allocated from now on; values other than 0, 1 and 2 are reported and ignored.
    void SetGuardMode(int guardMode);
    int GetGuardMode() const { return m_GuardMode; }
    size_t GetPageSize() const { return m_PageSize; }

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    // Pointers this allocator did not hand out are reported and left alone.
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

private:
    // Written just before the user pointer.
    struct BlockHeader
    {
        std::uint64_t size;
        std::uint64_t offset;   // from the mapping start to the user pointer
        std::uint64_t overhead; // mapping size - requested size
        std::uint32_t reserved;
        std::uint32_t magic;
    };
    static_assert(sizeof(BlockHeader) == 32, "the header must keep user pointers 16-byte aligned");

    void* MapBlock(size_t bytes);

    size_t m_PageSize;
    size_t m_MappingGranule;
    int m_GuardMode;
    mutable Mutex m_Lock;
    std::atomic<std::uint64_t> m_NextMappingAddress;
    LivePointerSet m_LiveBlocks; // user pointers of live blocks, under m_Lock
};
