#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/Tests/TransformHierarchyTestUtility.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Callbacks carry no user data, so each test system records into its own slot.
std::vector<std::vector<TransformAccess>> s_Calls[3];

template <int Slot>
void Record(const TransformAccess* transforms, std::uint32_t count)
{
    s_Calls[Slot].emplace_back(transforms, transforms + count);
}

std::vector<TransformAccess> Nodes(TransformHierarchy* h, std::vector<std::uint32_t> indices)
{
    std::vector<TransformAccess> nodes;
    for (std::uint32_t i : indices)
        nodes.push_back(TransformAccess{h, i});
    return nodes;
}

class TransformHierarchyChangeDispatchTest : public TransformDispatchTest
{
protected:
    void SetUp() override
    {
        TransformDispatchTest::SetUp();
        for (auto& calls : s_Calls)
            calls.clear();
    }
};

TEST_F(TransformHierarchyChangeDispatchTest, ThirtySecondSystemFailsAndEntriesAreReused)
{
    std::vector<std::int32_t> systems;
    for (int i = 0; i < 31; ++i)
        systems.push_back(HierarchyDispatch().RegisterSystem(1u << (i % 4), &Record<0>));
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(i, systems[i]);
    EXPECT_TRUE(HierarchyDispatch().IsSystemRegistered(30));
    EXPECT_FALSE(HierarchyDispatch().IsSystemRegistered(31));
    EXPECT_FALSE(HierarchyDispatch().IsSystemRegistered(0xFFFFFFFFu));
    {
        LogCapture log;
        EXPECT_EQ(-1, HierarchyDispatch().RegisterSystem(1, &Record<0>));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("TransformHierarchyChangeDispatch only supports up to 31 systems",
                  log.Entries()[0].message);
        EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
    }
    std::int32_t freed = systems[7];
    HierarchyDispatch().UnregisterSystem(&freed);
    EXPECT_EQ(-1, freed);
    EXPECT_FALSE(HierarchyDispatch().IsSystemRegistered(7));
    HierarchyDispatch().UnregisterSystem(&freed);
    EXPECT_EQ(7, HierarchyDispatch().RegisterSystem(8, &Record<1>));
}

TEST_F(TransformHierarchyChangeDispatchTest, SystemsWithoutInterestOrCallbackAreRefused)
{
    LogCapture log;
    EXPECT_EQ(-1, HierarchyDispatch().RegisterSystem(0, &Record<0>));
    EXPECT_EQ(-1, HierarchyDispatch().RegisterSystem(1, nullptr));
    EXPECT_EQ(2u, log.Entries().size());
    EXPECT_FALSE(HierarchyDispatch().IsSystemRegistered(0));
    EXPECT_EQ(0, HierarchyDispatch().RegisterSystem(1, &Record<0>));
}

// 0 has children 1 (with child 2, which has child 3) and 4.
const std::vector<int> kTree = {-1, 0, 1, 2, 0};

