#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/Geometry/ChainedBlockBuffer.h"
#include "Runtime/Geometry/RadixSorter.h"

namespace
{
std::vector<uint32_t> Ranks(const RadixSorter& sorter, uint32_t count)
{
    return std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + count);
}

template <class Key>
std::vector<uint32_t> StableOrder(const std::vector<Key>& keys)
{
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

TEST(RadixSorter, SmallCasesGiveTheExpectedRanks)
{
    RadixSorter sorter;
    const int32_t signedKeys[] = {-1, 2, -3};
    ASSERT_TRUE(sorter.Sort(reinterpret_cast<const uint32_t*>(signedKeys), 3, true));
    EXPECT_EQ(Ranks(sorter, 3), (std::vector<uint32_t>{2, 0, 1}));

    // Unsigned, the same bit patterns put the positive key first.
    RadixSorter unsignedSorter;
    ASSERT_TRUE(unsignedSorter.Sort(reinterpret_cast<const uint32_t*>(signedKeys), 3, false));
    EXPECT_EQ(Ranks(unsignedSorter, 3), (std::vector<uint32_t>{1, 2, 0}));

    // All negative floats share their top byte: the skipped last pass reverses the order.
    RadixSorter floatSorter;
    const float floats[] = {-2.5f, -3.0f, -2.0f};
    ASSERT_TRUE(floatSorter.SortFloats(floats, 3));
    EXPECT_EQ(Ranks(floatSorter, 3), (std::vector<uint32_t>{1, 0, 2}));
}

TEST(RadixSorter, SortedKeysKeepTheCurrentOrder)
{
    RadixSorter sorter;
    const uint32_t keys[] = {5, 3, 9, 1};
    ASSERT_TRUE(sorter.Sort(keys, 4, false));
    EXPECT_EQ(Ranks(sorter, 4), (std::vector<uint32_t>{3, 1, 0, 2}));
    // Equal keys are "already sorted" in any order, so the previous order survives.
    const uint32_t equal[] = {7, 7, 7, 7};
    ASSERT_TRUE(sorter.Sort(equal, 4, false));
    EXPECT_EQ(Ranks(sorter, 4), (std::vector<uint32_t>{3, 1, 0, 2}));
    sorter.ResetRanks();
    EXPECT_EQ(Ranks(sorter, 4), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(RadixSorter, RandomKeysMatchAStableSort)
{
    std::mt19937 rng(1234);
    for (uint32_t count : {2u, 17u, 300u, 5000u})
    {
        std::vector<uint32_t> u(count);
        std::vector<int32_t> s(count);
        std::vector<float> f(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Narrow ranges make ties, wide ones exercise all four bytes.
            u[i] = (i & 1) ? rng() : rng() % 40;
            s[i] = static_cast<int32_t>((i & 1) ? rng() : rng() % 40) - 20;
            f[i] = std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(rng);
            if (i % 7 == 0)
                f[i] = std::floor(f[i] / 100.0f);
        }
        RadixSorter us, ss, fs;
        ASSERT_TRUE(us.Sort(u.data(), count, false));
        ASSERT_TRUE(ss.Sort(reinterpret_cast<const uint32_t*>(s.data()), count, true));
        ASSERT_TRUE(fs.SortFloats(f.data(), count));
        EXPECT_EQ(Ranks(us, count), StableOrder(u)) << count;
        EXPECT_EQ(Ranks(ss, count), StableOrder(s)) << count;
        // Floats from the reversal of negative runs are ordered but not stable among equal keys.
        std::vector<float> sorted;
        for (uint32_t r : Ranks(fs, count))
            sorted.push_back(f[r]);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << count;
        std::vector<uint32_t> ranks = Ranks(fs, count);
        std::sort(ranks.begin(), ranks.end());
        EXPECT_EQ(std::adjacent_find(ranks.begin(), ranks.end()), ranks.end());
    }
}

TEST(RadixSorter, ChainedSortsOrderByTheLastKeyThenTheEarlierOnes)
{
    const uint32_t primary[] = {2, 1, 2, 1, 0, 2};
    const uint32_t secondary[] = {9, 8, 7, 7, 8, 9};
    RadixSorter sorter;
    ASSERT_TRUE(sorter.Sort(secondary, 6, false));
    ASSERT_TRUE(sorter.Sort(primary, 6, false));
    EXPECT_EQ(Ranks(sorter, 6), (std::vector<uint32_t>{4, 3, 1, 2, 0, 5}));
}

TEST(RadixSorter, FewerKeysAfterALargerSortStartFromTheIdentity)
{
    RadixSorter sorter;
    const uint32_t many[] = {9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_TRUE(sorter.Sort(many, 8, false));
    // The ranks of the larger call name keys 4 to 7, beyond this array: they must not be used.
    const uint32_t few[] = {3, 1, 2};
    ASSERT_TRUE(sorter.Sort(few, 3, false));
    EXPECT_EQ(Ranks(sorter, 3), (std::vector<uint32_t>{1, 2, 0}));
}

TEST(ChainedBlockBuffer, AppendsAcrossBlocksCollapseInOrder)
{
    ChainedBlockBuffer buffer;
    EXPECT_EQ(buffer.GetUsedBytes(), 0u);
    EXPECT_EQ(buffer.Collapse(nullptr), nullptr);

    // 4,096 + 8,192 bytes fill two blocks; the rest goes into a third.
    const uint32_t count = 4000;
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(buffer.Append(i * 3 + 1));
    EXPECT_EQ(buffer.GetUsedBytes(), count * 4u);

    const uint32_t* own = static_cast<const uint32_t*>(buffer.Collapse(nullptr));
    ASSERT_NE(own, nullptr);
    std::vector<uint32_t> external(count);
    EXPECT_EQ(buffer.Collapse(external.data()), external.data());
    for (uint32_t i = 0; i < count; ++i)
    {
        ASSERT_EQ(own[i], i * 3 + 1);
        ASSERT_EQ(external[i], i * 3 + 1);
    }
}

TEST(ChainedBlockBuffer, ReserveKeepsARunContiguous)
{
    ChainedBlockBuffer buffer;
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(buffer.Append(i));
    // 96 bytes are left in the first block; a reservation of 200 starts the next one.
    ASSERT_TRUE(buffer.Reserve(200));
    for (uint32_t i = 0; i < 50; ++i)
        ASSERT_TRUE(buffer.Append(1000 + i));
    const uint32_t* all = static_cast<const uint32_t*>(buffer.Collapse(nullptr));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(buffer.GetUsedBytes(), 1050u * 4u);
    for (uint32_t i = 0; i < 1050; ++i)
        ASSERT_EQ(all[i], i);
}
} // namespace
