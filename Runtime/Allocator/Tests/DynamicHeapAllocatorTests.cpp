#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr std::uint32_t kMB = 1024 * 1024;

bool IsAligned(const void* ptr, size_t align)
{
    return reinterpret_cast<std::uintptr_t>(ptr) % align == 0;
}

void ExpectAllCountersZero(const DynamicHeapAllocator& heap)
{
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetBookkeepingMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

// A live block whose bytes all carry one value, so that any overwrite shows.
struct Block
{
    std::uint8_t* ptr;
    size_t size;
    std::uint8_t fill;

    void Fill() const { memset(ptr, fill, size); }
    bool Intact(size_t length) const
    {
        for (size_t i = 0; i < length; ++i)
        {
            if (ptr[i] != fill)
                return false;
        }
        return true;
    }
    bool Intact() const { return Intact(size); }
};

TEST(DynamicHeapAllocator, RequestsAreRoundedToTheGranuleOfTheirSizeClass)
{
    DynamicHeapAllocator heap(4 * kMB, 0, false, 0, "TestHeap");
    struct Case
    {
        size_t size;
        int align;
        size_t blockSize;
    };
    const Case cases[] = {
        {33, 16, 48},     {48, 16, 48},     {64, 16, 64},       {100, 4, 104},
        {112, 16, 112},   {1000, 16, 1008}, {1008, 16, 1008},   {1009, 16, 1024},
        {2000, 16, 2016}, {4000, 16, 4032}, {65537, 16, 67584}, {1, 16, 24},
    };
    for (const Case& c : cases)
    {
        void* block = heap.Allocate(c.size, c.align);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(heap.GetPtrSize(block), c.blockSize) << "size " << c.size;
        EXPECT_EQ(heap.GetAllocatedMemorySize(), c.blockSize) << "size " << c.size;
        EXPECT_EQ(heap.GetBookkeepingMemorySize(), 0u);
        heap.Deallocate(block);
    }
    ExpectAllCountersZero(heap);
}

TEST(DynamicHeapAllocator, PoolsAreReservedOnDemandAndReturnedWithTheirLastBlock)
{
    DynamicHeapAllocator heap(4 * kMB, 0, false, 0, "TestHeap");
    ExpectAllCountersZero(heap);
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(5000, 16);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(heap.GetReservedMemorySize(), 4u * kMB);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
    const size_t both = heap.GetPtrSize(a) + heap.GetPtrSize(b);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), both);
    EXPECT_TRUE(heap.Contains(a));
    EXPECT_TRUE(heap.Contains(b));

    heap.Deallocate(a);
    EXPECT_EQ(heap.GetReservedMemorySize(), 4u * kMB);
    heap.Deallocate(b);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_FALSE(heap.Contains(b));
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), both);
    ExpectAllCountersZero(heap);
}

TEST(DynamicHeapAllocator, SmallRequestsGetTheirOwnPoolsBelowTheThreshold)
{
    struct Case
    {
        size_t threshold;
        std::uint64_t reservedForBoth;
    };
    for (const Case& c : {Case{1024, 2u * kMB}, Case{0, 1u * kMB}})
    {
        DynamicHeapAllocator heap(kMB, c.threshold, true, 0, "TestHeap");
        void* small = heap.Allocate(1000, 16); // 1008 after rounding, below 1,024
        void* large = heap.Allocate(1024, 16);
        ASSERT_TRUE(small && large);
        EXPECT_EQ(heap.GetReservedMemorySize(), c.reservedForBoth) << "threshold " << c.threshold;
        heap.Deallocate(small);
        heap.Deallocate(large);
        ExpectAllCountersZero(heap);
    }
}

