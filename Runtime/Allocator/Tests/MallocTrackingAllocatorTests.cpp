#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MallocTrackingAllocator.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::uintptr_t Address(const void* ptr)
{
    return reinterpret_cast<std::uintptr_t>(ptr);
}

std::uint64_t SizeWord(const void* ptr)
{
    std::uint64_t word;
    memcpy(&word, static_cast<const char*>(ptr) - 8, sizeof word);
    return word;
}

// Heaps that spread blocks over more than five 4 GB windows (the sanitizers' do) make the
// allocator report each block it keeps in its overflow set; nothing else may be reported.
void ExpectOnlyWindowReports(const LogCapture& capture)
{
    for (const LogCapture::Entry& entry : capture.Entries())
        EXPECT_EQ(entry.message, "Using memoryadresses from more that 16GB of memory");
}
} // namespace

TEST(MallocTrackingAllocator, BlocksCarryTheHeaderAndAreTrackedUntilFreed)
{
    LogCapture capture;
    MallocTrackingAllocator allocator("TestTracking");
    struct Case
    {
        size_t size;
        int align;
    };
    const Case cases[] = {{1, 16}, {100, 16}, {4000, 64}, {70000, 256}, {0, 16}, {33, 4}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* block = allocator.Allocate(c.size, c.align);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % (c.align < 16 ? 16 : c.align), 0u);
        EXPECT_EQ(SizeWord(block) >> 1, c.size);
        if ((SizeWord(block) & 1) != 0)
        {
            std::uint32_t padding;
            memcpy(&padding, static_cast<char*>(block) - 12, sizeof padding);
            EXPECT_GE(padding, 4u);
            EXPECT_EQ(static_cast<unsigned char*>(block)[-8 - static_cast<int>(padding)], 0xAA);
        }
        memset(block, 0x11, c.size);
        EXPECT_TRUE(allocator.Contains(block));
        EXPECT_EQ(allocator.GetPtrSize(block), c.size);
        EXPECT_FALSE(allocator.Contains(static_cast<char*>(block) + 16));
        blocks.push_back(block);
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 6);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 1u + 100 + 4000 + 70000 + 0 + 33);
    EXPECT_GT(allocator.GetBookkeepingMemorySize(), 6 * MallocTrackingAllocator::kBlockBookkeeping);
    for (void* block : blocks)
    {
        allocator.Deallocate(block);
        EXPECT_FALSE(allocator.Contains(block));
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    // Every map node went with the last block it held.
    EXPECT_EQ(allocator.GetBookkeepingMemorySize(), 0u);
    ExpectOnlyWindowReports(capture);
}

TEST(MallocTrackingAllocator, ReallocateKeepsTheBytesAndMovesTheTracking)
{
    LogCapture capture;
    MallocTrackingAllocator allocator("TestTracking");
    void* block = allocator.Allocate(64, 64);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i)
        static_cast<unsigned char*>(block)[i] = static_cast<unsigned char>(i);
    for (size_t size : {200u, 5000u, 100000u, 48u})
    {
        void* moved = allocator.Reallocate(block, size, 64);
        ASSERT_NE(moved, nullptr) << size;
        EXPECT_EQ(Address(moved) % 64, 0u);
        EXPECT_EQ(allocator.GetPtrSize(moved), size);
        for (int i = 0; i < 48; ++i)
            ASSERT_EQ(static_cast<unsigned char*>(moved)[i], i) << size;
        if (moved != block)
        {
            EXPECT_FALSE(allocator.Contains(block));
        }
        EXPECT_TRUE(allocator.Contains(moved));
        block = moved;
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 48u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
    allocator.Deallocate(block);
    void* fresh = allocator.Reallocate(nullptr, 32, 16);
    EXPECT_TRUE(allocator.Contains(fresh));
    allocator.Deallocate(fresh);
    ExpectOnlyWindowReports(capture);
}

TEST(MallocTrackingAllocator, FailedReallocationKeepsTheOldBlockTracked)
{
    LogCapture capture;
    MallocTrackingAllocator allocator("TestTracking");
    void* block = allocator.Allocate(128, 16);
    ASSERT_NE(block, nullptr);
    memset(block, 0x7E, 128);
    // More than the system can ever give.
    EXPECT_EQ(allocator.Reallocate(block, SIZE_MAX >> 3, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(block));
    EXPECT_EQ(allocator.GetPtrSize(block), 128u);
    EXPECT_EQ(static_cast<unsigned char*>(block)[127], 0x7E);
    allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    ExpectOnlyWindowReports(capture);
}

TEST(MallocTrackingAllocator, ForeignPointersAreReportedAndLeftAlone)
{
    MallocTrackingAllocator allocator("TestTracking");
    alignas(16) char buffer[64] = {};
    EXPECT_FALSE(allocator.Contains(buffer + 16));
    EXPECT_EQ(allocator.GetPtrSize(buffer + 16), 0u);
    LogCapture capture;
    allocator.Deallocate(buffer + 16);
    EXPECT_EQ(allocator.Reallocate(buffer + 16, 8, 16), nullptr);
    EXPECT_EQ(capture.Entries().size(), 2u);
    allocator.Deallocate(nullptr);
    EXPECT_FALSE(allocator.Contains(nullptr));
}

TEST(MallocTrackingAllocator, SeveralThreadsShareTheMap)
{
    LogCapture capture;
    MallocTrackingAllocator allocator("TestTracking");
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&allocator, t]
            {
                std::vector<void*> blocks;
                for (int i = 0; i < 150; ++i)
                {
                    void* block = allocator.Allocate(static_cast<size_t>(16 + (i % 40) * 24), 16);
                    ASSERT_NE(block, nullptr);
                    memset(block, t, 16);
                    blocks.push_back(block);
                    if (i % 3 == 0)
                    {
                        allocator.Deallocate(blocks.front());
                        blocks.erase(blocks.begin());
                    }
                }
                for (void* block : blocks)
                {
                    EXPECT_TRUE(allocator.Contains(block));
                    EXPECT_EQ(static_cast<unsigned char*>(block)[15], t);
                    allocator.Deallocate(block);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetBookkeepingMemorySize(), 0u);
    ExpectOnlyWindowReports(capture);
}