TEST_F(TransformHierarchyChangeDispatchTest, SelfAndParentsReachMarkedNodesNearestFirst)
{
    const std::int32_t children = HierarchyDispatch().RegisterSystem(2, &Record<0>);
    const std::int32_t parents = HierarchyDispatch().RegisterSystem(4 | 8, &Record<1>);
    const std::int32_t unmarked = HierarchyDispatch().RegisterSystem(2, &Record<2>);
    TransformHierarchy* h = MakeHierarchy(kTree);
    ASSERT_NE(nullptr, h);
    for (std::uint32_t node : {0u, 2u, 3u, 4u})
        HierarchyDispatch().SetSystemInterested(h, node, children, true);
    HierarchyDispatch().SetSystemInterested(h, 1, parents, true);
    EXPECT_TRUE(HierarchyDispatch().IsSystemInterested(h, 2, children));
    EXPECT_FALSE(HierarchyDispatch().IsSystemInterested(h, 1, children));
    EXPECT_FALSE(HierarchyDispatch().IsSystemInterested(h, 0, unmarked));

    HierarchyDispatch().DispatchSelfAndParents(h, 3, 2);
    ASSERT_EQ(1u, s_Calls[0].size());
    EXPECT_EQ(Nodes(h, {3, 2, 0}), s_Calls[0][0]);
    EXPECT_TRUE(s_Calls[1].empty()); // another kind
    EXPECT_TRUE(s_Calls[2].empty()); // no node marked for it

    // Combined kinds reach every system that wants one of them; node 4 is not an ancestor of 3.
    HierarchyDispatch().DispatchSelfAndParents(h, 3, 2 | 4);
    ASSERT_EQ(2u, s_Calls[0].size());
    ASSERT_EQ(1u, s_Calls[1].size());
    EXPECT_EQ(Nodes(h, {1}), s_Calls[1][0]);

    // Unmarking, -1 and a null hierarchy dispatch nothing.
    HierarchyDispatch().SetSystemInterested(h, 1, parents, false);
    HierarchyDispatch().DispatchSelfAndParents(h, 3, 4);
    HierarchyDispatch().DispatchSelfAndParents(h, static_cast<std::uint32_t>(-1), 15);
    HierarchyDispatch().DispatchSelfAndParents(nullptr, 0, 15);
    EXPECT_EQ(2u, s_Calls[0].size());
    EXPECT_EQ(1u, s_Calls[1].size());
    DestroyTransformHierarchy(h);
}

TEST_F(TransformHierarchyChangeDispatchTest, SelfAndAllChildrenWalkTheSubtreeInDepthFirstOrder)
{
    const std::int32_t storage = HierarchyDispatch().RegisterSystem(1, &Record<0>);
    const std::int32_t destroy = HierarchyDispatch().RegisterSystem(8, &Record<1>);
    TransformHierarchy* h = MakeHierarchy(kTree);
    ASSERT_NE(nullptr, h);
    for (std::uint32_t node = 0; node < 5; ++node)
        HierarchyDispatch().SetSystemInterested(h, node, storage, true);
    HierarchyDispatch().SetSystemInterested(h, 3, destroy, true);
    HierarchyDispatch().SetSystemInterested(h, 4, destroy, true);

    HierarchyDispatch().DispatchSelfAndAllChildren(h, 1, 1 | 8);
    ASSERT_EQ(1u, s_Calls[0].size());
    EXPECT_EQ(Nodes(h, {1, 2, 3}), s_Calls[0][0]);
    ASSERT_EQ(1u, s_Calls[1].size());
    EXPECT_EQ(Nodes(h, {3}), s_Calls[1][0]);

    HierarchyDispatch().DispatchSelfAndAllChildren(h, 0, 1);
    ASSERT_EQ(2u, s_Calls[0].size());
    EXPECT_EQ(Nodes(h, {0, 1, 2, 3, 4}), s_Calls[0][1]);
    DestroyTransformHierarchy(h);
}

TEST_F(TransformHierarchyChangeDispatchTest, LargeSubtreesAndLongParentChainsAreDeliveredWhole)
{
    // Above 124 nodes the buffer no longer fits the stack allowance.
    const std::int32_t system = HierarchyDispatch().RegisterSystem(2, &Record<0>);
    std::vector<int> chain(300);
    for (int i = 0; i < 300; ++i)
        chain[i] = i - 1;
    TransformHierarchy* h = MakeHierarchy(chain);
    ASSERT_NE(nullptr, h);
    for (std::uint32_t node = 0; node < 300; ++node)
        HierarchyDispatch().SetSystemInterested(h, node, system, true);

    HierarchyDispatch().DispatchSelfAndAllChildren(h, 0, 2);
    HierarchyDispatch().DispatchSelfAndParents(h, 299, 2);
    ASSERT_EQ(2u, s_Calls[0].size());
    ASSERT_EQ(300u, s_Calls[0][0].size());
    ASSERT_EQ(300u, s_Calls[0][1].size());
    for (std::uint32_t i = 0; i < 300; ++i)
    {
        EXPECT_EQ(i, s_Calls[0][0][i].index);
        EXPECT_EQ(299 - i, s_Calls[0][1][i].index);
    }
    DestroyTransformHierarchy(h);
}
} // namespace
