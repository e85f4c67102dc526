#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/InstanceIDRemapper.h"

namespace
{
SerializedObjectIdentifier Id(std::int32_t file, std::int64_t local)
{
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = file;
    identifier.localIdentifierInFile = local;
    return identifier;
}

void ExpectMapsTo(const InstanceIDRemapper& remapper, InstanceID id, std::int32_t file, std::int64_t local)
{
    SerializedObjectIdentifier out;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(id, out)) << id;
    EXPECT_EQ(out.serializedFileIndex, file) << id;
    EXPECT_EQ(out.localIdentifierInFile, local) << id;
}

void ExpectUnknown(const InstanceIDRemapper& remapper, InstanceID id)
{
    SerializedObjectIdentifier out = Id(7, 7);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(id, out)) << id;
    EXPECT_EQ(out.serializedFileIndex, -1);
    EXPECT_EQ(out.localIdentifierInFile, 0);
}
} // namespace

TEST(InstanceIDRemapper, HandsOutEvenIDsFromTwoAndKeepsThem)
{
    InstanceIDRemapper remapper;
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(0, 10)), 2);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(1, -3)), 4);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(0, 10)), 2);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 4u);
    ExpectMapsTo(remapper, 2, 0, 10);
    ExpectMapsTo(remapper, 4, 1, -3);
    // File -1 is no file: no ID, nothing stored.
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(-1, 5)), 0);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 4u);
    ExpectUnknown(remapper, 6);
    ExpectUnknown(remapper, 0);
}

TEST(InstanceIDRemapper, RangeStandsForLocalIdentifiersZeroToM)
{
    InstanceIDRemapper remapper;
    remapper.SetHighestInstanceID(40);
    InstanceID first = 0, last = 0;
    ASSERT_TRUE(remapper.AllocateInstanceIDRange(10, 3, first, last));
    EXPECT_EQ(first, 42);
    EXPECT_EQ(last, 62);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 62u);

    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(3, 5)), 52);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(3, 0)), 42);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(3, 10)), 62);
    ExpectMapsTo(remapper, 52, 3, 5);
    ExpectMapsTo(remapper, 62, 3, 10);
    EXPECT_TRUE(remapper.IsInInstanceIDRange(42));
    EXPECT_TRUE(remapper.IsInInstanceIDRange(62));
    EXPECT_FALSE(remapper.IsInInstanceIDRange(40));
    EXPECT_FALSE(remapper.IsInInstanceIDRange(64));
    // Computed IDs are not stored, so removing one changes nothing.
    remapper.RemoveInstanceID(52);
    ExpectMapsTo(remapper, 52, 3, 5);

    remapper.ClearInstanceIDRange();
    EXPECT_FALSE(remapper.IsInInstanceIDRange(52));
    ExpectUnknown(remapper, 52);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(8, 1)), 64);
}

TEST(InstanceIDRemapper, IdentifiersOutsideTheRangeGetStoredIDsAboveIt)
{
    InstanceIDRemapper remapper;
    remapper.SetHighestInstanceID(40);
    InstanceID first = 0, last = 0;
    ASSERT_TRUE(remapper.AllocateInstanceIDRange(10, 3, first, last));
    // Other files, and local identifiers of the ranged file beyond 0..m, come from the maps.
    struct Case
    {
        std::int32_t file;
        std::int64_t local;
        InstanceID expected;
    };
    const Case cases[] = {{2, 5, 64}, {3, 11, 66}, {3, -1, 68}, {3, INT64_MAX, 70}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(c.file, c.local)), c.expected);
        EXPECT_FALSE(remapper.IsInInstanceIDRange(c.expected));
        ExpectMapsTo(remapper, c.expected, c.file, c.local);
    }
    // They stay valid when the range goes, and no later ID repeats them.
    remapper.ClearInstanceIDRange();
    ExpectMapsTo(remapper, 66, 3, 11);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(3, 5)), 72);
}

TEST(InstanceIDRemapper, RangePastTheLargestIDIsRefused)
{
    InstanceIDRemapper remapper;
    remapper.SetHighestInstanceID(INT32_MAX - 101);
    InstanceID first = 5, last = 5;
    EXPECT_FALSE(remapper.AllocateInstanceIDRange(100, 1, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_FALSE(remapper.IsInInstanceIDRange(INT32_MAX - 99));
    EXPECT_EQ(remapper.GetHighestInstanceID(), static_cast<std::uint32_t>(INT32_MAX - 101));
    // A huge m would wrap into negative IDs in 32 bits.
    remapper.SetHighestInstanceID(0);
    EXPECT_FALSE(remapper.AllocateInstanceIDRange(UINT32_MAX, 1, first, last));
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(1, 1)), 2);
}

TEST(InstanceIDRemapper, RunningOutOfIDsIsReportedAndGivesNoID)
{
    LogCapture log;
    InstanceIDRemapper remapper;
    remapper.SetHighestInstanceID(INT32_MAX - 3);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(0, 1)), INT32_MAX - 1);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(0, 2)), 0);
    ExpectUnknown(remapper, 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Out of instance IDs for objects of serialized files.");
    // The existing mapping is still answered.
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(0, 1)), INT32_MAX - 1);
}

