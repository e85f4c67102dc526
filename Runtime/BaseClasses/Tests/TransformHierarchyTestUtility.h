#pragma once
// Test helper for transform hierarchy storage: builds a block from a list of parent indices in
// depth-first order (node i's parent comes before it), the way a tree rebuild fills nodes 0..n-1,
// reads the used and free chains back, and brings both change dispatchers up and down around a
// test. Owners are tags that are never dereferenced.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"

inline Transform* TransformTag(std::uint32_t i)
{
    static char tags[4096];
    return reinterpret_cast<Transform*>(&tags[i % sizeof tags]);
}

// Fills nodes 0..parents.size()-1 of h. Every node gets identity values, no change bits and the
// given interest bits.
inline void FillHierarchy(TransformHierarchy& h, const std::vector<int>& parents,
                          std::uint32_t systemInterest = 0)
{
    const std::uint32_t n = static_cast<std::uint32_t>(parents.size());
    h.TakeFirstNodes(n - 1);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        h.parentIndices[i] = parents[i];
        h.deepChildCount[i] = 1;
        h.transforms[i] = TransformTag(i);
        h.pendingTransformChanged[i] = 0;
        h.systemChanged[i] = 0;
        h.systemInterested[i] = systemInterest;
        h.hierarchySystemInterested[i] = 0;
        h.SetTransformChangedInterest(i, false);
        h.SetLocalTRS(i, Vector3f(float(i), 0.0f, 0.0f), Quaternionf::Identity(), Vector3f(1.0f, 1.0f, 1.0f));
    }
    for (std::uint32_t i = n - 1; i > 0; --i)
        h.deepChildCount[parents[i]] += h.deepChildCount[i];
}

inline TransformHierarchy* MakeHierarchy(const std::vector<int>& parents, std::uint32_t capacity = 0,
                                         std::uint32_t systemInterest = 0)
{
    TransformHierarchy* h = CreateTransformHierarchy(
        capacity != 0 ? capacity : static_cast<std::uint32_t>(parents.size()), kMemTransform);
    if (h != nullptr)
        FillHierarchy(*h, parents, systemInterest);
    return h;
}

// A root with count - 1 children.
inline std::vector<int> FlatTree(std::uint32_t count)
{
    std::vector<int> parents(count, 0);
    parents[0] = -1;
    return parents;
}

// The used chain from node 0, checked against the backward links.
inline std::vector<int> UsedChain(const TransformHierarchy& h)
{
    std::vector<int> chain;
    int previous = -1;
    for (int i = 0; i != -1 && chain.size() <= h.capacity; i = h.nextIndices[i])
    {
        EXPECT_EQ(previous, h.prevIndices[i]) << "node " << i;
        chain.push_back(i);
        previous = i;
    }
    return chain;
}

inline std::vector<int> FreeChain(const TransformHierarchy& h)
{
    std::vector<int> chain;
    int previous = -1;
    for (int i = h.firstFreeIndex; i != -1 && chain.size() <= h.capacity; i = h.nextIndices[i])
    {
        EXPECT_EQ(previous, h.prevIndices[i]) << "free node " << i;
        chain.push_back(i);
        previous = i;
    }
    return chain;
}

// Creates both process-wide dispatchers for one test and destroys them afterwards.
class TransformDispatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(nullptr, GetTransformChangeDispatch());
        ASSERT_EQ(nullptr, GetTransformHierarchyChangeDispatch());
        CreateTransformChangeDispatch();
        CreateTransformHierarchyChangeDispatch();
        ASSERT_NE(nullptr, GetTransformChangeDispatch());
        ASSERT_NE(nullptr, GetTransformHierarchyChangeDispatch());
    }
    void TearDown() override
    {
        DestroyTransformHierarchyChangeDispatch();
        DestroyTransformChangeDispatch();
    }

    TransformChangeDispatch& Dispatch() { return *GetTransformChangeDispatch(); }
    TransformHierarchyChangeDispatch& HierarchyDispatch() { return *GetTransformHierarchyChangeDispatch(); }
};
