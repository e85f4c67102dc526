#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "Runtime/Allocator/InstanceIdMap.h"

namespace
{
Object* FakeObject(std::uintptr_t n)
{
    return reinterpret_cast<Object*>(n * 16);
}

struct MapHolder
{
    InstanceIdMap* map = InstanceIdMap::Create();
    ~MapHolder() { InstanceIdMap::Destroy(map); }
};

void ExpectMatches(const InstanceIdMap& map, const std::map<int, Object*>& expected)
{
    ASSERT_EQ(map.GetLiveCount(), expected.size());
    for (const auto& [key, value] : expected)
    {
        InstanceIdMap::iterator it = map.Find(key);
        ASSERT_NE(it, map.end()) << key;
        EXPECT_EQ(it->value, value) << key;
    }
    size_t iterated = 0;
    for (InstanceIdMap::iterator it = map.begin(); it != map.end(); ++it)
    {
        ++iterated;
        ASSERT_EQ(expected.count(it->key), 1u) << it->key;
    }
    EXPECT_EQ(iterated, expected.size());
}
} // namespace

TEST(InstanceIdMapInsert, KeepsTheFirstEntryAndRefusesReservedKeys)
{
    MapHolder holder;
    InstanceIdMap& map = *holder.map;
    EXPECT_TRUE(map.Insert(-12, FakeObject(1)));
    EXPECT_FALSE(map.Insert(-12, FakeObject(2)));
    EXPECT_EQ(map.Find(-12)->value, FakeObject(1));
    EXPECT_FALSE(map.Insert(InstanceIdMap::kEmptyKey, FakeObject(3)));
    EXPECT_FALSE(map.Insert(InstanceIdMap::kDeletedKey, FakeObject(3)));
    EXPECT_EQ(map.GetLiveCount(), 1u);

    EXPECT_TRUE(map.Erase(-12));
    EXPECT_FALSE(map.Erase(-12));
    EXPECT_EQ(map.Find(-12), map.end());
    // Re-inserting reuses the deleted bucket on the key's probe path.
    EXPECT_TRUE(map.Insert(-12, FakeObject(4)));
    EXPECT_EQ(map.m_DeletedCount, 0u);
    EXPECT_EQ(map.m_ElementCount, 1u);
    EXPECT_EQ(map.Find(-12)->value, FakeObject(4));
}

TEST(InstanceIdMapInsert, GrowsPastHalfFullAndKeepsEveryEntry)
{
    MapHolder holder;
    InstanceIdMap& map = *holder.map;
    std::map<int, Object*> expected;
    const std::uint64_t initialBuckets = map.m_BucketCount;
    for (int i = 0; i < 70000; ++i)
    {
        const int id = -12 - 2 * i;
        ASSERT_TRUE(map.Insert(id, FakeObject(static_cast<std::uintptr_t>(i + 1))));
        expected[id] = FakeObject(static_cast<std::uintptr_t>(i + 1));
    }
    EXPECT_EQ(map.m_BucketCount, initialBuckets * 2);
    EXPECT_LE(map.m_ElementCount, map.m_EnlargeThreshold);
    ExpectMatches(map, expected);
}

TEST(InstanceIdMapInsert, MixedInsertsAndErasesAgreeWithAReferenceMap)
{
    MapHolder holder;
    InstanceIdMap& map = *holder.map;
    std::map<int, Object*> expected;
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> keys(-200000, 200000);
    for (int step = 0; step < 100000; ++step)
    {
        const int key = keys(random);
        if (key == InstanceIdMap::kEmptyKey || key == InstanceIdMap::kDeletedKey)
            continue;
        if (random() % 3 == 0)
            EXPECT_EQ(map.Erase(key), expected.erase(key) == 1) << key;
        else
            EXPECT_EQ(map.Insert(key, FakeObject(static_cast<std::uintptr_t>(step + 1))),
                      expected.emplace(key, FakeObject(static_cast<std::uintptr_t>(step + 1))).second)
                << key;
    }
    ExpectMatches(map, expected);
}

TEST(InstanceIdMapInsert, ShrinksOnTheNextInsertAfterMostEntriesWereErased)
{
    MapHolder holder;
    InstanceIdMap& map = *holder.map;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(map.Insert(i, FakeObject(static_cast<std::uintptr_t>(i + 1))));
    for (int i = 0; i < 990; ++i)
        ASSERT_TRUE(map.Erase(i));
    EXPECT_TRUE(map.m_ConsiderShrink);
    EXPECT_EQ(map.m_BucketCount, 131072u); // erasing alone never rebuilds
    ASSERT_TRUE(map.Insert(5000, FakeObject(5000)));
    EXPECT_LT(map.m_BucketCount, 131072u);
    EXPECT_GE(map.m_BucketCount, 32u);
    EXPECT_EQ(map.m_DeletedCount, 0u);
    EXPECT_FALSE(map.m_ConsiderShrink);
    std::map<int, Object*> expected;
    for (int i = 990; i < 1000; ++i)
        expected[i] = FakeObject(static_cast<std::uintptr_t>(i + 1));
    expected[5000] = FakeObject(5000);
    ExpectMatches(map, expected);
}
