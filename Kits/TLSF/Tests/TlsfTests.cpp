#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Kits/TLSF/tlsf.h"

namespace
{
constexpr size_t kHeader = 8;

bool IsAligned(const void* ptr, size_t align)
{
    return reinterpret_cast<std::uintptr_t>(ptr) % align == 0;
}

// 16-byte aligned memory for one pool.
class PoolMemory
{
public:
    explicit PoolMemory(size_t bytes) : m_Storage((bytes + 15) / 16), m_Bytes(bytes) {}
    void* Data() { return m_Storage.data(); }
    size_t Size() const { return m_Bytes; }

private:
    struct alignas(16) Chunk
    {
        unsigned char bytes[16];
    };
    std::vector<Chunk> m_Storage;
    size_t m_Bytes;
};

struct WalkedBlock
{
    std::uint8_t* ptr;
    size_t size;
    bool used;
};

std::vector<WalkedBlock> Walk(tlsf_t tlsf)
{
    std::vector<WalkedBlock> blocks;
    tlsf_walk_pool(
        tlsf_get_pool(tlsf),
        [](void* ptr, size_t size, int used, void* user)
        {
            static_cast<std::vector<WalkedBlock>*>(user)->push_back(
                {static_cast<std::uint8_t*>(ptr), size, used != 0});
        },
        &blocks);
    return blocks;
}

// The pool's blocks must tile the area behind the control structure without gaps or overlaps,
// and two free blocks are never neighbours.
void ExpectPoolTiled(tlsf_t tlsf, void* memory, size_t bytes)
{
    const std::vector<WalkedBlock> blocks = Walk(tlsf);
    ASSERT_FALSE(blocks.empty());
    auto* const areaStart = static_cast<std::uint8_t*>(memory) + tlsf_size();
    auto* const areaEnd = static_cast<std::uint8_t*>(memory) + bytes;
    EXPECT_GE(blocks.front().ptr, areaStart);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ(blocks[i].size % 8, 0u);
        EXPECT_GE(blocks[i].size, 24u);
        if (i + 1 < blocks.size())
        {
            EXPECT_EQ(blocks[i].ptr + blocks[i].size + kHeader, blocks[i + 1].ptr) << "block " << i;
            EXPECT_FALSE(!blocks[i].used && !blocks[i + 1].used) << "unmerged free neighbours at " << i;
        }
    }
    // The last block ends where the sentinel header begins, inside the memory.
    EXPECT_LE(blocks.back().ptr + blocks.back().size + kHeader, areaEnd);
    EXPECT_GT(blocks.back().ptr + blocks.back().size + kHeader, areaEnd - 16);
}

size_t FreeBytes(tlsf_t tlsf)
{
    size_t total = 0;
    for (const WalkedBlock& block : Walk(tlsf))
        total += block.used ? 0 : block.size;
    return total;
}

TEST(Tlsf, PoolTooSmallOrTooLargeIsRefusedWithTheMinimum)
{
    PoolMemory memory(tlsf_size() + 256);
    const size_t minimum = tlsf_size() + 48;
    const std::string expected =
        "tlsf_create: Pool size must be at least " + std::to_string(minimum) + " bytes.\n";

    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf_create_with_pool(memory.Data(), minimum - 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

    // Blocks must stay below 4 GB; the size is refused before the memory is touched.
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf_create_with_pool(memory.Data(), tlsf_size() + (size_t(5) << 30)), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

    testing::internal::CaptureStdout();
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), minimum);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(tlsf, nullptr);
    EXPECT_EQ(tlsf, memory.Data());
    const std::vector<WalkedBlock> blocks = Walk(tlsf);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, 24u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(tlsf_check(tlsf), 0);
    tlsf_destroy(tlsf);
}

TEST(Tlsf, NewPoolIsOneFreeBlockBehindTheControlStructure)
{
    PoolMemory memory(1 << 20);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    const std::vector<WalkedBlock> blocks = Walk(tlsf);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_TRUE(IsAligned(blocks[0].ptr, 16));
    // Only the control structure and three header words are not handed out.
    EXPECT_EQ(blocks[0].size, memory.Size() - tlsf_size() - 3 * kHeader);
    ExpectPoolTiled(tlsf, memory.Data(), memory.Size());
}

