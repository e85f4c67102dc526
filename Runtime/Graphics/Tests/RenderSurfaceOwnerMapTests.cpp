// The render-surface owner map: its starting shape, inserts, assignments and erasures along a
// shared probe path, growth past half full, shrinking after erasures, the refused keys, creation
// and destruction of the global map, and finds from several threads while one thread writes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
RenderSurfaceHandle Surface(std::uint64_t value)
{
    return RenderSurfaceHandle(reinterpret_cast<RenderSurface*>(static_cast<std::uintptr_t>(value)));
}

RenderTexture* Owner(std::uint64_t value)
{
    return reinterpret_cast<RenderTexture*>(static_cast<std::uintptr_t>(value * 16));
}

// Surface-like handle values (16-byte aligned records).
std::uint64_t Key(int i)
{
    return 0x10000 + static_cast<std::uint64_t>(i) * 16;
}

TEST(RenderSurfaceOwnerMap, ANewMapIsEmptyWithItsThresholds)
{
    RenderSurfaceOwnerMap map;
    EXPECT_EQ(map.GetBucketCount(), 32u);
    EXPECT_EQ(map.GetGrowThreshold(), 16u);
    EXPECT_EQ(map.GetShrinkThreshold(), 6u);
    EXPECT_EQ(map.GetElementCount(), 0u);
    EXPECT_EQ(map.Find(Surface(Key(1))), nullptr);
    EXPECT_EQ(map.Find(Surface(0)), nullptr);
}

TEST(RenderSurfaceOwnerMap, NullAndReservedHandlesChangeNothing)
{
    RenderSurfaceOwnerMap map;
    map.Insert(Surface(0), Owner(1));
    EXPECT_EQ(map.GetElementCount(), 0u);
    LogCapture log;
    map.Insert(Surface(RenderSurfaceOwnerMap::kEmptyKey), Owner(2));
    map.Insert(Surface(RenderSurfaceOwnerMap::kDeletedKey), Owner(3));
    EXPECT_EQ(log.Entries().size(), 2u) << "a reserved key is refused with an error";
    EXPECT_EQ(map.GetElementCount(), 0u);
    EXPECT_EQ(map.Find(Surface(RenderSurfaceOwnerMap::kEmptyKey)), nullptr);
    map.Erase(Surface(RenderSurfaceOwnerMap::kDeletedKey));
    EXPECT_EQ(map.GetDeletedCount(), 0u);
}

TEST(RenderSurfaceOwnerMap, KeysSharingAHomeSlotAreFoundAlongTheProbePath)
{
    // Three handles with one home slot in 32 buckets.
    std::vector<std::uint64_t> keys;
    const std::uint64_t home = RenderSurfaceOwnerMap::HomeSlot(Key(0), 32);
    for (int i = 0; keys.size() < 3; ++i)
        if (RenderSurfaceOwnerMap::HomeSlot(Key(i), 32) == home)
            keys.push_back(Key(i));
    RenderSurfaceOwnerMap map;
    for (std::uint64_t key : keys)
        map.Insert(Surface(key), Owner(key));
    EXPECT_EQ(map.GetElementCount(), 3u);
    for (std::uint64_t key : keys)
        EXPECT_EQ(map.Find(Surface(key)), Owner(key));

    map.Insert(Surface(keys[1]), Owner(7));
    EXPECT_EQ(map.Find(Surface(keys[1])), Owner(7)) << "an insert of a present key assigns";
    EXPECT_EQ(map.GetElementCount(), 3u);

    map.Erase(Surface(keys[0]));
    EXPECT_EQ(map.GetDeletedCount(), 1u);
    EXPECT_EQ(map.Find(Surface(keys[0])), nullptr);
    EXPECT_EQ(map.Find(Surface(keys[2])), Owner(keys[2])) << "an erased slot does not stop a search";
    map.Erase(Surface(keys[0]));
    EXPECT_EQ(map.GetDeletedCount(), 1u) << "erasing an absent key changes nothing";

    map.Insert(Surface(keys[0]), Owner(9));
    EXPECT_EQ(map.GetDeletedCount(), 0u) << "a new key takes the first erased slot on its path";
    EXPECT_EQ(map.GetElementCount(), 3u);
    EXPECT_EQ(map.Find(Surface(keys[0])), Owner(9));
}

