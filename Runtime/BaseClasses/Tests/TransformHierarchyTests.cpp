#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/Tests/TransformHierarchyTestUtility.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// 0 has children 1 (with child 2), 3 (with child 4) and 5.
const std::vector<int> kSixNodes = {-1, 0, 1, 0, 3, 0};

TEST(TransformHierarchy, NewHierarchyHasEveryNodeFreeAndTakingFirstNodesStartsTheUsedChain)
{
    TransformHierarchy* h = CreateTransformHierarchy(4, kMemTransform);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(4u, h->capacity);
    EXPECT_EQ(0, h->firstFreeIndex);
    EXPECT_EQ(-1, h->dispatchQueueIndex);
    EXPECT_EQ(0u, h->combinedSystemChanged);
    EXPECT_EQ(kMemTransform, h->memLabel);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), FreeChain(*h));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(h->localTransforms) % 16);

    h->TakeFirstNodes(1);
    EXPECT_EQ((std::vector<int>{2, 3}), FreeChain(*h));
    EXPECT_EQ((std::vector<int>{0, 1}), UsedChain(*h));
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, BadCapacitiesAreRefusedWithAnErrorAndDestroyingNullDoesNothing)
{
    for (std::uint32_t capacity : {0u, 0x80000000u, 0xFFFFFFFFu})
    {
        LogCapture log;
        EXPECT_EQ(nullptr, CreateTransformHierarchy(capacity, kMemTransform)) << capacity;
        ASSERT_EQ(1u, log.Entries().size()) << capacity;
        EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
    }
    LogCapture log;
    DestroyTransformHierarchy(nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(TransformHierarchy, FilledTreeChainsNodesDepthFirstWithSubtreeCounts)
{
    TransformHierarchy* h = MakeHierarchy(kSixNodes, 8);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), UsedChain(*h));
    EXPECT_EQ((std::vector<int>{6, 7}), FreeChain(*h));
    const std::uint32_t expectedCounts[] = {6, 2, 1, 2, 1, 1};
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(expectedCounts[i], h->deepChildCount[i]) << i;
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, UnlinkThenSpliceMovesOnlyThePiece)
{
    TransformHierarchy* h = MakeHierarchy(kSixNodes);
    ASSERT_NE(nullptr, h);
    h->UnlinkChain(1, 2);
    EXPECT_EQ((std::vector<int>{0, 3, 4, 5}), UsedChain(*h));
    EXPECT_EQ(-1, h->prevIndices[1]);
    EXPECT_EQ(-1, h->nextIndices[2]);
    h->SpliceChainAfter(4, 1, 2);
    EXPECT_EQ((std::vector<int>{0, 3, 4, 1, 2, 5}), UsedChain(*h));
    // Splicing after the last node makes the piece the new end.
    h->UnlinkChain(3, 4);
    h->SpliceChainAfter(5, 3, 4);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 3, 4}), UsedChain(*h));
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, ReleasedPiecesGoToTheHeadOfTheFreeChain)
{
    TransformHierarchy* h = MakeHierarchy(kSixNodes, 8);
    ASSERT_NE(nullptr, h);
    h->UnlinkChain(3, 4);
    h->ReleaseChain(3, 4);
    EXPECT_EQ((std::vector<int>{3, 4, 6, 7}), FreeChain(*h));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 5}), UsedChain(*h));

    // A full hierarchy has no free chain; releasing into it starts one.
    TransformHierarchy* full = MakeHierarchy(kSixNodes);
    ASSERT_NE(nullptr, full);
    EXPECT_EQ(-1, full->firstFreeIndex);
    full->UnlinkChain(5, 5);
    full->ReleaseChain(5, 5);
    EXPECT_EQ((std::vector<int>{5}), FreeChain(*full));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), UsedChain(*full));
    DestroyTransformHierarchy(full);
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, DeepChildCountChangesReachEveryAncestor)
{
    TransformHierarchy* h = MakeHierarchy(kSixNodes);
    ASSERT_NE(nullptr, h);
    h->AddToDeepChildCount(2, 3);
    EXPECT_EQ(4u, h->deepChildCount[2]);
    EXPECT_EQ(5u, h->deepChildCount[1]);
    EXPECT_EQ(9u, h->deepChildCount[0]);
    EXPECT_EQ(2u, h->deepChildCount[3]);
    h->AddToDeepChildCount(2, -3);
    EXPECT_EQ(6u, h->deepChildCount[0]);
    DestroyTransformHierarchy(h);
}

// Moves subtree 1..2 behind node 4 in the index order, so that the subtree of 0 is no longer in
// index order: 0, 3, 4, 1, 2, 5.
TransformHierarchy* MakeScatteredHierarchy()
{
    TransformHierarchy* h = MakeHierarchy(kSixNodes, 8);
    if (h == nullptr)
        return nullptr;
    h->UnlinkChain(1, 2);
    h->SpliceChainAfter(4, 1, 2);
    h->parentIndices[1] = 3;
    h->deepChildCount[3] = 4;
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        h->systemInterested[i] = 0x3;
        h->systemChanged[i] = i == 4 ? 0x8u : 0u;
        h->hierarchySystemInterested[i] = 0x10;
        h->pendingTransformChanged[i] = 0x1;
        h->SetTransformChangedInterest(i, i % 2 == 1);
    }
    return h;
}