TEST(DynamicHeapAllocator, LargeRequestsComeFromTheSystemHeapBehindAHeader)
{
    DynamicHeapAllocator heap(4 * kMB, 0, false, 0, "TestHeap");
    for (int align : {16, 64, 4096})
    {
        const size_t size = kMB; // a quarter of the pool size
        auto* block = static_cast<std::uint8_t*>(heap.Allocate(size, align));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, align));
        EXPECT_EQ(heap.GetPtrSize(block), size);
        EXPECT_TRUE(heap.Contains(block));
        EXPECT_FALSE(heap.Contains(block + 16)); // only the user pointer itself is known
        EXPECT_EQ(heap.GetAllocatedMemorySize(), size);
        EXPECT_EQ(heap.GetReservedMemorySize(), size);
        EXPECT_EQ(heap.GetBookkeepingMemorySize(), size_t(align) + 7);
        EXPECT_EQ(heap.GetNumberOfAllocations(), 1);

        std::uint64_t header = 0;
        memcpy(&header, block - 8, sizeof(header));
        EXPECT_EQ(header, (std::uint64_t(size) << 1) | 1);
        std::uint32_t padding = 0;
        memcpy(&padding, block - 12, sizeof(padding));
        ASSERT_GE(padding, 8u);
        ASSERT_LT(padding, std::uint32_t(align));
        for (std::uint32_t i = 0; i + 4 < padding; ++i)
            ASSERT_EQ(block[-8 - std::int64_t(padding) + i], 0xAA) << "padding byte " << i;

        memset(block, 0x11, size);
        heap.Deallocate(block);
        ExpectAllCountersZero(heap);
    }
}

TEST(DynamicHeapAllocator, MiddleRequestsUseOnlyTheFirstPool)
{
    DynamicHeapAllocator heap(4 * kMB, 0, false, 0, "TestHeap");
    // With no pool yet, a request of a quarter of the pool size or more is a large allocation ...
    void* alone = heap.Allocate(2 * kMB, 16);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(heap.GetReservedMemorySize(), 2u * kMB);
    EXPECT_EQ(heap.GetBookkeepingMemorySize(), 23u);

    // ... but once a pool exists, it is asked first.
    void* small = heap.Allocate(64, 16);
    void* middle = heap.Allocate(2 * kMB, 16);
    ASSERT_TRUE(small && middle);
    EXPECT_EQ(heap.GetReservedMemorySize(), 2u * kMB + 4u * kMB);
    EXPECT_EQ(heap.GetPtrSize(middle), 2u * kMB);
    EXPECT_EQ(heap.GetBookkeepingMemorySize(), 23u);

    // The pool size itself never fits a pool.
    void* whole = heap.Allocate(4 * kMB, 16);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(heap.GetReservedMemorySize(), 2u * kMB + 4u * kMB + 4u * kMB);

    for (void* block : {alone, small, middle, whole})
        heap.Deallocate(block);
    ExpectAllCountersZero(heap);
}

TEST(DynamicHeapAllocator, APoolThatServesAfterTheFirstFailedMovesToTheFront)
{
    // 1 MB pools hold five blocks of 200 KB each (with their alignment gaps), not six.
    DynamicHeapAllocator heap(kMB, 0, false, 0, "TestHeap");
    const size_t size = 200 * 1024;
    std::vector<void*> first, second;
    for (int i = 0; i < 5; ++i)
        first.push_back(heap.Allocate(size, 16));
    EXPECT_EQ(heap.GetReservedMemorySize(), 1u * kMB);
    for (int i = 0; i < 5; ++i)
        second.push_back(heap.Allocate(size, 16));
    EXPECT_EQ(heap.GetReservedMemorySize(), 2u * kMB);

    // Room appears in the older pool; the front (newer) pool is full, so the older one serves ...
    heap.Deallocate(first.back());
    first.back() = heap.Allocate(size, 16);
    ASSERT_NE(first.back(), nullptr);
    EXPECT_EQ(heap.GetReservedMemorySize(), 2u * kMB);
    // ... and is now the first asked: a small block lands there and keeps it alive.
    void* small = heap.Allocate(100, 16);
    ASSERT_NE(small, nullptr);
    for (void* block : first)
        heap.Deallocate(block);
    EXPECT_EQ(heap.GetReservedMemorySize(), 2u * kMB);
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetReservedMemorySize(), 1u * kMB);
    for (void* block : second)
        heap.Deallocate(block);
    ExpectAllCountersZero(heap);
}

