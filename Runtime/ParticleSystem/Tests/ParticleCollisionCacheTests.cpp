#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/ParticleSystem/ParticleCollisionCache.h"

namespace
{
struct Result
{
    Vector3f a = Vector3f(0, 0, 0);
    Vector3f b = Vector3f(0, 0, 0);
    std::int32_t valueA = 0;
    std::int32_t valueB = 0;
};

void Store(ParticleCollisionCache& cache, const Vector3f& position, const Vector3f& direction,
           std::int32_t tag, float voxelSize = 1.0f)
{
    cache.Insert(position, direction, Vector3f(tag, 0, 0), Vector3f(0, tag, 0), tag, voxelSize, -tag);
}

bool Lookup(const ParticleCollisionCache& cache, const Vector3f& position, const Vector3f& direction,
            Result& out, float voxelSize = 1.0f)
{
    return cache.Find(position, direction, out.a, out.b, out.valueA, voxelSize, out.valueB);
}

const Vector3f kRight(1, 0, 0);

TEST(ParticleCollisionCache, NewCacheFindsNothing)
{
    ParticleCollisionCache cache;
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    Result out;
    out.valueA = 99;
    EXPECT_FALSE(Lookup(cache, Vector3f(0, 0, 0), kRight, out));
    EXPECT_EQ(out.valueA, 99);
}

TEST(ParticleCollisionCache, StoresAndOverwritesWholeResults)
{
    ParticleCollisionCache cache;
    cache.Insert(Vector3f(2.5f, 1, 3), kRight, Vector3f(1, 2, 3), Vector3f(4, 5, 6), 7, 1.0f, 8);
    Result out;
    ASSERT_TRUE(Lookup(cache, Vector3f(2.5f, 1, 3), kRight, out));
    EXPECT_EQ(out.a.x, 1);
    EXPECT_EQ(out.a.z, 3);
    EXPECT_EQ(out.b.y, 5);
    EXPECT_EQ(out.valueA, 7);
    EXPECT_EQ(out.valueB, 8);

    cache.Insert(Vector3f(2.1f, 1.5f, 3.9f), Vector3f(5, 1, -1), Vector3f(9, 9, 9), Vector3f(0, 0, 0), 1,
                 1.0f, 2);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    ASSERT_TRUE(Lookup(cache, Vector3f(2.5f, 1, 3), kRight, out));
    EXPECT_EQ(out.a.x, 9);
    EXPECT_EQ(out.valueA, 1);
    EXPECT_EQ(out.valueB, 2);
}

TEST(ParticleCollisionCache, CellsAndDirectionClasses)
{
    struct ShareCase
    {
        Vector3f firstPosition, firstDirection, secondPosition, secondDirection;
        float voxelSize;
        bool shared;
    };
    const ShareCase cases[] = {
        // Same cell, same dominant axis and sign.
        {Vector3f(0.2f, 0.2f, 0.2f), Vector3f(1, 0.5f, 0), Vector3f(0.8f, 0.9f, 0.7f), Vector3f(3, -2, 1), 1,
         true},
        {Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-1, 0, 0), 1,
         false},
        // Cells are four times taller than wide.
        {Vector3f(0.5f, 3.9f, 0.5f), kRight, Vector3f(0.5f, 0.1f, 0.5f), kRight, 1, true},
        {Vector3f(0.5f, 3.9f, 0.5f), kRight, Vector3f(0.5f, 4.1f, 0.5f), kRight, 1, false},
        {Vector3f(0.5f, 0, 0.5f), kRight, Vector3f(1.5f, 0, 0.5f), kRight, 1, false},
        // Cells are floored, so they do not straddle zero.
        {Vector3f(-0.5f, 0, 0), kRight, Vector3f(0.5f, 0, 0), kRight, 1, false},
        {Vector3f(-0.5f, 0, 0), kRight, Vector3f(-0.9f, 0, 0), kRight, 1, true},
        // The voxel size scales the cells.
        {Vector3f(0.5f, 0, 0), kRight, Vector3f(1.5f, 0, 0), kRight, 2, true},
        // Ties go to the earlier axis; a zero direction is class 1 (x, not positive).
        {Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1, true},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(-1, 0, 0), 1, true},
        {Vector3f(0, 0, 0), Vector3f(0, 2, 2), Vector3f(0, 0, 0), Vector3f(0, 1, 0), 1, true},
        {Vector3f(0, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, -1), 1, false},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, -1), 1, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const ShareCase& c = cases[i];
        ParticleCollisionCache cache;
        Store(cache, c.firstPosition, c.firstDirection, 1, c.voxelSize);
        Store(cache, c.secondPosition, c.secondDirection, 2, c.voxelSize);
        EXPECT_EQ(cache.GetEntryCount(), c.shared ? 1u : 2u) << "case " << i;
        Result out;
        ASSERT_TRUE(Lookup(cache, c.firstPosition, c.firstDirection, out, c.voxelSize)) << "case " << i;
        EXPECT_EQ(out.valueA, c.shared ? 2 : 1) << "case " << i;
    }
}