TEST(Tlsf, SizesAreWholeEightByteUnitsOfAtLeastTwentyFour)
{
    PoolMemory memory(1 << 20);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    struct Case
    {
        size_t request;
        size_t blockSize;
    };
    const Case cases[] = {{1, 24},    {23, 24},     {24, 24},     {25, 32},
                          {100, 104}, {1000, 1000}, {1001, 1008}, {65535, 65536}};
    for (size_t align : {size_t(1), size_t(8), size_t(16), size_t(64)})
    {
        for (const Case& c : cases)
        {
            void* block = tlsf_memalign(tlsf, align, c.request);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(tlsf_block_size(block), c.blockSize) << "request " << c.request << " align " << align;
            EXPECT_TRUE(IsAligned(block, align < 8 ? 8 : align));
            tlsf_free(tlsf, block);
        }
    }
    EXPECT_EQ(tlsf_block_size(nullptr), 0u);
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(Tlsf, InvalidRequestsGiveNull)
{
    PoolMemory memory(1 << 16);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    EXPECT_EQ(tlsf_memalign(tlsf, 16, 0), nullptr);
    EXPECT_EQ(tlsf_memalign(tlsf, 16, size_t(1) << 32), nullptr);
    EXPECT_EQ(tlsf_memalign(tlsf, 16, SIZE_MAX), nullptr);
    EXPECT_EQ(tlsf_memalign(tlsf, 24, 64), nullptr); // not a power of two
    EXPECT_EQ(tlsf_memalign(tlsf, 16, memory.Size()), nullptr);
    // Nothing was taken from the pool.
    EXPECT_EQ(Walk(tlsf).size(), 1u);
    tlsf_free(tlsf, nullptr);
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(Tlsf, SmallAlignmentsNeedNoExtraRoomButLargerOnesDo)
{
    // A pool whose only free block is exactly 1024 bytes, itself 16-byte aligned.
    PoolMemory memory(tlsf_size() + 1024 + 3 * kHeader);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    ASSERT_EQ(FreeBytes(tlsf), 1024u);

    EXPECT_EQ(tlsf_memalign(tlsf, 16, 1024), nullptr);
    void* block = tlsf_memalign(tlsf, 8, 1024);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(tlsf_block_size(block), 1024u);
    EXPECT_EQ(tlsf_memalign(tlsf, 8, 8), nullptr);
    tlsf_free(tlsf, block);
    EXPECT_EQ(FreeBytes(tlsf), 1024u);
}

TEST(Tlsf, AlignedBlocksHonourTheirAlignmentAndKeepThePoolConsistent)
{
    PoolMemory memory(1 << 20);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    std::vector<void*> blocks;
    for (size_t align = 16; align <= 4096; align *= 2)
    {
        for (size_t size : {size_t(24), size_t(40), size_t(1000), size_t(5000)})
        {
            void* block = tlsf_memalign(tlsf, align, size);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(IsAligned(block, align)) << "align " << align << " size " << size;
            EXPECT_GE(tlsf_block_size(block), size);
            memset(block, 0xC3, tlsf_block_size(block));
            blocks.push_back(block);
        }
    }
    EXPECT_EQ(tlsf_check(tlsf), 0);
    ExpectPoolTiled(tlsf, memory.Data(), memory.Size());
    for (void* block : blocks)
        tlsf_free(tlsf, block);
    // Everything merged back into the single block of a new pool.
    const std::vector<WalkedBlock> walked = Walk(tlsf);
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].size, memory.Size() - tlsf_size() - 3 * kHeader);
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(Tlsf, FreeMergesWithBothNeighbours)
{
    PoolMemory memory(1 << 16);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    const size_t initialFree = FreeBytes(tlsf);
    void* a = tlsf_memalign(tlsf, 8, 200);
    void* b = tlsf_memalign(tlsf, 8, 200);
    void* c = tlsf_memalign(tlsf, 8, 200);
    void* d = tlsf_memalign(tlsf, 8, 200);
    ASSERT_TRUE(a && b && c && d);
    tlsf_free(tlsf, a);
    tlsf_free(tlsf, c);
    EXPECT_EQ(Walk(tlsf).size(), 5u); // a free, b, c free, d, the rest free
    tlsf_free(tlsf, b);               // joins a, b and c
    std::vector<WalkedBlock> walked = Walk(tlsf);
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_FALSE(walked[0].used);
    EXPECT_EQ(walked[0].size, 3 * 200 + 2 * kHeader);
    EXPECT_EQ(tlsf_check(tlsf), 0);
    tlsf_free(tlsf, d);
    EXPECT_EQ(Walk(tlsf).size(), 1u);
    EXPECT_EQ(FreeBytes(tlsf), initialFree);
}

TEST(Tlsf, ReallocResizesInPlaceWhenTheFollowingBlockIsFree)
{
    PoolMemory memory(1 << 16);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    auto* block = static_cast<std::uint8_t*>(tlsf_memalign(tlsf, 16, 100));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<std::uint8_t>(i);

    EXPECT_EQ(tlsf_realloc_aligned(tlsf, block, 16, 3000), block);
    EXPECT_EQ(tlsf_block_size(block), 3000u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], i);

    // Shrinking splits off an excess of 32 bytes or more ...
    EXPECT_EQ(tlsf_realloc_aligned(tlsf, block, 16, 2968), block);
    EXPECT_EQ(tlsf_block_size(block), 2968u);
    // ... but keeps a smaller one.
    EXPECT_EQ(tlsf_realloc_aligned(tlsf, block, 16, 2944), block);
    EXPECT_EQ(tlsf_block_size(block), 2968u);
    EXPECT_EQ(tlsf_realloc_aligned(tlsf, block, 16, 64), block);
    EXPECT_EQ(tlsf_block_size(block), 64u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], i);
    EXPECT_EQ(tlsf_check(tlsf), 0);
    ExpectPoolTiled(tlsf, memory.Data(), memory.Size());
}

