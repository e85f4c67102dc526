#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Assets/AssetReferenceStorage.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The collection's side of the walk: the IDs reported, in order.
class RecordingVisitor : public UnusedAssetReferenceVisitor
{
public:
    void MarkInstanceIDReachable(InstanceID id) override { ids.push_back(id); }
    std::vector<InstanceID> ids;
};

class AssetReferenceStorageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAssetReferenceStorage();
        ASSERT_NE(GetAssetReferenceStorage(), nullptr);
    }
    void TearDown() override
    {
        CleanupAssetReferenceStorage();
        EXPECT_EQ(GetAssetReferenceStorage(), nullptr);
    }

    static AssetReferenceStorage& Storage() { return *GetAssetReferenceStorage(); }
    static std::int32_t CountOf(InstanceID id) { return Storage().GetCount(id); }
};

TEST_F(AssetReferenceStorageTest, HandlesOfOneObjectAreCountedUntilTheLastGoes)
{
    auto* first = new AssetReference(12);
    auto* second = new AssetReference(12);
    EXPECT_EQ(CountOf(12), 2);
    {
        const AssetReference copy(*first);
        EXPECT_EQ(CountOf(12), 3);
    }
    delete first;
    EXPECT_EQ(CountOf(12), 1);
    delete second;
    EXPECT_EQ(CountOf(12), 0);
    EXPECT_EQ(Storage().GetEntryCount(), 0u);
}

TEST_F(AssetReferenceStorageTest, AssignmentMovesTheCountOnlyWhenTheObjectChanges)
{
    AssetReference seven(7);
    AssetReference alsoSeven(7);
    AssetReference eight(8);
    AssetReference none;

    AssetReference& self = seven;
    seven = self;
    seven = alsoSeven;
    EXPECT_EQ(CountOf(7), 2);

    eight = seven;
    EXPECT_EQ(eight.GetInstanceID(), 7);
    EXPECT_EQ(CountOf(7), 3);
    EXPECT_EQ(CountOf(8), 0);

    alsoSeven = none;
    EXPECT_EQ(alsoSeven.GetInstanceID(), 0);
    EXPECT_EQ(CountOf(7), 2);
    EXPECT_EQ(AssetReference(none).GetInstanceID(), 0);
    EXPECT_EQ(Storage().GetEntryCount(), 1u);
}

TEST_F(AssetReferenceStorageTest, TheArrayDoublesBeyondHalfFullAndShrinksBackWhenEmptied)
{
    struct Step
    {
        int retained; // distinct IDs held after the step
        std::size_t slots;
    };
    // Doubles at the 17th and the 33rd insertion.
    const Step steps[] = {{1, 32}, {16, 32}, {17, 64}, {32, 64}, {33, 128}, {40, 128}};
    std::vector<AssetReference> handles;
    handles.reserve(40);
    int held = 0;
    for (const Step& step : steps)
    {
        while (held < step.retained)
            handles.emplace_back(1000 + 2 * held++);
        EXPECT_EQ(Storage().GetSlotCount(), step.slots) << step.retained << " IDs";
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(CountOf(1000 + 2 * i), 1);

    handles.clear();
    EXPECT_EQ(Storage().GetEntryCount(), 0u);
    EXPECT_EQ(Storage().GetSlotCount(), 128u) << "removals alone do not shrink";
    const AssetReference fresh(5);
    EXPECT_EQ(Storage().GetSlotCount(), 32u);
    EXPECT_EQ(CountOf(5), 1);
}

TEST_F(AssetReferenceStorageTest, AShrinkKeepsTheLiveEntriesAtMostHalfTheArray)
{
    std::vector<AssetReference> handles;
    for (int i = 0; i < 200; ++i)
        handles.emplace_back(-2 - 2 * i); // run-time objects have negative even IDs
    EXPECT_EQ(Storage().GetSlotCount(), 512u);
    // Keep 20: fewer than a fifth of 512, more than a fifth of 64.
    handles.erase(handles.begin() + 20, handles.end());
    const AssetReference fresh(9);
    EXPECT_EQ(Storage().GetSlotCount(), 64u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(CountOf(-2 - 2 * i), 1);
}

TEST_F(AssetReferenceStorageTest, CountsAgreeWithAPlainMapOverARandomRun)
{
    std::mt19937 random(2024);
    std::unordered_map<InstanceID, int> expected;
    std::vector<InstanceID> held;
    AssetReferenceStorage& storage = Storage();
    for (int round = 0; round < 20000; ++round)
    {
        const bool retain = held.empty() || random() % 100 < (round < 10000 ? 60 : 35);
        if (retain)
        {
            // A small range of IDs: many repeats, and removed slots reused.
            const InstanceID id = static_cast<InstanceID>(random() % 600) + 1;
            storage.Retain(id);
            ++expected[id];
            held.push_back(id);
        }
        else
        {
            const std::size_t index = random() % held.size();
            const InstanceID id = held[index];
            held[index] = held.back();
            held.pop_back();
            storage.Release(id);
            if (--expected[id] == 0)
                expected.erase(id);
        }
        ASSERT_EQ(storage.GetEntryCount(), expected.size());
        ASSERT_LE(storage.GetEntryCount() * 2, storage.GetSlotCount());
    }
    for (const auto& [id, count] : expected)
        EXPECT_EQ(storage.GetCount(id), count);
    const std::size_t slots = storage.GetSlotCount();
    EXPECT_EQ(slots & (slots - 1), 0u);
    while (!held.empty())
    {
        storage.Release(held.back());
        held.pop_back();
    }
}

TEST_F(AssetReferenceStorageTest, TheCollectionHearsEveryCountedIDThroughItsList)
{
    {
        const AssetReference five(5);
        const AssetReference nine(9);
        const AssetReference nineAgain(9);
        RecordingVisitor visitor;
        GetGlobalCallbackLists().unusedAssetsFound.Invoke(visitor);
        std::sort(visitor.ids.begin(), visitor.ids.end());
        EXPECT_EQ(visitor.ids, (std::vector<InstanceID>{5, 9}));
    }

    // After the clean-up the list no longer calls into the storage.
    Storage().Retain(3);
    const std::uint32_t registered = GetGlobalCallbackLists().unusedAssetsFound.GetNumRegistered();
    CleanupAssetReferenceStorage();
    EXPECT_EQ(GetGlobalCallbackLists().unusedAssetsFound.GetNumRegistered(), registered - 1);
    RecordingVisitor after;
    GetGlobalCallbackLists().unusedAssetsFound.Invoke(after);
    EXPECT_TRUE(after.ids.empty());
    InitializeAssetReferenceStorage();
}

TEST_F(AssetReferenceStorageTest, IDsThatCannotBeCountedAreReported)
{
    struct Case
    {
        bool retain;
        InstanceID id;
        const char* message;
    };
    const Case cases[] = {
        {true, 0, "Asset reference to the instance ID 0 cannot be counted"},
        {true, -1, "Asset reference to the instance ID -1 cannot be counted"},
        {false, 44, "Asset reference to 44 released but not held"},
        {false, -1, "Asset reference to -1 released but not held"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        if (c.retain)
            Storage().Retain(c.id);
        else
            Storage().Release(c.id);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(Storage().GetEntryCount(), 0u);
    }
}
} // namespace
