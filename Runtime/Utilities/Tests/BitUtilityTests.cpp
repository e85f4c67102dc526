#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/BitUtility.h"

namespace
{
std::vector<std::uint32_t> RandomWords(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<std::uint32_t> words(count);
    for (std::uint32_t& w : words)
        w = generator();
    return words;
}

// The reference: one bit at a time, straight from the layout.
void CopyBitsOneByOne(const std::uint32_t* source, std::uint32_t from, std::uint32_t count,
                      std::uint32_t* destination, std::uint32_t to)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const bool bit = (source[(from + i) / 32] >> ((from + i) % 32)) & 1u;
        std::uint32_t& word = destination[(to + i) / 32];
        word = bit ? word | (1u << ((to + i) % 32)) : word & ~(1u << ((to + i) % 32));
    }
}

TEST(BitUtility, WordCounts)
{
    const std::uint32_t cases[][2] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {0xFFFFFFFFu, 0x8000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(BitArrayWordCount(c[0]), c[1]) << c[0];
}

TEST(BitUtility, AllocateGivesZeroWordsAndFreeClearsThePointer)
{
    std::uint32_t* bits = BitArrayAllocate(33, kMemUtility);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bits) % 16, 0u);
    EXPECT_EQ(bits[0], 0u);
    EXPECT_EQ(bits[1], 0u);
    BitArrayFree(&bits, kMemUtility);
    EXPECT_EQ(bits, nullptr);
}

TEST(BitUtility, WholeWordHelpers)
{
    std::uint32_t bits[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    BitArrayClearAll(bits, 33);
    EXPECT_EQ(bits[0], 0u);
    EXPECT_EQ(bits[1], 0u);

    std::uint32_t mask[2] = {0x0F0F0F0Fu, 0x80000001u};
    std::uint32_t copy[2] = {};
    BitArrayCopy(mask, 64, copy);
    EXPECT_EQ(copy[0], mask[0]);
    EXPECT_EQ(copy[1], mask[1]);
    BitArraySubtract(mask, 64, copy);
    EXPECT_EQ(copy[0], 0u);
    EXPECT_EQ(copy[1], 0u);

    std::uint32_t target[2] = {0xFFFF0000u, 0x3u};
    const std::uint32_t none[2] = {0, 0};
    BitArraySubtract(none, 64, target);
    EXPECT_EQ(target[0], 0xFFFF0000u);
    EXPECT_EQ(target[1], 0x3u);
    BitArraySubtract(mask, 64, target);
    EXPECT_EQ(target[0], 0xF0F00000u);
    EXPECT_EQ(target[1], 0x2u);
}

TEST(BitUtility, SetRangeTouchesOnlyItsBits)
{
    std::uint32_t bits[3] = {};
    BitArraySetRange(bits, 30, 5, true);
    EXPECT_EQ(bits[0], 0xC0000000u);
    EXPECT_EQ(bits[1], 0x7u);
    EXPECT_EQ(bits[2], 0u);

    std::uint32_t ones[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    BitArraySetRange(ones, 30, 5, false);
    EXPECT_EQ(ones[0], 0x3FFFFFFFu);
    EXPECT_EQ(ones[1], 0xFFFFFFF8u);
    BitArraySetRange(ones, 64, 0, false);
    EXPECT_EQ(ones[2], 0xFFFFFFFFu);
}

TEST(BitUtility, CopyRangeMatchesBitByBitCopy)
{
    struct CopyCase
    {
        std::uint32_t from, count, to;
    };
    // Same position within a word (the word-wise path) and different positions.
    const CopyCase cases[] = {{5, 100, 37}, {5, 100, 6}, {0, 64, 32}, {32, 128, 0},
                              {31, 65, 63}, {3, 63, 35}, {7, 0, 9}};
    const std::vector<std::uint32_t> source = RandomWords(8, 1);
    for (const CopyCase& c : cases)
    {
        std::vector<std::uint32_t> expected = RandomWords(8, 2);
        std::vector<std::uint32_t> actual = expected;
        CopyBitsOneByOne(source.data(), c.from, c.count, expected.data(), c.to);
        EXPECT_EQ(BitArrayCopyRange(source.data(), c.from, c.count, actual.data(), c.to), actual.data());
        EXPECT_EQ(actual, expected) << c.from << " " << c.count << " " << c.to;
    }
}

TEST(BitUtility, MoveRangeIsIntactWhenRangesOverlap)
{
    struct MoveCase
    {
        std::uint32_t from, count, to;
    };
    const MoveCase cases[] = {{0, 10, 5}, {5, 10, 0}, {3, 90, 40}, {40, 90, 3}, {10, 20, 10}};
    for (const MoveCase& c : cases)
    {
        const std::vector<std::uint32_t> original = RandomWords(5, 3);
        std::vector<std::uint32_t> expected = original;
        CopyBitsOneByOne(original.data(), c.from, c.count, expected.data(), c.to);
        std::vector<std::uint32_t> actual = original;
        BitArrayMoveRange(actual.data(), c.from, c.count, c.to);
        EXPECT_EQ(actual, expected) << c.from << " " << c.count << " " << c.to;
    }
}

TEST(BitUtility, PackedStringsFillWholeWords)
{
    dynamic_array<std::int32_t> words;
    words.push_back(-1);
    AppendPackedString(words, "abc");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(std::memcmp(&words[1], "abc\0", 4), 0);

    AppendPackedString(words, "abcd");
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(std::memcmp(&words[2], "abcd", 4), 0);
    EXPECT_EQ(words[3], 0);

    AppendPackedString(words, "");
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[4], 0);
    EXPECT_EQ(words[0], -1);

    AppendPackedString(words, "hello");
    ASSERT_EQ(words.size(), 7u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&words[5]), "hello");
    EXPECT_EQ(reinterpret_cast<const char*>(&words[5])[7], '\0');
}

TEST(BitUtility, IntsAppendAndReadBack)
{
    dynamic_array<std::int32_t> words;
    const std::int32_t values[] = {1, -2, 3};
    AppendInts(words, values, 3);
    AppendInts(words, values, 0);
    AppendInts(words, values, -1);
    ASSERT_EQ(words.size(), 3u);

    const std::int32_t* cursor = words.data();
    std::int32_t out[3] = {};
    ReadInts(&cursor, out, 0);
    EXPECT_EQ(cursor, words.data());
    ReadInts(&cursor, out, 3);
    EXPECT_EQ(cursor, words.data() + 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -2);
    EXPECT_EQ(out[2], 3);
}

TEST(BitUtility, WhiteSpace)
{
    for (int c = 0; c < 256; ++c)
    {
        const bool space = c == 0x20 || (c >= 0x09 && c <= 0x0D);
        EXPECT_EQ(IsNotWhiteSpace(static_cast<char>(c)), !space) << c;
    }
}

TEST(BitUtility, TotalAllocatedMemoryFollowsTheMemoryManager)
{
    EXPECT_EQ(GetTotalAllocatedMemorySize(),
              static_cast<std::uint64_t>(GetMemoryManager().GetTotalAllocatedMemory()));
}
} // namespace
