#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/BatchIndices.h"

namespace
{
std::vector<std::uint16_t> Slice(const std::uint16_t* begin, std::uint32_t count)
{
    return std::vector<std::uint16_t>(begin, begin + count);
}

TEST(BatchIndicesTest, AStripAfterAnotherIsJoinedByDegenerateTrianglesAndPaddedToEvenLength)
{
    std::uint16_t out[16] = {};
    out[0] = 7; // the previous strip's last index
    const std::uint16_t strip[] = {0, 1, 2};
    const std::uint32_t written = CopyIndicesRebased(out + 1, strip, 3, 0, 10, true);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(Slice(out + 1, written), (std::vector<std::uint16_t>{7, 10, 10, 11, 12, 12}));
    EXPECT_EQ(written, GetStitchedIndexCount(3, true, true));
}

TEST(BatchIndicesTest, TheFirstStripIsNotJoinedAndAnEvenStripIsNotPadded)
{
    std::uint16_t out[8] = {};
    const std::uint16_t odd[] = {4, 5, 6};
    EXPECT_EQ(CopyIndicesRebased(out, odd, 3, 4, 0, true), 4u);
    EXPECT_EQ(Slice(out, 4), (std::vector<std::uint16_t>{0, 1, 2, 2}));
    const std::uint16_t even[] = {4, 5, 6, 7};
    EXPECT_EQ(CopyIndicesRebased(out, even, 4, 4, 0, true), 4u);
    EXPECT_EQ(Slice(out, 4), (std::vector<std::uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(GetStitchedIndexCount(4, true, false), 4u);
}

TEST(BatchIndicesTest, ListsAreRebasedWithoutJoinsAlsoBelowTheSourcesFirstVertex)
{
    const std::uint16_t triangles[] = {100, 101, 102, 102, 101, 103, 65535};
    std::uint16_t out[8] = {};
    // From first vertex 100 to base 5: every index moves down by 95.
    EXPECT_EQ(CopyIndicesRebased(out, triangles, 6, 100, 5, false), 6u);
    EXPECT_EQ(Slice(out, 6), (std::vector<std::uint16_t>{5, 6, 7, 7, 6, 8}));
    // Up across the top of the pair: 65535 - 65000 + 0.
    EXPECT_EQ(CopyIndicesRebased(out, triangles + 6, 1, 65000, 0, false), 1u);
    EXPECT_EQ(out[0], 535);
    EXPECT_EQ(GetStitchedIndexCount(5, false, true), 5u);
}

TEST(BatchIndicesTest, TheByteOffsetFormWritesNothingForNoIndicesOrAnOddOffset)
{
    const std::uint16_t source[] = {9, 3, 4, 5};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source);
    std::uint16_t out[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    EXPECT_EQ(CopyIndicesRebasedAt(out, bytes, 2, 0, 3, 0, false), 0u);
    EXPECT_EQ(CopyIndicesRebasedAt(out, bytes, 1, 3, 3, 0, false), 0u);
    EXPECT_EQ(out[0], 0xEEEE);
    EXPECT_EQ(CopyIndicesRebasedAt(out, bytes, 2, 3, 3, 1, false), 3u);
    EXPECT_EQ(Slice(out, 3), (std::vector<std::uint16_t>{1, 2, 3}));
}

TEST(BatchIndicesTest, StitchedCopiesJoinWithoutRebasing)
{
    std::uint16_t out[16] = {};
    std::uint32_t position = 0;
    const std::uint16_t first[] = {0, 1, 2, 3};
    const std::uint16_t second[] = {8, 9, 10};
    CopyIndicesStitched(out, position, first, 4, true);
    CopyIndicesStitched(out, position, second, 3, true);
    EXPECT_EQ(Slice(out, position), (std::vector<std::uint16_t>{0, 1, 2, 3, 3, 8, 8, 9, 10, 10}));
    CopyIndicesStitched(out, position, first, 2, false);
    EXPECT_EQ(position, 12u);
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(out[11], 1);
}

TEST(BatchIndicesTest, TexCoordGapsAreFilledBetweenTheLowestAndHighestChannel)
{
    const struct
    {
        std::uint32_t mask;
        std::uint32_t filled;
    } cases[] = {
        {0x09, 0x09}, {0x29, 0x39}, {0x44, 0x7C}, {0x00, 0x00}, {0x83, 0x83}, {0xC5, 0xFD}, {0x40, 0x40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillTexCoordChannelGaps(c.mask), c.filled) << std::hex << c.mask;
}
} // namespace
