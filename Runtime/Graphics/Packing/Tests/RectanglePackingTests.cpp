// Placing rectangles in the split tree and in lists of atlas pages: the padding rule along the
// page's far edges, splits along the roomier side, alignment to 4, scaling to fit, and refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <limits>

#include "Runtime/Graphics/Packing/PackingNode.h"
#include "Runtime/Graphics/Packing/RectanglePacking.h"

namespace
{
constexpr std::uint32_t kAllEdges =
    PackingNode::kEdgeMinX | PackingNode::kEdgeMaxX | PackingNode::kEdgeMinY | PackingNode::kEdgeMaxY;

void MakeRoot(PackingNode& root, float w, float h, std::uint32_t edges = kAllEdges)
{
    root.width = w;
    root.height = h;
    root.edgeFlags = edges;
}

TEST(PackingNodeInsert, FourEqualSquaresTileTheirPage)
{
    PackingNode root;
    MakeRoot(root, 512, 512);
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < 4; ++i)
    {
        float w = 256, h = 256;
        const PackingNode* leaf = root.Insert(w, h, false, false, 0, 0);
        ASSERT_NE(leaf, nullptr) << i;
        corners.emplace_back(leaf->x, leaf->y);
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{0, 0}, {0, 256}, {256, 0}, {256, 256}}));
    float w = 1, h = 1;
    EXPECT_EQ(root.Insert(w, h, false, false, 0, 0), nullptr) << "the page is full";
}

TEST(PackingNodeInsert, PaddingMayRunOutOnlyAlongTheFarEdges)
{
    PackingNode root;
    MakeRoot(root, 128, 128);
    float w = 127, h = 127;
    EXPECT_NE(root.Insert(w, h, false, false, 2, 2), nullptr) << "the page border serves as padding";

    PackingNode inner;
    MakeRoot(inner, 128, 128, PackingNode::kEdgeMinX | PackingNode::kEdgeMinY);
    w = 127, h = 127;
    EXPECT_EQ(inner.Insert(w, h, false, false, 2, 2), nullptr) << "away from the far edges it does not fit";
    w = 126, h = 126;
    EXPECT_NE(inner.Insert(w, h, false, false, 2, 2), nullptr);
}

TEST(PackingNodeInsert, SplitsAlongTheRoomierSideAndKeepsEdgeFlags)
{
    PackingNode root;
    MakeRoot(root, 100, 40);
    float w = 30, h = 30;
    const PackingNode* leaf = root.Insert(w, h, false, false, 1, 1);
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(root.firstChild, nullptr);
    // More room to the side: the first cut is vertical at 30 + 1.
    EXPECT_EQ(root.firstChild->width, 31.0f);
    EXPECT_EQ(root.secondChild->x, 31.0f);
    EXPECT_EQ(root.secondChild->width, 69.0f);
    EXPECT_EQ(root.firstChild->edgeFlags, PackingNode::kEdgeMinX | PackingNode::kEdgeMinY | PackingNode::kEdgeMaxY);
    EXPECT_EQ(root.secondChild->edgeFlags, PackingNode::kEdgeMaxX | PackingNode::kEdgeMinY | PackingNode::kEdgeMaxY);
    EXPECT_EQ(leaf->x, 0.0f);
    EXPECT_EQ(leaf->y, 0.0f);
    EXPECT_EQ(leaf->height, 31.0f);
}

TEST(PackingNodeInsert, AlignmentRoundsSplitsUpToMultiplesOfFour)
{
    PackingNode root;
    MakeRoot(root, 64, 16);
    float w = 9, h = 13;
    const PackingNode* leaf = root.Insert(w, h, true, false, 0, 0);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(root.firstChild->width, 12.0f);
    EXPECT_EQ(leaf->width, 12.0f) << "a leaf less than 4 larger each way is taken whole";
    EXPECT_EQ(leaf->height, 16.0f);
    float w2 = 9, h2 = 13;
    const PackingNode* second = root.Insert(w2, h2, true, false, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->x, 12.0f);
}

TEST(PackingNodeInsert, ScaleToFitShrinksBothSidesAlikeInASpanningLeaf)
{
    PackingNode root;
    MakeRoot(root, 64, 64);
    float w = 256, h = 128;
    const PackingNode* leaf = root.Insert(w, h, false, true, 0, 0);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(w, 64.0f);
    EXPECT_EQ(h, 32.0f);
}

TEST(RectanglePacking, SizesFillPagesInOrderAndOpenNewOnes)
{
    dynamic_array<Vector2f> sizes;
    for (int i = 0; i < 5; ++i)
        sizes.push_back(Vector2f(32, 32));
    dynamic_array<Vector2f> positions;
    dynamic_array<int> pages;
    int count = -1;
    ASSERT_TRUE(PackRectsIntoAtlases(sizes, 64, 64, positions, pages, count, 0, nullptr));
    EXPECT_EQ(count, 2);
    ASSERT_EQ(pages.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pages[i], 0);
    EXPECT_EQ(pages[4], 1);
    EXPECT_EQ(positions[4].x, 0.0f);
    EXPECT_EQ(positions[4].y, 0.0f);

    dynamic_array<Vector2f> large;
    large.push_back(Vector2f(200, 100));
    large.push_back(Vector2f(100, 300));
    ASSERT_TRUE(PackRectsIntoAtlases(large, 64, 64, positions, pages, count, 1, nullptr));
    EXPECT_EQ(count, 2) << "each too-large size is scaled into an empty page of its own";
    EXPECT_FLOAT_EQ(large[0].x, 64.0f);
    EXPECT_FLOAT_EQ(large[0].y, 32.0f);
    EXPECT_FLOAT_EQ(large[1].y, 64.0f);

    dynamic_array<Vector2f> none;
    ASSERT_TRUE(PackRectsIntoAtlases(none, 64, 64, positions, pages, count, 0, nullptr));
    EXPECT_EQ(count, 0);
}

TEST(RectanglePacking, RefusesBadInputAndHonoursCancel)
{
    dynamic_array<Vector2f> positions;
    dynamic_array<int> pages;
    int count = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vector2f bad : {Vector2f(-1, 4), Vector2f(4, nan), Vector2f(std::numeric_limits<float>::infinity(), 1)})
    {
        dynamic_array<Vector2f> sizes;
        sizes.push_back(Vector2f(4, 4));
        sizes.push_back(bad);
        EXPECT_FALSE(PackRectsIntoAtlases(sizes, 64, 64, positions, pages, count, 0, nullptr));
        EXPECT_EQ(sizes[0].x, 4.0f) << "nothing is changed in place";
    }
    dynamic_array<Vector2f> sizes;
    sizes.push_back(Vector2f(4, 4));
    EXPECT_FALSE(PackRectsIntoAtlases(sizes, -64, 64, positions, pages, count, 0, nullptr));
    EXPECT_FALSE(PackRectsIntoAtlases(sizes, 64, 64, positions, pages, count, -1, nullptr));
    EXPECT_FALSE(PackRectsIntoAtlases(sizes, 64, 64, positions, pages, count, nan, nullptr));
    volatile bool cancel = true;
    EXPECT_FALSE(PackRectsIntoAtlases(sizes, 64, 64, positions, pages, count, 0, &cancel));
    cancel = false;
    EXPECT_TRUE(PackRectsIntoAtlases(sizes, 64, 64, positions, pages, count, 0, &cancel));
    ASSERT_TRUE(PackRectsIntoAtlases(sizes, 0, 0, positions, pages, count, 0, nullptr))
        << "a zero-sized page scales the size to nothing";
    EXPECT_EQ(count, 1);
}
} // namespace
