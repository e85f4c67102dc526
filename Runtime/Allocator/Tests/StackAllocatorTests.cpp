#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Allocator/Tests/TemporaryAllocatorTestSupport.h"
#include "Tests/Support/BuildConfiguration.h"

namespace
{
std::uint32_t SizeWord(const void* ptr)
{
    std::uint32_t word;
    memcpy(&word, static_cast<const std::uint8_t*>(ptr) - 8, sizeof(word));
    return word;
}

const void* PreviousPointer(const void* ptr)
{
    const void* previous;
    memcpy(&previous, static_cast<const std::uint8_t*>(ptr) - 16, sizeof(previous));
    return previous;
}

class StackAllocatorTest : public testing::Test
{
protected:
    RecordingAllocator m_Overflow;
};

TEST_F(StackAllocatorTest, FreeingBelowTheTopWaitsUntilEverythingAboveIsFreed)
{
    StackAllocator stack(4096, m_Overflow.GetLabel(), "TestStack");
    void* p = stack.Allocate(100, 16);
    void* q = stack.Allocate(200, 16);
    void* r = stack.Allocate(50, 16);
    ASSERT_TRUE(stack.Contains(p) && stack.Contains(q) && stack.Contains(r));
    EXPECT_LT(p, q);
    EXPECT_LT(q, r);
    EXPECT_EQ(stack.GetLastAllocation(), r);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 3);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 350u);
    EXPECT_EQ(stack.GetBookkeepingMemorySize(), 48u);

    // Q is marked freed but stays in place under R.
    EXPECT_TRUE(stack.TryDeallocate(q));
    EXPECT_EQ(stack.GetLastAllocation(), r);
    EXPECT_EQ(SizeWord(q), (200u << 1) | 1u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 150u);

    // Freeing R pops Q with it.
    EXPECT_TRUE(stack.TryDeallocate(r));
    EXPECT_EQ(stack.GetLastAllocation(), p);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 350u);

    // Q's space is handed out again.
    void* s = stack.Allocate(200, 16);
    EXPECT_EQ(s, q);
    stack.TryDeallocate(s);
    stack.TryDeallocate(p);
    EXPECT_EQ(stack.GetLastAllocation(), nullptr);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetBookkeepingMemorySize(), 0u);
    EXPECT_EQ(m_Overflow.GetAllocateCalls(), 0);
}

TEST_F(StackAllocatorTest, HeaderRecordsThePreviousTopAndTheSizeForEveryAlignment)
{
    const int alignments[] = {16, 32, 64, 256, 4096};
    for (int align : alignments)
    {
        SCOPED_TRACE(align);
        StackAllocator stack(16384, m_Overflow.GetLabel(), "TestStack");
        // An odd size leaves the top unaligned for the next request.
        void* first = stack.Allocate(7, 16);
        void* block = stack.Allocate(40, align);
        ASSERT_TRUE(stack.Contains(block));
        EXPECT_TRUE(IsAlignedTo(block, static_cast<size_t>(align)));
        EXPECT_EQ(PreviousPointer(block), first);
        EXPECT_EQ(PreviousPointer(first), nullptr);
        EXPECT_EQ(SizeWord(block), 40u << 1);
        EXPECT_EQ(stack.GetPtrSize(block), 40u);

        // The header space is 16 bytes or the alignment, placed after the top rounded up to align.
        const size_t headerSpace = align > 16 ? static_cast<size_t>(align) : 16;
        const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(first) + 7;
        const std::uintptr_t position = (top + align - 1) & ~static_cast<std::uintptr_t>(align - 1);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block), position + headerSpace);
        stack.TryDeallocate(block);
        stack.TryDeallocate(first);
    }
}

