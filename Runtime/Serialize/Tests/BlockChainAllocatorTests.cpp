#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Serialize/BlockChainAllocator.h"

TEST(BlockChainAllocator, BumpsThroughBlocksThatContinueTheBlobOffsets)
{
    BlockChainAllocator allocator(32, kMemTempAlloc);
    struct Step
    {
        std::uint64_t size;
        std::uint64_t alignment;
        std::uint32_t offset;
    };
    // 10 bytes at 0; 4 at 16 (aligned to 8); 12 do not fit below 32, so a block starts at 20;
    // 70 close that block at its padded count 12 and start a 96-byte block at 32.
    const Step steps[] = {{10, 4, 0}, {4, 8, 16}, {12, 4, 20}, {70, 16, 32}};
    std::uint8_t* pointers[4];
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        pointers[i] = static_cast<std::uint8_t*>(allocator.Allocate(steps[i].size, steps[i].alignment));
        ASSERT_NE(pointers[i], nullptr);
        EXPECT_EQ(allocator.PointerToOffset(pointers[i]), steps[i].offset);
        for (std::uint64_t b = 0; b < steps[i].size; ++b)
            EXPECT_EQ(pointers[i][b], 0) << "blocks are zero-filled";
        std::memset(pointers[i], 0x10 + i, static_cast<size_t>(steps[i].size));
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointers[2]) % 16, 0u);
    EXPECT_EQ(allocator.PointerToOffset(pointers[3] + 5), 37u);
    const std::uint8_t outside = 0;
    EXPECT_EQ(allocator.PointerToOffset(&outside), 0u);
    EXPECT_EQ(allocator.GetTotalSize(), 102u);

    dynamic_array<std::uint8_t> blob;
    ASSERT_TRUE(allocator.Flatten(blob));
    ASSERT_EQ(blob.size(), 102u);
    for (size_t i = 0; i < blob.size(); ++i)
    {
        std::uint8_t expected = 0;
        if (i < 10)
            expected = 0x10;
        else if (i >= 16 && i < 20)
            expected = 0x11;
        else if (i >= 20 && i < 32)
            expected = 0x12;
        else if (i >= 32)
            expected = 0x13;
        ASSERT_EQ(blob[i], expected) << i;
    }

    std::uint8_t buffer[102];
    allocator.Flatten(buffer);
    EXPECT_EQ(std::memcmp(buffer, blob.data(), sizeof(buffer)), 0);
}

TEST(BlockChainAllocator, AnAllocationThatExactlyFillsABlockStartsANewOne)
{
    BlockChainAllocator allocator(16, kMemTempAlloc);
    void* first = allocator.Allocate(16, 1);
    ASSERT_NE(first, nullptr);
    // used + size must stay strictly below the block size, so the first block closes empty.
    EXPECT_EQ(allocator.PointerToOffset(first), 0u);
    EXPECT_EQ(allocator.GetTotalSize(), 16u);
    void* second = allocator.Allocate(1, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(allocator.PointerToOffset(second), 16u);
    EXPECT_EQ(allocator.GetTotalSize(), 17u);
}