TEST(DynamicHeapAllocator, AlignmentsAreHonouredForEveryKindOfRequest)
{
    DynamicHeapAllocator heap(kMB, 1024, true, 0, "TestHeap");
    std::vector<void*> blocks;
    for (int align = 16; align <= 4096; align *= 2)
    {
        for (size_t size : {size_t(1), size_t(500), size_t(3000), size_t(100000), size_t(300000)})
        {
            void* block = heap.Allocate(size, align);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(IsAligned(block, align)) << "align " << align << " size " << size;
            EXPECT_GE(heap.GetPtrSize(block), size);
            memset(block, 0x5C, size);
            blocks.push_back(block);
        }
    }
    EXPECT_TRUE(heap.CheckIntegrity());
    for (void* block : blocks)
        heap.Deallocate(block);
    ExpectAllCountersZero(heap);
}

TEST(DynamicHeapAllocator, TryDeallocateOfAForeignPointerChangesNothing)
{
    DynamicHeapAllocator heap(kMB, 0, true, 0, "TestHeap");
    DynamicHeapAllocator other(kMB, 0, true, 0, "OtherHeap");
    void* mine = heap.Allocate(256, 16);
    void* theirs = other.Allocate(256, 16);
    void* theirsLarge = other.Allocate(2 * kMB, 16);
    ASSERT_TRUE(mine && theirs && theirsLarge);
    int onStack = 0;

    const size_t allocated = heap.GetAllocatedMemorySize();
    const size_t reserved = heap.GetReservedMemorySize();
    for (void* foreign : {theirs, theirsLarge, static_cast<void*>(&onStack)})
    {
        EXPECT_FALSE(heap.Contains(foreign));
        EXPECT_FALSE(heap.TryDeallocate(foreign));
    }
    EXPECT_EQ(heap.GetAllocatedMemorySize(), allocated);
    EXPECT_EQ(heap.GetReservedMemorySize(), reserved);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
    EXPECT_TRUE(other.Contains(theirs));
    EXPECT_TRUE(other.Contains(theirsLarge));

    EXPECT_TRUE(heap.TryDeallocate(nullptr));
    EXPECT_TRUE(heap.TryDeallocate(mine));
    EXPECT_TRUE(other.TryDeallocate(theirs));
    EXPECT_TRUE(other.TryDeallocate(theirsLarge));
    ExpectAllCountersZero(heap);
    ExpectAllCountersZero(other);
}

TEST(DynamicHeapAllocator, ReallocateKeepsTheDataInPlaceAndWhenMoving)
{
    DynamicHeapAllocator heap(4 * kMB, 0, false, 0, "TestHeap");
    auto* block = static_cast<std::uint8_t*>(heap.Reallocate(nullptr, 100, 16));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<std::uint8_t>(i);
    auto expectData = [](const std::uint8_t* data, int length)
    {
        for (int i = 0; i < length; ++i)
            ASSERT_EQ(data[i], static_cast<std::uint8_t>(i)) << "byte " << i;
    };

    // Nothing follows the block: it grows in place.
    EXPECT_EQ(heap.Reallocate(block, 3000, 16), block);
    EXPECT_EQ(heap.GetPtrSize(block), 3008u); // rounded to the alignment, then to 8-byte units
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 3008u);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 3008u + 112u);
    expectData(block, 100);

    // A neighbour blocks growth: the block moves within the pool.
    void* neighbour = heap.Allocate(64, 16);
    ASSERT_NE(neighbour, nullptr);
    auto* moved = static_cast<std::uint8_t*>(heap.Reallocate(block, 20000, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    expectData(moved, 100);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), heap.GetPtrSize(moved) + heap.GetPtrSize(neighbour));

    // Out of the pools into a large allocation and back.
    auto* large = static_cast<std::uint8_t*>(heap.Reallocate(moved, 4 * kMB, 16));
    ASSERT_NE(large, nullptr);
    expectData(large, 100);
    EXPECT_EQ(heap.GetPtrSize(large), 4u * kMB);
    EXPECT_EQ(heap.GetReservedMemorySize(), 8u * kMB);
    EXPECT_EQ(heap.GetBookkeepingMemorySize(), 23u);
    auto* back = static_cast<std::uint8_t*>(heap.Reallocate(large, 50, 16));
    ASSERT_NE(back, nullptr);
    expectData(back, 50);
    EXPECT_EQ(heap.GetReservedMemorySize(), 4u * kMB);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), heap.GetPtrSize(back) + heap.GetPtrSize(neighbour));

    EXPECT_EQ(heap.Reallocate(back, 0, 16), nullptr);
    heap.Deallocate(neighbour);
    ExpectAllCountersZero(heap);
}