TEST_F(StackAllocatorTest, RequestsThatDoNotFitGoToTheOverflowAllocatorAndAreFreedThere)
{
    struct Case
    {
        size_t size;
        bool inBlock;
    };
    // A 1024-byte block holds (size + 16) rounded up to 16 of at most 1024 bytes.
    const Case cases[] = {{1008, true}, {1009, false}, {5000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        StackAllocator stack(1024, m_Overflow.GetLabel(), "TestStack");
        void* block = stack.Allocate(c.size, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(stack.Contains(block), c.inBlock);
        EXPECT_EQ(m_Overflow.GetLiveCount(), c.inBlock ? 0 : 1);
        EXPECT_EQ(stack.GetNumberOfAllocations(), c.inBlock ? 1 : 0);
        memset(block, 0x5A, c.size);
        EXPECT_EQ(stack.GetPtrSize(block), c.size);
        EXPECT_TRUE(stack.TryDeallocate(block));
        EXPECT_EQ(m_Overflow.GetLiveCount(), 0);
        EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    }
}

TEST_F(StackAllocatorTest, OverflowBeyondTheRemainingSpaceGetsTheManagersAlignment)
{
    StackAllocator stack(1024, m_Overflow.GetLabel(), "TestStack");
    void* resident = stack.Allocate(600, 16);
    void* spilled = stack.Allocate(600, 8);
    ASSERT_TRUE(stack.Contains(resident));
    ASSERT_FALSE(stack.Contains(spilled));
    EXPECT_EQ(m_Overflow.GetLastAlignment(), 16);

    // Reallocating an overflow block stays with the overflow allocator.
    memset(spilled, 0x11, 600);
    void* grown = stack.Reallocate(spilled, 3000, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_FALSE(stack.Contains(grown));
    EXPECT_EQ(static_cast<std::uint8_t*>(grown)[599], 0x11);
    EXPECT_EQ(m_Overflow.GetLiveCount(), 1);

    stack.Deallocate(grown);
    stack.Deallocate(resident);
    EXPECT_EQ(m_Overflow.GetLiveCount(), 0);
    EXPECT_EQ(stack.GetLastAllocation(), nullptr);
}

TEST_F(StackAllocatorTest, TheTopGrowsInPlaceWhileItFitsAndMovesOtherwise)
{
    // A first block of 100 bytes at the start: its end rounded up is 16 + 112 = 128 bytes in, so
    // it grows in place while the new size is below 100 + (1024 - 128).
    struct Case
    {
        size_t newSize;
        bool inPlace;
    };
    const size_t oldSize = 100;
    const Case cases[] = {{995, true}, {996, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.newSize);
        StackAllocator stack(1024, m_Overflow.GetLabel(), "TestStack");
        void* p = stack.Allocate(oldSize, 16);
        FillPattern(p, oldSize, 3);
        void* grown = stack.Reallocate(p, c.newSize, 16);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown == p, c.inPlace);
        EXPECT_TRUE(HasPattern(grown, oldSize, 3));
        if (c.inPlace)
        {
            EXPECT_EQ(stack.GetPtrSize(grown), c.newSize);
            EXPECT_EQ(stack.GetAllocatedMemorySize(), c.newSize);
            EXPECT_EQ(stack.GetLastAllocation(), p);
        }
        else
        {
            // Too large for the rest of the block: it moved to the overflow allocator and the
            // old block was popped.
            EXPECT_FALSE(stack.Contains(grown));
            EXPECT_EQ(stack.GetLastAllocation(), nullptr);
            EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
        }
        stack.TryDeallocate(grown);
        EXPECT_EQ(m_Overflow.GetLiveCount(), 0);
    }
}

TEST_F(StackAllocatorTest, ABlockBelowTheTopMovesToGrowAndShrinksInPlace)
{
    StackAllocator stack(4096, m_Overflow.GetLabel(), "TestStack");
    void* p = stack.Allocate(100, 16);
    void* q = stack.Allocate(100, 16);
    FillPattern(p, 100, 9);

    void* shrunk = stack.Reallocate(p, 60, 16);
    EXPECT_EQ(shrunk, p);
    EXPECT_EQ(stack.GetPtrSize(p), 60u);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 160u);

    void* grown = stack.Reallocate(p, 150, 16);
    ASSERT_NE(grown, p);
    EXPECT_TRUE(stack.Contains(grown));
    EXPECT_GT(grown, q);
    EXPECT_TRUE(HasPattern(grown, 60, 9));
    EXPECT_EQ(SizeWord(p) & 1u, 1u) << "the old block is freed";
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 250u);

    stack.TryDeallocate(grown);
    // Popping the moved block also pops the freed old one, leaving q on top.
    EXPECT_EQ(stack.GetLastAllocation(), q);
    stack.TryDeallocate(q);
    EXPECT_EQ(stack.GetLastAllocation(), nullptr);
}

