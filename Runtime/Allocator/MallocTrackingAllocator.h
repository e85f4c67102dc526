#pragma once
// A thin allocator over the system heap that records in a bit map which blocks it handed out, so
// that Contains answers exactly. The map is a radix tree over the low 32 bits of an address, one
// per 4 GB address window (five windows, the first for addresses below 4 GB); one bit marks each
// 16-byte granule that begins a live block. Blocks in a sixth window are reported and kept in a
// plain address set instead, so they are still recognised and freed. Blocks carry the system-heap
// block header. Pointers it did not hand out are reported and never freed. Safe from any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LivePointerSet.h"
#include "Runtime/Threads/Mutex.h"

class MallocTrackingAllocator : public BaseAllocator
{
public:
    static constexpr int kWindowCount = 5;
    // Bookkeeping counted per block: the header and the worst-case padding of a 16-byte alignment.
    static constexpr size_t kBlockBookkeeping = 23;

    explicit MallocTrackingAllocator(const char* name);
    ~MallocTrackingAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

private:
    struct Window
    {
        std::int32_t highWord;
        std::uintptr_t* root; // level-1 node
    };

    // Callers hold m_Lock. Track is false when the bookkeeping could not grow; windowFull tells
    // that the block went to the overflow set.
    bool Track(std::uintptr_t address, bool& windowFull);
    void Untrack(std::uintptr_t address);
    bool IsTracked(std::uintptr_t address) const;
    Window* FindWindow(std::uintptr_t address) const;

    Window m_Windows[kWindowCount] = {};
    LivePointerSet m_OverflowBlocks;
    mutable Mutex m_Lock;
};