// The unlocked (main-thread) heap keeps freed small blocks for reuse; a locking heap of the same
// shape hands every block straight back to TLSF and is the reference of what must not change.
TEST(DynamicHeapAllocator, FreedSmallBlocksAreCountedAsFreedAndTheirPoolStillGoesAtOnce)
{
    for (bool useLocking : {false, true})
    {
        SCOPED_TRACE(useLocking ? "locking heap" : "main-thread heap");
        DynamicHeapAllocator heap(kMB, 1024, useLocking, 0, "TestHeap");
        std::vector<void*> blocks;
        for (size_t size : {size_t(16), size_t(100), size_t(500), size_t(1000), size_t(100), size_t(16)})
            blocks.push_back(heap.Allocate(size, 16));
        void* last = heap.Allocate(64, 16);
        ASSERT_NE(last, nullptr);
        const size_t lastSize = heap.GetPtrSize(last);
        size_t allLive = lastSize;
        for (void* block : blocks)
        {
            ASSERT_NE(block, nullptr);
            allLive += heap.GetPtrSize(block);
        }
        EXPECT_EQ(heap.GetAllocatedMemorySize(), allLive);
        for (void* block : blocks)
            heap.Deallocate(block);
        EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
        EXPECT_EQ(heap.GetAllocatedMemorySize(), lastSize);
        EXPECT_EQ(heap.GetReservedMemorySize(), 1u * kMB);
        EXPECT_TRUE(heap.CheckIntegrity());

        // A freed block of a size serves the next request of that size, counted again.
        void* again = heap.Allocate(100, 16);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
        EXPECT_EQ(heap.GetAllocatedMemorySize(), lastSize + heap.GetPtrSize(again));
        heap.Deallocate(again);

        // The last live block takes the pool with it, whatever was freed into it before.
        heap.Deallocate(last);
        ExpectAllCountersZero(heap);
        EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), allLive);
    }
}

TEST(DynamicHeapAllocator, ReallocationGrowsInPlaceOverFreedNeighboursInEveryHeap)
{
    for (bool useLocking : {false, true})
    {
        SCOPED_TRACE(useLocking ? "locking heap" : "main-thread heap");
        DynamicHeapAllocator heap(4 * kMB, 1024, useLocking, 0, "TestHeap");
        void* first = heap.Allocate(96, 16);
        void* second = heap.Allocate(96, 16);
        void* third = heap.Allocate(96, 16);
        void* fence = heap.Allocate(96, 16);
        ASSERT_TRUE(first && second && third && fence);
        memset(first, 0x3C, 96);
        // The two blocks behind the first are freed; growing it over both keeps its address.
        heap.Deallocate(third);
        heap.Deallocate(second);
        void* grown = heap.Reallocate(first, 300, 16);
        EXPECT_EQ(grown, first);
        EXPECT_GE(heap.GetPtrSize(grown), 300u);
        EXPECT_EQ(heap.GetAllocatedMemorySize(), heap.GetPtrSize(grown) + heap.GetPtrSize(fence));
        EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
        for (int i = 0; i < 96; ++i)
            ASSERT_EQ(static_cast<std::uint8_t*>(grown)[i], 0x3C) << "byte " << i;
        // Past the live fence it cannot grow: it moves.
        void* moved = heap.Reallocate(grown, 2000, 16);
        ASSERT_NE(moved, nullptr);
        EXPECT_NE(moved, grown);
        EXPECT_TRUE(heap.CheckIntegrity());
        heap.Deallocate(moved);
        heap.Deallocate(fence);
        ExpectAllCountersZero(heap);
    }
}