TEST(Tlsf, ReallocMovesWhenBlockedOrMisalignedAndKeepsTheData)
{
    PoolMemory memory(1 << 16);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    auto* block = static_cast<std::uint8_t*>(tlsf_memalign(tlsf, 16, 256));
    void* neighbour = tlsf_memalign(tlsf, 16, 64);
    ASSERT_TRUE(block && neighbour);
    for (int i = 0; i < 256; ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);

    auto* moved = static_cast<std::uint8_t*>(tlsf_realloc_aligned(tlsf, block, 16, 1024));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(moved[i], static_cast<std::uint8_t>(i * 7));

    // A larger alignment than the block has also moves it, even when shrinking.
    const size_t align = IsAligned(moved, 4096) ? 8192 : 4096;
    auto* realigned = static_cast<std::uint8_t*>(tlsf_realloc_aligned(tlsf, moved, align, 128));
    ASSERT_NE(realigned, nullptr);
    EXPECT_TRUE(IsAligned(realigned, align));
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(realigned[i], static_cast<std::uint8_t>(i * 7));

    // No room: null, and the block stays valid and unchanged.
    EXPECT_EQ(tlsf_realloc_aligned(tlsf, realigned, 16, memory.Size()), nullptr);
    EXPECT_EQ(tlsf_block_size(realigned), 128u);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(realigned[i], static_cast<std::uint8_t>(i * 7));
    EXPECT_EQ(tlsf_check(tlsf), 0);

    // Null allocates, size 0 frees.
    void* fresh = tlsf_realloc_aligned(tlsf, nullptr, 16, 40);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(tlsf_block_size(fresh), 40u);
    EXPECT_EQ(tlsf_realloc_aligned(tlsf, fresh, 16, 0), nullptr);
    EXPECT_EQ(tlsf_realloc_aligned(tlsf, realigned, 16, 0), nullptr);
    tlsf_free(tlsf, neighbour);
    EXPECT_EQ(Walk(tlsf).size(), 1u);
}

TEST(Tlsf, NullWalkerPrintsEveryBlock)
{
    PoolMemory memory(1 << 14);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    void* block = tlsf_memalign(tlsf, 8, 24);
    ASSERT_NE(block, nullptr);
    const std::vector<WalkedBlock> walked = Walk(tlsf);
    ASSERT_EQ(walked.size(), 2u);

    char expected[256];
    snprintf(expected, sizeof(expected), "\t%p used size: 18 (", block);
    char expectedFree[256];
    snprintf(expectedFree, sizeof(expectedFree), "\t%p free size: %x (", static_cast<void*>(walked[1].ptr),
             static_cast<unsigned>(walked[1].size));
    testing::internal::CaptureStdout();
    tlsf_walk_pool(tlsf_get_pool(tlsf), nullptr, nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    const size_t newline = output.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(output.rfind(expected, 0), 0u) << output;
    EXPECT_EQ(output.compare(newline + 1, strlen(expectedFree), expectedFree), 0) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2);
    EXPECT_EQ(output.back(), '\n');
}