TEST(ParticleCollisionCache, SixDirectionClassesAreDistinct)
{
    ParticleCollisionCache cache;
    const Vector3f directions[] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                   Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int i = 0; i < 6; ++i)
        Store(cache, Vector3f(3, 3, 3), directions[i], i + 10);
    EXPECT_EQ(cache.GetEntryCount(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        Result out;
        ASSERT_TRUE(Lookup(cache, Vector3f(3, 3, 3), directions[i], out));
        EXPECT_EQ(out.valueA, i + 10);
    }
}

TEST(ParticleCollisionCache, GrowsAtTheSeventeenthEntryAndKeepsEveryEntry)
{
    ParticleCollisionCache cache;
    for (int i = 0; i < 16; ++i)
        Store(cache, Vector3f(static_cast<float>(i), 0, 0), kRight, i);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    Store(cache, Vector3f(16, 0, 0), kRight, 16);
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    EXPECT_EQ(cache.GetEntryCount(), 17u);
    for (int i = 0; i < 17; ++i)
    {
        Result out;
        ASSERT_TRUE(Lookup(cache, Vector3f(static_cast<float>(i), 0, 0), kRight, out)) << i;
        EXPECT_EQ(out.valueA, i);
    }

    // Many more entries, spread over all three axes, stay reachable and under half load.
    for (int i = 0; i < 3000; ++i)
        Store(cache,
              Vector3f(static_cast<float>(i % 17), static_cast<float>(4 * (i / 17 % 13)),
                       static_cast<float>(i / 221)),
              kRight, 1000 + i);
    EXPECT_LE(cache.GetEntryCount() * 2, cache.GetBucketCount());
    int found = 0;
    for (int i = 0; i < 3000; ++i)
    {
        Result out;
        const Vector3f p(static_cast<float>(i % 17), static_cast<float>(4 * (i / 17 % 13)),
                         static_cast<float>(i / 221));
        found += Lookup(cache, p, kRight, out) && out.valueA == 1000 + i ? 1 : 0;
    }
    EXPECT_EQ(found, 3000);
}

TEST(ParticleCollisionCache, PositionsOutsideTheCellRangeShareTheLowestCell)
{
    ParticleCollisionCache cache;
    const float huge = 1e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Store(cache, Vector3f(huge, huge, huge), kRight, 1);
    Store(cache, Vector3f(-huge, nan, std::numeric_limits<float>::infinity()), kRight, 2);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    Result out;
    ASSERT_TRUE(Lookup(cache, Vector3f(huge, -huge, huge), kRight, out));
    EXPECT_EQ(out.valueA, 2);
    // A voxel size of zero gives infinite quotients: no crash, the same lowest cell.
    Store(cache, Vector3f(1, 1, 1), kRight, 3, 0.0f);
    EXPECT_TRUE(Lookup(cache, Vector3f(huge, huge, huge), kRight, out));
}
} // namespace