TEST(DynamicHeapAllocator, FreedSmallBlocksMakeRoomForLargerRequestsBeforeANewPool)
{
    for (bool useLocking : {false, true})
    {
        SCOPED_TRACE(useLocking ? "locking heap" : "main-thread heap");
        // One 1 MB pool filled with 512-byte blocks; freeing a run of them in the middle leaves
        // room for one 100 KB block, which must come from the same pool. Every fifteenth block of
        // the run is freed first, so that blocks a heap might keep aside cut the run into pieces
        // too small for the request until they are merged.
        DynamicHeapAllocator heap(kMB, 0, useLocking, 0, "TestHeap");
        std::vector<void*> blocks;
        while (heap.GetReservedMemorySize() <= kMB)
        {
            void* block = heap.Allocate(512, 16);
            ASSERT_NE(block, nullptr);
            blocks.push_back(block);
        }
        // The last block opened a second pool; it goes, and its pool with it.
        heap.Deallocate(blocks.back());
        blocks.pop_back();
        ASSERT_EQ(heap.GetReservedMemorySize(), 1u * kMB);
        const size_t middle = blocks.size() / 2;
        for (bool spaced : {true, false})
        {
            for (size_t i = middle; i < middle + 250; ++i)
            {
                if (blocks[i] == nullptr || spaced != ((i - middle) % 15 == 7))
                    continue;
                heap.Deallocate(blocks[i]);
                blocks[i] = nullptr;
            }
        }
        void* large = heap.Allocate(100 * 1024, 16);
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(heap.GetReservedMemorySize(), 1u * kMB);
        EXPECT_TRUE(heap.CheckIntegrity());
        heap.Deallocate(large);
        for (void* block : blocks)
            heap.Deallocate(block);
        ExpectAllCountersZero(heap);
    }
}

TEST(DynamicHeapAllocator, SizesThatCannotBeRoundedAreReportedAndRefused)
{
    LogCapture capture;
    ASSERT_TRUE(capture.IsValid());
    DynamicHeapAllocator heap(kMB, 0, true, 0, "TestHeap");
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(heap.Allocate(SIZE_MAX - (SIZE_MAX >> 6) + 1, 16), nullptr); // the granule would overflow

    auto* block = static_cast<std::uint8_t*>(heap.Allocate(64, 16));
    ASSERT_NE(block, nullptr);
    memset(block, 0x3E, 64);
    EXPECT_EQ(heap.Reallocate(block, SIZE_MAX - 8, 16), nullptr);
    // The failed reallocation left the block alone.
    EXPECT_TRUE(heap.Contains(block));
    EXPECT_EQ(heap.GetPtrSize(block), 64u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], 0x3E);

    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const LogCapture::Entry& entry : entries)
    {
        EXPECT_EQ(entry.message, "Size overflow in allocator.");
        EXPECT_EQ(entry.mode, kLogModeRegistrationError);
    }
    heap.Deallocate(block);
    ExpectAllCountersZero(heap);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The sanitizers' allocators stop the process on a request this large instead of failing it.
