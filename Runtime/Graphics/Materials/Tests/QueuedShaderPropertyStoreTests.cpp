// Queued property additions: one commit folds the queue into the kind groups, each
// group's queued entries after its existing ones in queue order, the later groups moved once; an
// empty queue changes nothing; the queue refuses groups the commit has no room for.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/Materials/QueuedShaderPropertyStore.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
int ID(const char* name)
{
    InitPropertyNameTable();
    return PropertyNameToID(name);
}

std::vector<int> Bounds(const ShaderPropertyStore& store)
{
    std::vector<int> bounds;
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
        bounds.push_back(store.GetGroupBegin(static_cast<ShaderPropertyKind>(kind)));
    bounds.push_back(store.GetPropertyCount());
    return bounds;
}

std::vector<int> Names(const ShaderPropertyStore& store)
{
    std::vector<int> names;
    for (int i = 0; i < store.GetPropertyCount(); ++i)
        names.push_back(store.GetNameAt(i));
    return names;
}

// The descriptor of a value of count elements (bits 20-29) at offset 0.
constexpr std::int32_t Descriptor(int count)
{
    return count << 20;
}

TEST(QueuedShaderPropertyStoreTest, CommitPlacesQueuedEntriesAfterTheirGroups)
{
    QueuedShaderPropertyStore store(kMemMaterial);
    ASSERT_GE(store.AddProperty(ID("_QueueFloatA"), kShaderPropFloat, 1), 0);
    ASSERT_GE(store.AddProperty(ID("_QueueFloatB"), kShaderPropFloat, 1), 0);
    ASSERT_GE(store.AddProperty(ID("_QueueTex"), kShaderPropTexture, 1), 0);
    ASSERT_EQ(Bounds(store), (std::vector<int>{0, 2, 2, 2, 3, 3}));

    ASSERT_TRUE(store.QueueProperty(1, ID("_QueueVector"), Descriptor(2)));
    ASSERT_TRUE(store.QueueProperty(0, ID("_QueueFloatC"), Descriptor(3)));
    EXPECT_TRUE(store.HasQueuedProperty(ID("_QueueVector"), 1));
    EXPECT_FALSE(store.HasQueuedProperty(ID("_QueueVector"), 0)) << "right name, other group";
    EXPECT_FALSE(store.HasQueuedProperty(ID("_QueueFloatA"), 0)) << "in the store, not queued";
    EXPECT_EQ(store.GetPropertyCount(), 3) << "nothing lands before the commit";

    store.CommitQueuedProperties();
    EXPECT_EQ(store.GetQueuedCount(), 0);
    EXPECT_FALSE(store.HasQueuedProperty(ID("_QueueVector"), 1));
    EXPECT_EQ(Bounds(store), (std::vector<int>{0, 3, 4, 4, 5, 5}));
    EXPECT_EQ(Names(store), (std::vector<int>{ID("_QueueFloatA"), ID("_QueueFloatB"), ID("_QueueFloatC"),
                                              ID("_QueueVector"), ID("_QueueTex")}));
    EXPECT_EQ(store.GetElementCountAt(2), 3) << "descriptors are stored as given";
    EXPECT_EQ(store.GetElementCountAt(3), 2);
    EXPECT_EQ(store.Find(ID("_QueueTex"), kShaderPropTexture), 4);
}

TEST(QueuedShaderPropertyStoreTest, EntriesOfOneGroupKeepTheirQueueOrderAcrossEveryGroup)
{
    QueuedShaderPropertyStore store(kMemMaterial);
    ASSERT_GE(store.AddProperty(ID("_QueueOldVector"), kShaderPropVector, 1), 0);
    ASSERT_GE(store.AddProperty(ID("_QueueOldMatrix"), kShaderPropMatrix, 1), 0);
    ASSERT_GE(store.AddProperty(ID("_QueueOldBuffer"), kShaderPropBuffer, 1), 0);
    const char* names[] = {"_QueueM1", "_QueueV1", "_QueueF1", "_QueueM2", "_QueueV2", "_QueueF2"};
    const int groups[] = {2, 1, 0, 2, 1, 0};
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(store.QueueProperty(groups[i], ID(names[i]), Descriptor(1)));
    store.CommitQueuedProperties();
    EXPECT_EQ(Bounds(store), (std::vector<int>{0, 2, 5, 8, 8, 9}));
    EXPECT_EQ(Names(store), (std::vector<int>{ID("_QueueF1"), ID("_QueueF2"), ID("_QueueOldVector"), ID("_QueueV1"),
                                              ID("_QueueV2"), ID("_QueueOldMatrix"), ID("_QueueM1"), ID("_QueueM2"),
                                              ID("_QueueOldBuffer")}));
}

TEST(QueuedShaderPropertyStoreTest, AnEmptyQueueChangesNothingAndOtherGroupsAreRefused)
{
    QueuedShaderPropertyStore store(kMemMaterial);
    ASSERT_GE(store.AddProperty(ID("_QueueFloatA"), kShaderPropFloat, 1), 0);
    ASSERT_GE(store.AddProperty(ID("_QueueTex"), kShaderPropTexture, 1), 0);
    const std::vector<int> bounds = Bounds(store);
    const std::vector<int> names = Names(store);
    store.CommitQueuedProperties();
    EXPECT_EQ(Bounds(store), bounds);
    EXPECT_EQ(Names(store), names);

    for (int group : {-1, 3, 4, 5})
        EXPECT_FALSE(store.QueueProperty(group, ID("_QueueTex2"), Descriptor(1))) << group;
    EXPECT_EQ(store.GetQueuedCount(), 0);
    store.CommitQueuedProperties();
    EXPECT_EQ(Names(store), names);
}
} // namespace