TEST(Tlsf, CheckFindsACorruptedFreeList)
{
    PoolMemory memory(1 << 14);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    void* a = tlsf_memalign(tlsf, 8, 64);
    void* b = tlsf_memalign(tlsf, 8, 64);
    void* c = tlsf_memalign(tlsf, 8, 64);
    ASSERT_TRUE(a && b && c);
    tlsf_free(tlsf, b);
    ASSERT_EQ(tlsf_check(tlsf), 0);

    // Clear the free bit in b's header word: the list now holds a block marked used.
    std::uint64_t header;
    memcpy(&header, static_cast<char*>(b) - kHeader, sizeof(header));
    const std::uint64_t corrupted = header & ~std::uint64_t(1);
    memcpy(static_cast<char*>(b) - kHeader, &corrupted, sizeof(corrupted));
    EXPECT_NE(tlsf_check(tlsf), 0);
    memcpy(static_cast<char*>(b) - kHeader, &header, sizeof(header));
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

// A model of the live blocks checked against the pool after random operations.
TEST(Tlsf, RandomOperationsKeepThePoolConsistentAndTheDataIntact)
{
    PoolMemory memory(1 << 20);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    const size_t initialFree = FreeBytes(tlsf);

    struct Live
    {
        std::uint8_t* ptr;
        size_t size;
        std::uint8_t fill;
    };
    std::vector<Live> live;
    std::mt19937 random(12345);
    auto fill = [](const Live& block) { memset(block.ptr, block.fill, block.size); };
    auto intact = [](const Live& block)
    {
        for (size_t i = 0; i < block.size; ++i)
        {
            if (block.ptr[i] != block.fill)
                return false;
        }
        return true;
    };
    auto randomSize = [&random]()
    {
        const unsigned kind = random() % 10;
        if (kind < 6)
            return size_t(1 + random() % 256);
        if (kind < 9)
            return size_t(1 + random() % 8192);
        return size_t(1 + random() % 100000);
    };

    for (int step = 0; step < 20000; ++step)
    {
        const unsigned op = random() % 3;
        if (op == 0 || live.empty())
        {
            const size_t size = randomSize();
            const size_t align = size_t(1) << (random() % 10);
            auto* ptr = static_cast<std::uint8_t*>(tlsf_memalign(tlsf, align, size));
            if (ptr == nullptr)
                continue;
            ASSERT_TRUE(IsAligned(ptr, align < 8 ? 8 : align));
            ASSERT_GE(tlsf_block_size(ptr), size);
            live.push_back({ptr, size, static_cast<std::uint8_t>(random())});
            fill(live.back());
        }
        else if (op == 1)
        {
            const size_t index = random() % live.size();
            ASSERT_TRUE(intact(live[index])) << "step " << step;
            tlsf_free(tlsf, live[index].ptr);
            live[index] = live.back();
            live.pop_back();
        }
        else
        {
            Live& block = live[random() % live.size()];
            ASSERT_TRUE(intact(block)) << "step " << step;
            const size_t size = randomSize();
            auto* ptr = static_cast<std::uint8_t*>(tlsf_realloc_aligned(tlsf, block.ptr, 16, size));
            if (ptr == nullptr)
            {
                ASSERT_TRUE(intact(block)) << "a failed realloc changed the block at step " << step;
                continue;
            }
            ASSERT_TRUE(IsAligned(ptr, 16));
            ASSERT_GE(tlsf_block_size(ptr), size);
            const Live kept{ptr, size < block.size ? size : block.size, block.fill};
            ASSERT_TRUE(intact(kept)) << "realloc lost data at step " << step;
            block = {ptr, size, static_cast<std::uint8_t>(random())};
            fill(block);
        }

        if (step % 500 == 0)
        {
            ASSERT_EQ(tlsf_check(tlsf), 0) << "step " << step;
            ExpectPoolTiled(tlsf, memory.Data(), memory.Size());
            // Every live block is a used block of the walk, and nothing else is used.
            size_t used = 0;
            for (const WalkedBlock& walked : Walk(tlsf))
                used += walked.used;
            ASSERT_EQ(used, live.size());
        }
    }
    for (const Live& block : live)
    {
        ASSERT_TRUE(intact(block));
        tlsf_free(tlsf, block.ptr);
    }
    EXPECT_EQ(tlsf_check(tlsf), 0);
    EXPECT_EQ(Walk(tlsf).size(), 1u);
    EXPECT_EQ(FreeBytes(tlsf), initialFree);
}
} // namespace