TEST(DynamicHeapAllocator, LargeAllocationGivesUpAfterFiveProbes)
{
    LogCapture capture;
    ASSERT_TRUE(capture.IsValid());
    DynamicHeapAllocator heap(kMB, 0, true, 0, "TestHeap");
    const size_t impossible = size_t(1) << 50;
    EXPECT_EQ(heap.Allocate(impossible, 16), nullptr);
    EXPECT_EQ(capture.Output(),
              "DynamicHeapAllocator allocation probe 1 failed - Could not get memory for large "
              "allocation 1125899906842624.\n"
              "DynamicHeapAllocator allocation probe 2 failed - Could not get memory for large "
              "allocation 1125899906842624.\n"
              "DynamicHeapAllocator allocation probe 3 failed - Could not get memory for large "
              "allocation 1125899906842624.\n"
              "DynamicHeapAllocator allocation probe 4 failed - Could not get memory for large "
              "allocation 1125899906842624.\n"
              "DynamicHeapAllocator out of memory - Could not get memory for large allocation "
              "1125899906842624!\n");
    ExpectAllCountersZero(heap);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 0u);
}
#endif

TEST(DynamicHeapAllocator, CheckIntegrityReportsACorruptedPool)
{
    DynamicHeapAllocator heap(kMB, 0, false, 0, "TestHeap");
    void* a = heap.Allocate(64, 16);
    void* b = heap.Allocate(64, 16);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(heap.CheckIntegrity());

    // b follows a free alignment gap, so its header word says "previous is free" (bit 1).
    std::uint64_t header;
    memcpy(&header, static_cast<char*>(b) - 8, sizeof(header));
    ASSERT_NE(header & 2, 0u);
    const std::uint64_t corrupted = header & ~std::uint64_t(2);
    memcpy(static_cast<char*>(b) - 8, &corrupted, sizeof(corrupted));
    EXPECT_FALSE(heap.CheckIntegrity());
    memcpy(static_cast<char*>(b) - 8, &header, sizeof(header));
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(a);
    heap.Deallocate(b);
    ExpectAllCountersZero(heap);
}

TEST(DynamicHeapAllocator, RandomOperationsNeverCorruptDataAndBalanceTheCounters)
{
    DynamicHeapAllocator heap(kMB, 1024, false, 0, "TestHeap");
    std::mt19937 random(2024);
    std::vector<Block> live;
    auto randomSize = [&random]()
    {
        const unsigned kind = random() % 20;
        if (kind < 12)
            return size_t(1 + random() % 1024);
        if (kind < 19)
            return size_t(1 + random() % 65536);
        return size_t(200000 + random() % 400000); // large allocations and middle requests
    };

    for (int step = 0; step < 6000; ++step)
    {
        const unsigned op = random() % 3;
        if (op == 0 || live.empty())
        {
            const size_t size = randomSize();
            const int align = 16 << (random() % 4);
            auto* ptr = static_cast<std::uint8_t*>(heap.Allocate(size, align));
            ASSERT_NE(ptr, nullptr);
            ASSERT_TRUE(IsAligned(ptr, align));
            live.push_back({ptr, size, static_cast<std::uint8_t>(random())});
            live.back().Fill();
        }
        else if (op == 1)
        {
            const size_t index = random() % live.size();
            ASSERT_TRUE(live[index].Intact()) << "step " << step;
            ASSERT_TRUE(heap.TryDeallocate(live[index].ptr));
            live[index] = live.back();
            live.pop_back();
        }
        else
        {
            Block& block = live[random() % live.size()];
            ASSERT_TRUE(block.Intact()) << "step " << step;
            const size_t size = randomSize();
            auto* ptr = static_cast<std::uint8_t*>(heap.Reallocate(block.ptr, size, 16));
            ASSERT_NE(ptr, nullptr);
            const Block kept{ptr, size, block.fill};
            ASSERT_TRUE(kept.Intact(size < block.size ? size : block.size)) << "step " << step;
            block = {ptr, size, static_cast<std::uint8_t>(random())};
            block.Fill();
        }

        if (step % 250 == 0)
        {
            ASSERT_TRUE(heap.CheckIntegrity());
            size_t total = 0;
            for (const Block& block : live)
            {
                ASSERT_TRUE(heap.Contains(block.ptr));
                ASSERT_GE(heap.GetPtrSize(block.ptr), block.size);
                total += heap.GetPtrSize(block.ptr);
            }
            ASSERT_EQ(heap.GetAllocatedMemorySize(), total);
            ASSERT_EQ(heap.GetNumberOfAllocations(), static_cast<int>(live.size()));
            ASSERT_GE(heap.GetPeakAllocatedMemorySize(), total);
        }
    }
    for (const Block& block : live)
    {
        ASSERT_TRUE(block.Intact());
        heap.Deallocate(block.ptr);
    }
    ExpectAllCountersZero(heap);
}

