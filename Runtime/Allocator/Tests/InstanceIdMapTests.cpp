#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Allocator/InstanceIdMap.h"

namespace
{
// Insertion and erasure as the object model does them: the first empty or deleted bucket along
// the probe sequence takes the key; erasure leaves the deleted key behind.
void Insert(InstanceIdMap& map, int key, Object* value)
{
    const std::uint64_t mask = map.m_BucketCount - 1;
    std::uint64_t index = map.GetBucketIndexForKey(key);
    for (std::uint64_t probe = 1; map.m_Table[index].key != InstanceIdMap::kEmptyKey; ++probe)
        index = (index + probe) & mask;
    map.m_Table[index] = InstanceIdMap::Bucket{key, value};
    ++map.m_ElementCount;
}

void Erase(InstanceIdMap& map, int key)
{
    InstanceIdMap::iterator it = map.Find(key);
    ASSERT_NE(it, map.end());
    it->key = InstanceIdMap::kDeletedKey;
    it->value = nullptr;
    ++map.m_DeletedCount;
}

Object* FakeObject(std::uintptr_t n)
{
    return reinterpret_cast<Object*>(n * 16);
}

struct MapHolder
{
    InstanceIdMap* map = InstanceIdMap::Create();
    ~MapHolder() { InstanceIdMap::Destroy(map); }
};
} // namespace

TEST(InstanceIdMap, CreationGivesAnEmptyTableWithReservedKeys)
{
    MapHolder holder;
    ASSERT_NE(holder.map, nullptr);
    const InstanceIdMap& map = *holder.map;
    EXPECT_EQ(map.m_BucketCount, 131072u);
    EXPECT_EQ(map.m_EnlargeThreshold, 65536u);
    EXPECT_EQ(map.m_ShrinkThreshold, 26214u);
    EXPECT_EQ(map.m_EmptyKey, -1);
    EXPECT_EQ(map.m_DeletedKey, -2);
    EXPECT_TRUE(map.m_UseEmpty);
    EXPECT_TRUE(map.m_UseDeleted);
    EXPECT_FALSE(map.m_ConsiderShrink);
    EXPECT_EQ(map.m_ElementCount, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(map.m_Table) % 16, 0u);
    for (std::uint64_t i = 0; i < map.m_BucketCount; ++i)
    {
        ASSERT_EQ(map.m_Table[i].key, -1);
        ASSERT_EQ(map.m_Table[i].value, nullptr);
    }
    EXPECT_EQ(map.begin(), map.end());
}

TEST(InstanceIdMap, EmptyMapAnswersWithoutLookingAtTheTable)
{
    MapHolder holder;
    InstanceIdMap& map = *holder.map;
    // A key sitting in its bucket is not found while the counts say the map is empty.
    map.m_Table[map.GetBucketIndexForKey(5)] = InstanceIdMap::Bucket{5, FakeObject(1)};
    EXPECT_EQ(map.Find(5), map.end());
    map.m_Table[map.GetBucketIndexForKey(5)] = InstanceIdMap::Bucket{-1, nullptr};
}

TEST(InstanceIdMap, FindsEveryStoredIdAndNothingElse)
{
    MapHolder holder;
    InstanceIdMap& map = *holder.map;
    std::vector<int> keys = {0, 1, 2, -3, 12345, -99999, INT_MAX, INT_MIN};
    for (int i = 0; i < 5000; ++i)
        keys.push_back(i * 7919 - 20000000);
    for (size_t i = 0; i < keys.size(); ++i)
        Insert(map, keys[i], FakeObject(i + 1));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        InstanceIdMap::iterator it = map.Find(keys[i]);
        ASSERT_NE(it, map.end()) << keys[i];
        EXPECT_EQ(it->key, keys[i]);
        EXPECT_EQ(it->value, FakeObject(i + 1));
    }
    for (int absent : {3, 4, -4, 7918, INT_MAX - 1})
        EXPECT_EQ(map.Find(absent), map.end()) << absent;
    // The reserved keys are never matched.
    EXPECT_EQ(map.Find(-1), map.end());
    EXPECT_EQ(map.Find(-2), map.end());
}

TEST(InstanceIdMap, KeyBehindAnErasedBucketOnItsProbePathIsStillFound)
{
    MapHolder holder;
    InstanceIdMap& map = *holder.map;
    // Two keys that start at the same bucket: the second lands one bucket further on.
    std::map<std::uint64_t, int> firstKeyAtBucket;
    int first = 0, second = 0;
    for (int key = 1; second == 0; ++key)
    {
        auto [it, inserted] = firstKeyAtBucket.emplace(map.GetBucketIndexForKey(key), key);
        if (!inserted)
        {
            first = it->second;
            second = key;
        }
    }
    Insert(map, first, FakeObject(1));
    Insert(map, second, FakeObject(2));
    Insert(map, second + 100000, FakeObject(3));
    Erase(map, first);
    EXPECT_EQ(map.GetLiveCount(), 2u);
    EXPECT_EQ(map.Find(first), map.end());
    InstanceIdMap::iterator found = map.Find(second);
    ASSERT_NE(found, map.end());
    EXPECT_EQ(found->value, FakeObject(2));
    EXPECT_EQ(found.GetBucket(),
              map.m_Table + ((map.GetBucketIndexForKey(first) + 1) & (map.m_BucketCount - 1)));
    // A deleted bucket holds -2, but -2 is never a match while deleted buckets exist.
    EXPECT_EQ(map.Find(InstanceIdMap::kDeletedKey), map.end());

    // Iteration passes over the deleted bucket.
    std::vector<int> seen;
    for (InstanceIdMap::iterator it = map.begin(); it != map.end(); ++it)
        seen.push_back(it->key);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), second), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), second + 100000), seen.end());
    InstanceIdMap::iterator atEnd = map.end();
    ++atEnd;
    EXPECT_EQ(atEnd, map.end());

    // Once every live entry is erased, the map is empty again.
    Erase(map, second);
    Erase(map, second + 100000);
    EXPECT_EQ(map.Find(second), map.end());
    EXPECT_EQ(map.begin(), map.end());
}

TEST(InstanceIdMap, TableWithoutEmptyBucketsEndsTheSearch)
{
    // A table the object model let fill up: an absent key must still end the search.
    InstanceIdMap::Bucket table[8];
    InstanceIdMap map;
    map.m_Table = table;
    map.m_BucketCount = 8;
    map.m_EmptyKey = InstanceIdMap::kEmptyKey;
    map.m_DeletedKey = InstanceIdMap::kDeletedKey;
    map.m_UseEmpty = map.m_UseDeleted = true;
    for (int i = 0; i < 8; ++i)
        table[i] = InstanceIdMap::Bucket{100 + i, FakeObject(static_cast<std::uintptr_t>(i + 1))};
    map.m_ElementCount = 8;
    EXPECT_EQ(map.Find(99), map.end());
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(map.Find(100 + i), map.end()) << i;
}