TEST(TransformHierarchy, CompactCopyPutsTheSubtreeIntoTheFirstNodesInDepthFirstOrder)
{
    struct Case
    {
        bool fresh;
        std::uint32_t systemBits;
        std::uint32_t interested;
        std::uint32_t changedAt4; // changed bits of the copy of source node 4
        std::uint32_t changedOther;
        std::uint32_t hierarchyInterest;
    };
    const Case cases[] = {
        {false, 0x1, 0x3, 0x9, 0x1, 0x10},   // kept interest, bits only where interested, own bits kept
        {false, 0x4, 0x3, 0x8, 0x0, 0x10},   // bits outside the interest are not set
        {true, 0x20, 0x20, 0x20, 0x20, 0x0}, // fresh start: interest and changes are the given bits
    };
    TransformHierarchy* source = MakeScatteredHierarchy();
    ASSERT_NE(nullptr, source);
    for (const Case& c : cases)
    {
        TransformHierarchy* copy = CreateTransformHierarchy(5, kMemTransform);
        ASSERT_NE(nullptr, copy);
        ASSERT_TRUE(source->CopySubtreeCompact(3, *copy, c.systemBits, c.fresh));
        EXPECT_EQ((std::vector<int>{4}), FreeChain(*copy));
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), UsedChain(*copy));
        const std::uint32_t sourceOrder[] = {3, 4, 1, 2};
        std::uint32_t combined = 0;
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            const std::uint32_t s = sourceOrder[i];
            EXPECT_EQ(source->localTransforms[s].position.x, copy->localTransforms[i].position.x);
            EXPECT_EQ(source->transforms[s], copy->transforms[i]);
            EXPECT_EQ(source->deepChildCount[s], copy->deepChildCount[i]);
            EXPECT_EQ(source->GetTransformChangedInterest(s), copy->GetTransformChangedInterest(i));
            EXPECT_EQ(0, copy->pendingTransformChanged[i]);
            EXPECT_EQ(c.interested, copy->systemInterested[i]);
            EXPECT_EQ(s == 4 ? c.changedAt4 : c.changedOther, copy->systemChanged[i]) << "node " << i;
            EXPECT_EQ(c.hierarchyInterest, copy->hierarchySystemInterested[i]);
            combined |= copy->systemChanged[i];
        }
        EXPECT_EQ(combined, copy->combinedSystemChanged);
        DestroyTransformHierarchy(copy);
    }

    // One node too few, or a destination already in use: nothing is copied.
    TransformHierarchy* small = CreateTransformHierarchy(3, kMemTransform);
    ASSERT_NE(nullptr, small);
    {
        LogCapture log;
        EXPECT_FALSE(source->CopySubtreeCompact(3, *small, 0, false));
        EXPECT_EQ(1u, log.Entries().size());
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2}), FreeChain(*small));
    DestroyTransformHierarchy(small);
    DestroyTransformHierarchy(source);
}

TEST(TransformHierarchy, MoveTakesFreeNodesInChainOrderAndChainsThemDepthFirst)
{
    TransformHierarchy* source = MakeScatteredHierarchy();
    ASSERT_NE(nullptr, source);
    // Destination: used nodes 0, 1, 2, 4 and a scattered free chain 5, 3, 6, 7.
    TransformHierarchy* destination = MakeHierarchy(FlatTree(6), 8);
    ASSERT_NE(nullptr, destination);
    for (std::uint32_t node : {3u, 5u})
    {
        destination->UnlinkChain(node, node);
        destination->ReleaseChain(node, node);
        destination->AddToDeepChildCount(0, -1);
    }
    ASSERT_EQ((std::vector<int>{5, 3, 6, 7}), FreeChain(*destination));
    ASSERT_EQ((std::vector<int>{0, 1, 2, 4}), UsedChain(*destination));

    std::uint32_t first = 99;
    std::uint32_t last = 99;
    ASSERT_TRUE(source->MoveSubtreeInto(3, *destination, first, last, 0x2, false));
    EXPECT_EQ(5u, first);
    EXPECT_EQ(7u, last);
    EXPECT_EQ((std::vector<int>{}), FreeChain(*destination));
    EXPECT_EQ(-1, destination->firstFreeIndex);
    // The moved piece is chained 5, 3, 6, 7 (copies of 3, 4, 1, 2) and ends the chain.
    EXPECT_EQ(3, destination->nextIndices[5]);
    EXPECT_EQ(6, destination->nextIndices[3]);
    EXPECT_EQ(7, destination->nextIndices[6]);
    EXPECT_EQ(-1, destination->nextIndices[7]);
    EXPECT_EQ(source->transforms[4], destination->transforms[3]);
    EXPECT_EQ(source->transforms[2], destination->transforms[7]);
    EXPECT_EQ(0xAu, destination->systemChanged[3]);
    EXPECT_EQ(0x2u, destination->systemChanged[5]);
    // The source is left as it was.
    EXPECT_EQ((std::vector<int>{0, 3, 4, 1, 2, 5}), UsedChain(*source));

    // Splicing the piece in keeps both chains whole.
    destination->SpliceChainAfter(4, first, last);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5, 3, 6, 7}), UsedChain(*destination));

    // A free chain shorter than the subtree: refused, nothing taken.
    TransformHierarchy* tight = MakeHierarchy({-1}, 4);
    ASSERT_NE(nullptr, tight);
    {
        LogCapture log;
        EXPECT_FALSE(source->MoveSubtreeInto(3, *tight, first, last, 0, false));
        EXPECT_EQ(1u, log.Entries().size());
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3}), FreeChain(*tight));
    DestroyTransformHierarchy(tight);
    DestroyTransformHierarchy(destination);
    DestroyTransformHierarchy(source);
}