TEST_F(StackAllocatorTest, AFailedMoveReturnsNullAndKeepsTheBlock)
{
    StackAllocator stack(1024, m_Overflow.GetLabel(), "TestStack");
    void* p = stack.Allocate(100, 16);
    FillPattern(p, 100, 4);
    m_Overflow.SetRefuseRequests(true);
    void* grown = stack.Reallocate(p, 4000, 16);
    m_Overflow.SetRefuseRequests(false);
    EXPECT_EQ(grown, nullptr);
    EXPECT_EQ(stack.GetLastAllocation(), p);
    EXPECT_EQ(stack.GetPtrSize(p), 100u);
    EXPECT_TRUE(HasPattern(p, 100, 4));
    stack.TryDeallocate(p);
}

TEST_F(StackAllocatorTest, ARequestedSizeWaitsUntilTheBlockIsEmpty)
{
    StackAllocator stack(4096, m_Overflow.GetLabel(), "TestStack");
    void* live = stack.Allocate(64, 16);
    stack.RequestSize(16384);
    EXPECT_EQ(stack.GetBlockSize(), 4096u);
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), 4096u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
    EXPECT_TRUE(stack.Contains(live));

    stack.TryDeallocate(live);
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), 16384u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 16384u);
    void* large = stack.Allocate(10000, 16);
    EXPECT_TRUE(stack.Contains(large));
    stack.TryDeallocate(large);

    // With nothing live the block is resized at once.
    stack.RequestSize(2048);
    EXPECT_EQ(stack.GetBlockSize(), 2048u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 2048u);
    EXPECT_EQ(m_Overflow.GetAllocateCalls(), 0);
}

TEST_F(StackAllocatorTest, FreeingNullDoesNothing)
{
    StackAllocator stack(1024, m_Overflow.GetLabel(), "TestStack");
    void* p = stack.Allocate(32, 16);
    EXPECT_TRUE(stack.TryDeallocate(nullptr));
    EXPECT_EQ(stack.GetLastAllocation(), p);
    EXPECT_EQ(m_Overflow.GetFreeCalls(), 0);
    stack.TryDeallocate(p);
}

// The main thread's 1 MB stack allocator overflows to the job allocator, which passes requests of
// a block's size or more on to TempOverflow.
TEST(StackAllocatorThroughTheManager, ALargeTemporaryRequestOverflowsAndIsFreedWithTempAlloc)
{
    if (RunsOnTheSystemHeap())
        GTEST_SKIP() << "every label is served by the system heap in this run";
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* front = manager.GetAllocator(kMemTempAlloc);
    BaseAllocator* overflowOwner = manager.GetAllocator(kMemTempOverflow);
    // Frees queued by other threads in earlier tests would otherwise land in the middle.
    overflowOwner->FrameMaintenance(false);
    const int overflowBlocksBefore = overflowOwner->GetNumberOfAllocations();

    void* small = AllocateWithLabel(64, 16, kMemTempAlloc, kAllocDefault, "", __LINE__);
    EXPECT_TRUE(front->Contains(small));
    EXPECT_EQ(overflowOwner->GetNumberOfAllocations(), overflowBlocksBefore);

    const size_t kLarge = 3 * 1024 * 1024;
    void* large = AllocateWithLabel(kLarge, 16, kMemTempAlloc, kAllocDefault, "", __LINE__);
    ASSERT_NE(large, nullptr);
    FillPattern(large, kLarge, 8);
    EXPECT_EQ(overflowOwner->GetNumberOfAllocations(), overflowBlocksBefore + 1);
    std::uint32_t location;
    memcpy(&location, static_cast<std::uint8_t*>(large) - 8, sizeof(location));
    EXPECT_NE(location & 0x100u, 0u) << "served by the job allocator's overflow";

    void* larger = ReallocateWithLabel(large, kLarge + 4096, 16, kMemTempAlloc, kAllocDefault, "", __LINE__);
    ASSERT_NE(larger, nullptr);
    EXPECT_TRUE(HasPattern(larger, kLarge, 8));
    EXPECT_EQ(overflowOwner->GetNumberOfAllocations(), overflowBlocksBefore + 1);

    FreeWithLabel(larger, kMemTempAlloc);
    EXPECT_EQ(overflowOwner->GetNumberOfAllocations(), overflowBlocksBefore);
    FreeWithLabel(small, kMemTempAlloc);
    EXPECT_FALSE(front->Contains(small));
}
} // namespace
