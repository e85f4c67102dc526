#include <gtest/gtest.h>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Packing/PackingNode.h"

namespace
{
// Whether the global new reaches the NewDelete allocator. Under a sanitizer it is the sanitizer's
// own and the allocator sees nothing; the sanitizer itself then reports a node freed twice, a root
// freed and, at exit, a node never freed.
bool GlobalNewIsCounted()
{
    static const bool s_Counted = []
    {
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemNewDelete);
        const int before = allocator->GetNumberOfAllocations();
        int* probe = new int(0);
        const bool counted = allocator->GetNumberOfAllocations() == before + 1;
        delete probe;
        return counted;
    }();
    return s_Counted;
}

// Live blocks of the allocator behind the global new (0 when it does not see them); the tests run
// on one thread, so the change across a reset is the nodes it freed.
int LiveNewDeleteBlocks()
{
    return GlobalNewIsCounted() ? GetMemoryManager().GetAllocator(kMemNewDelete)->GetNumberOfAllocations()
                                : 0;
}

// Nodes made, as the live count sees them.
int Counted(int made)
{
    return GlobalNewIsCounted() ? made : 0;
}

// Gives node a full binary subtree of the given depth the way the packer allocates: one node at a
// time with the global new. Returns the number of nodes made.
int Split(PackingNode& node, int depth)
{
    if (depth == 0)
    {
        node.occupied = 1;
        return 0;
    }
    node.firstChild = new PackingNode;
    node.secondChild = new PackingNode;
    node.firstChild->edgeFlags = PackingNode::kEdgeMinX;
    return 2 + Split(*node.firstChild, depth - 1) + Split(*node.secondChild, depth - 1);
}

void SetPage(PackingNode& root, float x, float y, float width, float height)
{
    root.x = x;
    root.y = y;
    root.width = width;
    root.height = height;
    root.edgeFlags =
        PackingNode::kEdgeMinX | PackingNode::kEdgeMaxX | PackingNode::kEdgeMinY | PackingNode::kEdgeMaxY;
}

void ExpectEmptyLeafOfRect(const PackingNode& root, float x, float y, float width, float height)
{
    EXPECT_EQ(root.firstChild, nullptr);
    EXPECT_EQ(root.secondChild, nullptr);
    EXPECT_EQ(root.occupied, 0);
    EXPECT_EQ(root.edgeFlags, 0u);
    EXPECT_EQ(root.x, x);
    EXPECT_EQ(root.y, y);
    EXPECT_EQ(root.width, width);
    EXPECT_EQ(root.height, height);
}

TEST(PackingNode, ResetOfALeafRootOnlyClearsItsFlags)
{
    PackingNode root;
    SetPage(root, 3.5f, -2.0f, 512.0f, 256.0f);
    root.occupied = 1;
    const int liveBefore = LiveNewDeleteBlocks();
    root.Reset();
    EXPECT_EQ(LiveNewDeleteBlocks(), liveBefore);
    ExpectEmptyLeafOfRect(root, 3.5f, -2.0f, 512.0f, 256.0f);
}

TEST(PackingNode, ResetFreesEveryNodeBelowTheRootOnce)
{
    struct Case
    {
        int firstDepth;
        int secondDepth;
    };
    // Balanced and lopsided trees, and trees with a single child.
    const Case cases[] = {{4, 4}, {1, 6}, {5, 0}, {0, 3}};
    for (const Case& c : cases)
    {
        PackingNode roots[2];
        SetPage(roots[1], 0.0f, 0.0f, 2048.0f, 1024.0f);
        const int liveBefore = LiveNewDeleteBlocks();
        int made = 0;
        if (c.firstDepth > 0)
        {
            roots[1].firstChild = new PackingNode;
            made += 1 + Split(*roots[1].firstChild, c.firstDepth - 1);
        }
        if (c.secondDepth > 0)
        {
            roots[1].secondChild = new PackingNode;
            made += 1 + Split(*roots[1].secondChild, c.secondDepth - 1);
        }
        ASSERT_EQ(LiveNewDeleteBlocks(), liveBefore + Counted(made));

        roots[1].Reset();
        EXPECT_EQ(LiveNewDeleteBlocks(), liveBefore) << c.firstDepth << " " << c.secondDepth;
        ExpectEmptyLeafOfRect(roots[1], 0.0f, 0.0f, 2048.0f, 1024.0f);

        // Nothing is left to free the second time.
        roots[1].Reset();
        EXPECT_EQ(LiveNewDeleteBlocks(), liveBefore);
        ExpectEmptyLeafOfRect(roots[1], 0.0f, 0.0f, 2048.0f, 1024.0f);
    }
}

TEST(PackingNode, ResetRootCanBeFilledAgain)
{
    PackingNode root;
    SetPage(root, 0.0f, 0.0f, 64.0f, 64.0f);
    const int liveBefore = LiveNewDeleteBlocks();
    Split(root, 3);
    root.Reset();
    SetPage(root, 0.0f, 0.0f, 128.0f, 128.0f);
    const int made = Split(root, 2);
    EXPECT_EQ(LiveNewDeleteBlocks(), liveBefore + Counted(made));
    ASSERT_NE(root.firstChild, nullptr);
    EXPECT_EQ(root.firstChild->edgeFlags, PackingNode::kEdgeMinX);
    root.Reset();
    EXPECT_EQ(LiveNewDeleteBlocks(), liveBefore);
}
} // namespace