TEST(TransformHierarchy, LocalScaleIsClassified)
{
    struct Case
    {
        Vector3f scale;
        std::uint32_t type;
    };
    const Case cases[] = {
        {{1, 1, 1}, 0},
        {{2, 2, 2}, 1},
        {{1, 2, 1}, 2},
        {{-1, 1, 1}, 6},
        {{-1, -1, -1}, 6},
        {{-1, -1, 1}, 2},
        {{-0.0f, 1, 1}, 6}, // the sign bit decides
        {{1.00005f, 1, 1}, 0},
        {{0, 1e-4f, 0}, 1},   // a difference of exactly 1e-4 is still uniform
        {{0, 1.5e-4f, 0}, 2}, // above it is not
        {{1, 1, 1.5e-4f + 1.0f}, 2},
    };
    TransformHierarchy* h = MakeHierarchy({-1});
    ASSERT_NE(nullptr, h);
    for (const Case& c : cases)
    {
        h->SetLocalTRS(0, Vector3f(1, 2, 3), Quaternionf(0, 0, 1, 0), c.scale);
        EXPECT_EQ(c.type, h->transformType[0]) << c.scale.x << ", " << c.scale.y << ", " << c.scale.z;
        EXPECT_EQ(0.0f, h->localTransforms[0].scale.w);
        EXPECT_EQ(c.scale.y, h->localTransforms[0].scale.y);
    }
    EXPECT_EQ(0.0f, h->localTransforms[0].position.w);
    EXPECT_EQ(3.0f, h->localTransforms[0].position.z);
    EXPECT_EQ(1.0f, h->localTransforms[0].rotation.z);

    // UpdateTransformType reads the stored scale.
    h->localTransforms[0].scale = Vector4f(3, 3, 3, 0);
    h->UpdateTransformType(0);
    EXPECT_EQ(1u, h->transformType[0]);
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, WorldTypeCombinesAlongTheAncestors)
{
    struct Case
    {
        std::uint32_t root, middle, leaf;
        std::uint32_t world;
    };
    const Case cases[] = {
        {0, 6, 6, 2},               // two odd flips cancel
        {6, 6, 6, 6}, {0, 2, 1, 2}, // uniform under non-uniform loses the uniform flag
        {1, 0, 1, 1}, {0, 0, 0, 0}, {4, 0, 0, 4},
    };
    TransformHierarchy* h = MakeHierarchy({-1, 0, 1});
    ASSERT_NE(nullptr, h);
    for (const Case& c : cases)
    {
        h->transformType[0] = c.root;
        h->transformType[1] = c.middle;
        h->transformType[2] = c.leaf;
        EXPECT_EQ(c.world, h->GetWorldTransformType(2)) << c.root << " " << c.middle << " " << c.leaf;
    }
    h->transformType[0] = 0;
    h->transformType[1] = 6;
    EXPECT_EQ(6u, h->GetWorldTransformType(1));
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, MarkingSetsInterestedBitsOverTheSubtreeOnly)
{
    TransformHierarchy* h = MakeHierarchy(kSixNodes, 0, 0x5);
    ASSERT_NE(nullptr, h);
    h->systemInterested[4] = 0x1;
    h->MarkSubtreeChanged(3, 0x7);
    const std::uint32_t expected[] = {0, 0, 0, 0x5, 0x1, 0};
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], h->systemChanged[i]) << i;
    EXPECT_EQ(0x5u, h->combinedSystemChanged);
    h->MarkSubtreeChanged(0, 0x2);
    EXPECT_EQ(0x5u, h->combinedSystemChanged);
    EXPECT_EQ(0u, h->systemChanged[5]);
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, ChangedInterestBitsAreKeptPerNodeAcrossWords)
{
    TransformHierarchy* h = MakeHierarchy(FlatTree(40));
    ASSERT_NE(nullptr, h);
    h->SetTransformChangedInterest(31, true);
    h->SetTransformChangedInterest(33, true);
    for (std::uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(i == 31 || i == 33, h->GetTransformChangedInterest(i)) << i;
    h->SetTransformChangedInterest(31, false);
    EXPECT_FALSE(h->GetTransformChangedInterest(31));
    EXPECT_TRUE(h->GetTransformChangedInterest(33));
    DestroyTransformHierarchy(h);
}
} // namespace