TEST(RenderSurfaceOwnerMap, GrowsPastHalfFullAndShrinksAfterErasures)
{
    RenderSurfaceOwnerMap map;
    for (int i = 0; i < 16; ++i)
        map.Insert(Surface(Key(i)), Owner(i));
    EXPECT_EQ(map.GetBucketCount(), 32u) << "16 entries stay at the grow threshold";
    map.Insert(Surface(Key(16)), Owner(16));
    EXPECT_EQ(map.GetBucketCount(), 64u);
    EXPECT_EQ(map.GetGrowThreshold(), 32u);
    EXPECT_EQ(map.GetShrinkThreshold(), 12u);

    for (int i = 17; i < 200; ++i)
        map.Insert(Surface(Key(i)), Owner(i));
    EXPECT_EQ(map.GetBucketCount(), 512u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(map.Find(Surface(Key(i))), Owner(i)) << i;

    for (int i = 0; i < 190; ++i)
        map.Erase(Surface(Key(i)));
    EXPECT_EQ(map.GetBucketCount(), 512u) << "erasures alone never rebuild";
    EXPECT_EQ(map.GetDeletedCount(), 190u);
    map.Insert(Surface(Key(500)), Owner(500));
    EXPECT_EQ(map.GetBucketCount(), 32u) << "11 live entries: halved while below a fifth, down to 32";
    EXPECT_EQ(map.GetDeletedCount(), 0u) << "a rebuild drops the erased slots";
    EXPECT_EQ(map.GetElementCount(), 11u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(map.Find(Surface(Key(i))), i < 190 ? nullptr : Owner(i)) << i;
    EXPECT_EQ(map.Find(Surface(Key(500))), Owner(500));
}

TEST(RenderSurfaceOwnerMap, ErasedSlotsCountTowardsGrowth)
{
    RenderSurfaceOwnerMap map;
    for (int i = 0; i < 16; ++i)
        map.Insert(Surface(Key(i)), Owner(i));
    for (int i = 0; i < 10; ++i)
        map.Erase(Surface(Key(i)));
    // The next insertion shrinks nothing (32 buckets already) and the new key fills a slot.
    for (int i = 100; i < 120; ++i)
        map.Insert(Surface(Key(i)), Owner(i));
    EXPECT_LE(map.GetElementCount(), map.GetGrowThreshold());
    for (int i = 100; i < 120; ++i)
        EXPECT_EQ(map.Find(Surface(Key(i))), Owner(i)) << i;
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(map.Find(Surface(Key(i))), Owner(i)) << i;
}

TEST(RenderSurfaceOwnerMap, TheGlobalMapIsMadeAndFreedOnce)
{
    DestroyRenderSurfaceOwnerMap();
    EXPECT_EQ(GetRenderSurfaceOwnerMap(), nullptr);
    DestroyRenderSurfaceOwnerMap();
    EXPECT_EQ(GetRenderSurfaceOwnerMap(), nullptr) << "destroying without a map frees nothing";
    CreateRenderSurfaceOwnerMap();
    ASSERT_NE(GetRenderSurfaceOwnerMap(), nullptr);
    EXPECT_EQ(GetRenderSurfaceOwnerMap()->GetBucketCount(), 32u);
    GetRenderSurfaceOwnerMap()->Insert(Surface(Key(1)), Owner(1));
    CreateRenderSurfaceOwnerMap();
    EXPECT_EQ(GetRenderSurfaceOwnerMap()->Find(Surface(Key(1))), nullptr) << "a new map starts empty";
    DestroyRenderSurfaceOwnerMap();
    EXPECT_EQ(GetRenderSurfaceOwnerMap(), nullptr);
}

TEST(RenderSurfaceOwnerMap, FindsFromSeveralThreadsWhileOneThreadWrites)
{
    RenderSurfaceOwnerMap map;
    constexpr int kStable = 64;
    for (int i = 0; i < kStable; ++i)
        map.Insert(Surface(Key(i)), Owner(i));
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    // Each reader makes a bounded number of finds: the spin lock prefers readers, so readers that
    // never stop could keep the writer out.
    for (int t = 0; t < 6; ++t)
        readers.emplace_back(
            [&, t]
            {
                for (int i = t; i < t + 20000; ++i)
                {
                    if (map.Find(Surface(Key(i % kStable))) != Owner(i % kStable))
                        wrong.fetch_add(1);
                    if (i % 64 == 0)
                        std::this_thread::yield();
                }
            });
    // The writer grows and shrinks the table under the readers.
    for (int round = 0; round < 20; ++round)
    {
        for (int i = 1000; i < 1300; ++i)
            map.Insert(Surface(Key(i)), Owner(i));
        for (int i = 1000; i < 1300; ++i)
            map.Erase(Surface(Key(i)));
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int i = 0; i < kStable; ++i)
        EXPECT_EQ(map.Find(Surface(Key(i))), Owner(i));
}
} // namespace