namespace
{
// A free block whose user pointer already has the requested alignment is handed out as it is: no
// gap block is split off in front of it.
TEST(Tlsf, AnAlreadyAlignedFreeBlockNeedsNoLeadingGap)
{
    PoolMemory memory(1 << 16);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    const std::uint8_t* firstUser = Walk(tlsf).front().ptr;
    ASSERT_TRUE(IsAligned(firstUser, 16));

    void* block = tlsf_memalign(tlsf, 16, 48);
    EXPECT_EQ(block, firstUser);
    std::vector<WalkedBlock> walked = Walk(tlsf);
    ASSERT_EQ(walked.size(), 2u);
    EXPECT_TRUE(walked[0].used);
    EXPECT_EQ(walked[0].size, 48u);

    // Freed and asked for again, the same aligned block comes back whole.
    tlsf_free(tlsf, block);
    void* a = tlsf_memalign(tlsf, 16, 48);
    void* b = tlsf_memalign(tlsf, 16, 48);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, firstUser);
    EXPECT_TRUE(IsAligned(b, 16));
    tlsf_free(tlsf, a);
    // The first block is free again and 16-aligned; a request that fits it needs no gap either.
    void* c = tlsf_memalign(tlsf, 16, 24);
    EXPECT_EQ(c, firstUser);
    EXPECT_EQ(tlsf_check(tlsf), 0);
    ExpectPoolTiled(tlsf, memory.Data(), memory.Size());
    tlsf_free(tlsf, b);
    tlsf_free(tlsf, c);
    EXPECT_EQ(Walk(tlsf).size(), 1u);
}

// A free block whose user pointer is 8 bytes off a 16-byte boundary serves a 16-aligned request
// when it holds the request and the one gap that realigns it: 8 bytes cannot form a free block, so
// the gap is 40 bytes, a free block of 32 and its header.
TEST(Tlsf, AMisalignedFreeBlockServesAnAlignedRequestWithRoomForOneGap)
{
    constexpr size_t kRequest = 64;
    constexpr size_t kGap = 40;
    // The pool's block: 32 bytes used at the front, then exactly request + gap bytes free.
    constexpr size_t kFirst = 32;
    PoolMemory memory(tlsf_size() + 3 * kHeader + kFirst + kHeader + kRequest + kGap);
    tlsf_t tlsf = tlsf_create_with_pool(memory.Data(), memory.Size());
    ASSERT_NE(tlsf, nullptr);
    void* first = tlsf_memalign(tlsf, 8, kFirst);
    ASSERT_NE(first, nullptr);
    std::vector<WalkedBlock> walked = Walk(tlsf);
    ASSERT_EQ(walked.size(), 2u);
    ASSERT_FALSE(walked[1].used);
    ASSERT_EQ(walked[1].size, kRequest + kGap);
    ASSERT_FALSE(IsAligned(walked[1].ptr, 16));

    void* block = tlsf_memalign(tlsf, 16, kRequest);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, 16));
    EXPECT_EQ(tlsf_block_size(block), kRequest);
    walked = Walk(tlsf);
    ASSERT_EQ(walked.size(), 3u); // first, the gap, the aligned block: nothing left over
    EXPECT_FALSE(walked[1].used);
    EXPECT_EQ(walked[1].size, kGap - kHeader);
    EXPECT_EQ(walked[2].ptr, block);
    EXPECT_EQ(tlsf_check(tlsf), 0);
    ExpectPoolTiled(tlsf, memory.Data(), memory.Size());

    tlsf_free(tlsf, first);
    tlsf_free(tlsf, block);
    EXPECT_EQ(Walk(tlsf).size(), 1u);
    EXPECT_EQ(tlsf_check(tlsf), 0);
}
} // namespace