TEST(DynamicHeapAllocator, ThreadsShareALockingHeapWithoutLosingBlocks)
{
    DynamicHeapAllocator heap(kMB, 1024, true, 0, "TestHeap");
    constexpr int kThreads = 4;
    std::atomic<int> corrupted{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&heap, &corrupted, &failed, t]()
            {
                std::mt19937 random(77 + t);
                std::vector<Block> live;
                for (int step = 0; step < 3000; ++step)
                {
                    if (live.empty() || random() % 2 == 0)
                    {
                        const size_t size = random() % 8 == 0 ? 1 + random() % 300000 : 1 + random() % 2048;
                        auto* ptr = static_cast<std::uint8_t*>(heap.Allocate(size, 16));
                        if (ptr == nullptr)
                        {
                            ++failed;
                            continue;
                        }
                        live.push_back({ptr, size, static_cast<std::uint8_t>(t * 31 + step)});
                        live.back().Fill();
                    }
                    else
                    {
                        const size_t index = random() % live.size();
                        if (!live[index].Intact() || heap.GetPtrSize(live[index].ptr) < live[index].size)
                            ++corrupted;
                        if (!heap.TryDeallocate(live[index].ptr))
                            ++failed;
                        live[index] = live.back();
                        live.pop_back();
                    }
                }
                for (const Block& block : live)
                {
                    if (!block.Intact())
                        ++corrupted;
                    heap.Deallocate(block.ptr);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_TRUE(heap.CheckIntegrity());
    ExpectAllCountersZero(heap);
}

// Without use locking only the main thread allocates, but other threads may ask Contains and
// GetPtrSize while it creates and releases pools and frees the neighbours of their blocks.
TEST(DynamicHeapAllocator, OtherThreadsMayQueryAnUnlockedHeapWhileTheMainThreadWorks)
{
    DynamicHeapAllocator heap(kMB, 1024, false, 0, "TestHeap");
    void* neighbour = heap.Allocate(200, 16);
    void* stable = heap.Allocate(200, 16);
    void* stableLarge = heap.Allocate(kMB, 16);
    ASSERT_TRUE(neighbour && stable && stableLarge);
    const size_t stableSize = heap.GetPtrSize(stable);
    int foreign = 0;

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> queries{0};
    std::thread reader(
        [&]()
        {
            while (!done.load(std::memory_order_acquire))
            {
                ++queries;
                if (!heap.Contains(stable) || heap.GetPtrSize(stable) != stableSize)
                    ++wrong;
                if (!heap.Contains(stableLarge) || heap.GetPtrSize(stableLarge) != kMB)
                    ++wrong;
                if (heap.Contains(&foreign))
                    ++wrong;
            }
        });

    // Runs until the reader has overlapped with plenty of the main thread's work.
    for (int round = 0; round < 300 || queries.load() < 2000; ++round)
    {
        // The neighbour before the stable block toggles its "previous is free" flag.
        heap.Deallocate(neighbour);
        neighbour = heap.Allocate(200, 16);
        ASSERT_NE(neighbour, nullptr);
        // A pool of the other list and a large block come and go.
        void* pooled = heap.Allocate(4000, 16);
        void* large = heap.Allocate(2 * kMB, 16);
        ASSERT_TRUE(pooled && large);
        heap.Deallocate(pooled);
        heap.Deallocate(large);
    }
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);

    for (void* block : {neighbour, stable, stableLarge})
        heap.Deallocate(block);
    ExpectAllCountersZero(heap);
}
} // namespace
