#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/mman.h>

#include "Runtime/Allocator/MemoryMapAllocator.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::uintptr_t Address(const void* ptr)
{
    return reinterpret_cast<std::uintptr_t>(ptr);
}

// Writes one byte at ptr + offset; volatile keeps the store from being dropped.
void WriteByteAt(void* ptr, size_t offset)
{
    static_cast<volatile char*>(ptr)[offset] = 1;
}

char ReadByteAt(const void* ptr, size_t offset)
{
    return static_cast<const volatile char*>(ptr)[offset];
}
} // namespace

TEST(MemoryMapAllocator, BlocksEndAtTheGuardPageAndKeepTheirAlignment)
{
    MemoryMapAllocator allocator("TestDebug");
    const size_t page = allocator.GetPageSize();
    struct Case
    {
        size_t size;
        int align;
    };
    const Case cases[] = {{1, 16}, {100, 16}, {4096, 16}, {5000, 64}, {123, 256}, {0, 16}};
    for (const Case& c : cases)
    {
        void* block = allocator.Allocate(c.size, c.align);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % c.align, 0u);
        const std::uintptr_t end = Address(block) + c.size;
        // The end lies within one alignment step before a page boundary: the guard page.
        const std::uintptr_t guard = (end + page - 1) / page * page;
        EXPECT_LT(guard - end, static_cast<std::uintptr_t>(c.align)) << c.size;
        memset(block, 0xAB, c.size);
        EXPECT_TRUE(allocator.Contains(block));
        EXPECT_EQ(allocator.GetPtrSize(block), c.size);
        allocator.Deallocate(block);
        EXPECT_FALSE(allocator.Contains(block));
    }
}

TEST(MemoryMapAllocator, CountersFollowLiveBlocksAndReallocateKeepsTheBytes)
{
    MemoryMapAllocator allocator("TestDebug");
    void* a = allocator.Allocate(1000, 16);
    void* b = allocator.Allocate(3000, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 4000u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 2);
    EXPECT_GE(allocator.GetReservedMemorySize(), 4000u + 4 * allocator.GetPageSize());
    memset(a, 0x5A, 1000);
    void* grown = allocator.Reallocate(a, 9000, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_FALSE(allocator.Contains(a));
    EXPECT_EQ(allocator.GetPtrSize(grown), 9000u);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(grown)[i], 0x5A);
    void* shrunk = allocator.Reallocate(grown, 10, 16);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(shrunk)[9], 0x5A);
    allocator.Deallocate(shrunk);
    allocator.Deallocate(b);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetBookkeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    // Reallocation holds the old and the new block for a moment.
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 1000u + 3000u + 9000u);
}

TEST(MemoryMapAllocator, ForeignPointersAreNeitherClaimedNorUnmapped)
{
    MemoryMapAllocator allocator("TestDebug");
    // A block carrying the magic word in front of it is still not one of ours.
    alignas(16) std::uint32_t forged[12] = {};
    forged[7] = MemoryMapAllocator::kMagic;
    void* fake = &forged[8];
    EXPECT_FALSE(allocator.Contains(fake));
    EXPECT_EQ(allocator.GetPtrSize(fake), 0u);
    EXPECT_FALSE(allocator.Contains(nullptr));

    void* block = allocator.Allocate(64, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(block) + 16));
    LogCapture capture;
    allocator.Deallocate(fake);
    allocator.Deallocate(static_cast<char*>(block) + 16);
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_NE(capture.Entries()[0].message.find("does not own"), std::string::npos);
    // The real block is untouched and still ours.
    WriteByteAt(block, 63);
    EXPECT_TRUE(allocator.Contains(block));
    allocator.Deallocate(block);
    allocator.Deallocate(nullptr);
}

TEST(MemoryMapAllocator, ManyBlocksFromSeveralThreadsStayDistinct)
{
    MemoryMapAllocator allocator("TestDebug");
    constexpr int kThreads = 4;
    constexpr int kBlocks = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&allocator, t]
            {
                std::vector<void*> blocks;
                for (int i = 0; i < kBlocks; ++i)
                {
                    void* block = allocator.Allocate(static_cast<size_t>(16 + i * 8), 16);
                    ASSERT_NE(block, nullptr);
                    memset(block, t, static_cast<size_t>(16 + i * 8));
                    blocks.push_back(block);
                }
                for (size_t i = 0; i < blocks.size(); ++i)
                {
                    EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[0], t);
                    EXPECT_EQ(allocator.GetPtrSize(blocks[i]), 16 + i * 8);
                    allocator.Deallocate(blocks[i]);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(MemoryMapAllocator, SuccessiveMappingsMoveUpward)
{
    MemoryMapAllocator allocator("TestDebug");
    void* previous = allocator.Allocate(100, 16);
    ASSERT_NE(previous, nullptr);
    allocator.Deallocate(previous);
    for (int i = 0; i < 50; ++i)
    {
        void* block = allocator.Allocate(100, 16);
        ASSERT_NE(block, nullptr);
        // A freed range is not handed out again straight away.
        EXPECT_GT(Address(block), Address(previous));
        allocator.Deallocate(block);
        previous = block;
    }
}

using MemoryMapAllocatorDeathTest = testing::Test;

TEST_F(MemoryMapAllocatorDeathTest, WritePastThePageAlignedEndFaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MemoryMapAllocator allocator("TestDebug");
    const size_t page = allocator.GetPageSize();
    void* block = allocator.Allocate(page, 16);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ((Address(block) + page) % page, 0u);
    WriteByteAt(block, page - 1);
    EXPECT_DEATH(WriteByteAt(block, page), "");
    EXPECT_DEATH(ReadByteAt(block, page), "");
    allocator.Deallocate(block);
}

TEST_F(MemoryMapAllocatorDeathTest, ReadOnlyGuardAllowsReadsAndFaultsOnWrites)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MemoryMapAllocator allocator("TestDebug", MemoryMapAllocator::kGuardReadOnly);
    EXPECT_EQ(allocator.GetGuardMode(), MemoryMapAllocator::kGuardReadOnly);
    void* block = allocator.Allocate(256, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ReadByteAt(block, 256), 0);
    EXPECT_DEATH(WriteByteAt(block, 256), "");
    allocator.Deallocate(block);
}

TEST(MemoryMapAllocator, WithoutAGuardTheLastPageIsWritableAndBadModesAreRefused)
{
    MemoryMapAllocator allocator("TestDebug", MemoryMapAllocator::kGuardNone);
    void* block = allocator.Allocate(32, 16);
    ASSERT_NE(block, nullptr);
    WriteByteAt(block, 32);
    EXPECT_EQ(ReadByteAt(block, 32), 1);
    allocator.Deallocate(block);

    LogCapture capture;
    allocator.SetGuardMode(3);
    EXPECT_EQ(allocator.GetGuardMode(), MemoryMapAllocator::kGuardNone);
    EXPECT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(allocator.Allocate(16, 48), nullptr);
}