TEST(InstanceIDRemapper, RemovingIDsAndFiles)
{
    InstanceIDRemapper remapper;
    const InstanceID a = remapper.SerializedObjectIdentifierToInstanceID(Id(1, 30));
    const InstanceID b = remapper.SerializedObjectIdentifierToInstanceID(Id(2, 1));
    const InstanceID c = remapper.SerializedObjectIdentifierToInstanceID(Id(1, -4));
    const InstanceID d = remapper.SerializedObjectIdentifierToInstanceID(Id(0, 9));

    remapper.RemoveInstanceID(1000); // never mapped
    remapper.RemoveInstanceID(d);
    ExpectUnknown(remapper, d);
    ExpectMapsTo(remapper, a, 1, 30);

    dynamic_array<InstanceID> removed(kMemTempAlloc);
    remapper.RemoveFile(1, removed);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0], c); // identifier order: local -4 before 30
    EXPECT_EQ(removed[1], a);
    ExpectUnknown(remapper, a);
    ExpectUnknown(remapper, c);
    ExpectMapsTo(remapper, b, 2, 1);
    // Asking again gives a new, larger ID.
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(1, 30)), 10);
    remapper.RemoveFile(5, removed);
    EXPECT_EQ(removed.size(), 2u);
}

TEST(InstanceIDRemapper, SetMappingReplacesBothSidesAndRaisesTheHighestID)
{
    InstanceIDRemapper remapper;
    const InstanceID a = remapper.SerializedObjectIdentifierToInstanceID(Id(1, 1)); // 2
    const InstanceID b = remapper.SerializedObjectIdentifierToInstanceID(Id(1, 2)); // 4
    remapper.SetInstanceIDMapping(a, Id(1, 2));
    ExpectMapsTo(remapper, a, 1, 2);
    ExpectUnknown(remapper, b);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(1, 2)), a);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(1, 1)), 6);

    // An ID above the highest: later IDs come after it, not onto it.
    remapper.SetInstanceIDMapping(20, Id(4, 4));
    EXPECT_EQ(remapper.GetHighestInstanceID(), 20u);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(Id(4, 5)), 22);
    ExpectMapsTo(remapper, 20, 4, 4);
}

TEST(InstanceIDRemapper, NoIDIsHandedOutTwiceAcrossRangesAndRemovals)
{
    InstanceIDRemapper remapper;
    std::set<InstanceID> seen;
    auto fresh = [&](InstanceID id)
    {
        EXPECT_GT(id, 0);
        EXPECT_EQ(id % 2, 0);
        EXPECT_TRUE(seen.insert(id).second) << "ID " << id << " handed out twice";
    };
    dynamic_array<InstanceID> removed(kMemTempAlloc);
    for (int round = 0; round < 4; ++round)
    {
        for (std::int64_t local = 1; local <= 5; ++local)
            fresh(remapper.SerializedObjectIdentifierToInstanceID(Id(round, local)));
        InstanceID first = 0, last = 0;
        ASSERT_TRUE(remapper.AllocateInstanceIDRange(6, 10 + round, first, last));
        for (std::int64_t local = 0; local <= 6; ++local)
            fresh(remapper.SerializedObjectIdentifierToInstanceID(Id(10 + round, local)));
        // References beyond the range during the load.
        fresh(remapper.SerializedObjectIdentifierToInstanceID(Id(10 + round, 7)));
        fresh(remapper.SerializedObjectIdentifierToInstanceID(Id(round, 6)));
        remapper.ClearInstanceIDRange();
        remapper.RemoveFile(round, removed);
        remapper.RemoveInstanceID(*seen.rbegin());
    }
}

class InstanceIDRemapperLiveObjects : public ObjectModelTest
{
};

TEST_F(InstanceIDRemapperLiveObjects, LoadedIDsAreTheLiveObjectsOfTheFile)
{
    InstanceIDRemapper remapper;
    const InstanceID live = remapper.SerializedObjectIdentifierToInstanceID(Id(1, 1));
    const InstanceID notLoaded = remapper.SerializedObjectIdentifierToInstanceID(Id(1, 2));
    const InstanceID otherFile = remapper.SerializedObjectIdentifierToInstanceID(Id(2, 1));
    Object* a = Make<TestAsset>(live);
    Object* b = Make<TestAsset>(otherFile);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    InstanceIDSet ids;
    remapper.GetLoadedInstanceIDsOfFile(1, ids);
    EXPECT_EQ(ids, (InstanceIDSet{live}));
    EXPECT_EQ(ids.count(notLoaded), 0u);

    DeleteObject(a);
    ids.clear();
    remapper.GetLoadedInstanceIDsOfFile(1, ids);
    EXPECT_TRUE(ids.empty());
    DeleteObject(b);
}
