#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Geometry/Outline.h"

namespace
{
OutlinePoints MakePoints(const std::vector<Vector2f>& positions)
{
    OutlinePoints points;
    for (const Vector2f& p : positions)
    {
        OutlinePoint point = {};
        point.position = p;
        points.push_back(point);
    }
    return points;
}

Outline MakeOutline(const std::vector<Vector2f>& positions, int width = 100, int height = 100)
{
    Outline outline;
    outline.points = MakePoints(positions);
    outline.sourcePoints = outline.points;
    outline.SetImageSize(width, height);
    return outline;
}

double ShoelaceArea(const OutlinePoints& points)
{
    double sum = 0.0;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        sum += double(points[j].position.x) * points[i].position.y -
               double(points[i].position.x) * points[j].position.y;
    return sum * 0.5;
}

bool SelfIntersects(const OutlinePoints& points)
{
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue;
            // Clipping can leave a zero-length edge where a vertex lay on the bound; the edges on
            // either side of it only meet there.
            const Vector2f a = points[i].position, b = points[(i + 1) % n].position;
            const Vector2f c = points[j].position, d = points[(j + 1) % n].position;
            if (a == c || a == d || b == c || b == d)
                continue;
            if (SegmentsIntersect(points[i].position, points[(i + 1) % n].position, points[j].position,
                                  points[(j + 1) % n].position))
                return true;
        }
    return false;
}

// A counter-clockwise wobbly ring of n points.
std::vector<Vector2f> Blob(int n, float radius, float wobble)
{
    std::vector<Vector2f> ring;
    for (int i = 0; i < n; ++i)
    {
        const float angle = 6.2831853f * i / n;
        const float r = radius + wobble * std::sin(5.0f * angle);
        ring.push_back(Vector2f(50.0f + r * std::cos(angle), 50.0f + r * std::sin(angle)));
    }
    return ring;
}

TEST(Outline, FitPixelChainKeepsOnlyCornersBeyondHalfAPixel)
{
    struct Case
    {
        std::vector<Vector2f> points;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Both step corners lie exactly half a pixel from the chord.
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}},
         {11}},
        // A one-pixel bump survives.
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 1}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}, {3, 4, 5, 6, 9}},
    };
    for (const Case& c : cases)
    {
        const Outline outline = MakeOutline(c.points);
        std::vector<int, stl_allocator<int, kMemGeometry>> out;
        outline.FitPixelChain(out, 0, static_cast<int>(c.points.size()) - 1);
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.expected);
    }
}

TEST(Outline, SegmentsIntersectCountsTouchingButNotCollinearOverlap)
{
    struct Case
    {
        Vector2f a, b, c, d;
        bool expected;
    };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},  // crossing
        {{0, 0}, {1, 0}, {1, 0}, {1, 5}, true},  // touching at an end
        {{0, 0}, {4, 0}, {2, 0}, {6, 0}, false}, // collinear overlap
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false}, // parallel
        {{0, 0}, {1, 1}, {3, 0}, {3, 5}, false}, // apart
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentsIntersect(c.a, c.b, c.c, c.d), c.expected)
            << "(" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y << ")";
}

TEST(Outline, RemoveCollinearPoints)
{
    OutlinePoints corner = MakePoints({{0, 0}, {1, 0}, {2, 0}, {2, 2}});
    RemoveCollinearPoints(corner);
    ASSERT_EQ(corner.size(), 3u);
    EXPECT_EQ(corner[1].position, Vector2f(2, 0));

    OutlinePoints line = MakePoints({{0, 0}, {1, 0}, {2, 0}});
    RemoveCollinearPoints(line);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1].position, Vector2f(2, 0));

    // The wrap-around neighbours are tested too: point 0 lies between the last and the second.
    OutlinePoints wrapped = MakePoints({{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
    RemoveCollinearPoints(wrapped);
    EXPECT_EQ(wrapped.size(), 4u);
    for (const OutlinePoint& p : wrapped)
        EXPECT_FALSE(p.position == Vector2f(1, 0));
}

TEST(Outline, UpdateBoundsClampsToTheImage)
{
    Outline outline = MakeOutline({{-3, -1}, {12, 2}, {5, 30}}, 10, 20);
    EXPECT_EQ(outline.minX, 0.0f);
    EXPECT_EQ(outline.minY, 0.0f);
    EXPECT_EQ(outline.maxX, 10.0f);
    EXPECT_EQ(outline.maxY, 20.0f);
}

TEST(Outline, ClipToBoundsCutsAtTheImageEdge)
{
    Outline outline = MakeOutline({{-2, 0}, {4, 0}, {4, 4}, {-2, 4}}, 10, 10);
    outline.ClipToBoundsAll();
    EXPECT_DOUBLE_EQ(ShoelaceArea(outline.points), 16.0);
    for (const OutlinePoint& p : outline.points)
        EXPECT_GE(p.position.x, 0.0f);
}

TEST(Outline, SimplifyLeavesFourPointsAlone)
{
    for (int mode : {1, 2})
    {
        Outline outline = MakeOutline({{1, 1}, {5, 1}, {5, 5}, {1, 5}});
        outline.Simplify(mode, 1.0f);
        ASSERT_EQ(outline.points.size(), 4u);
        EXPECT_EQ(outline.points[2].position, Vector2f(5, 5));
    }
}

TEST(Outline, CollapseGrowsAnOuterOutlineWithoutCrossing)
{
    const std::vector<Vector2f> ring = Blob(60, 30.0f, 6.0f);
    const double original = ShoelaceArea(MakePoints(ring));
    for (float reduction : {0.0f, 0.5f, 0.9f})
    {
        Outline outline = MakeOutline(ring);
        outline.Simplify(kOutlineSimplifyCollapse, reduction);
        EXPECT_LT(outline.points.size(), ring.size()) << "reduction " << reduction;
        EXPECT_GE(ShoelaceArea(outline.points), original - 1e-3) << "reduction " << reduction;
        EXPECT_FALSE(SelfIntersects(outline.points)) << "reduction " << reduction;
    }
}

TEST(Outline, CollapseOfAHoleReachesTheTargetAndOnlyShrinksIt)
{
    std::vector<Vector2f> ring = Blob(40, 20.0f, 4.0f);
    std::reverse(ring.begin(), ring.end());
    const double original = -ShoelaceArea(MakePoints(ring));
    struct Case
    {
        float reduction;
        size_t expected;
    };
    // The count before a removal is tested, so a run ends one vertex below the target (at least 5),
    // and a reduction of 0 still removes one vertex.
    const Case cases[] = {{0.0f, 39}, {0.5f, 19}, {0.75f, 9}, {1.0f, 4}};
    for (const Case& c : cases)
    {
        Outline hole = MakeOutline(ring);
        hole.sign = kOutlineSignHole;
        hole.Simplify(kOutlineSimplifyCollapse, c.reduction);
        EXPECT_EQ(hole.points.size(), c.expected) << "reduction " << c.reduction;
        EXPECT_LE(-ShoelaceArea(hole.points), original + 1e-3) << "reduction " << c.reduction;
        EXPECT_FALSE(SelfIntersects(hole.points)) << "reduction " << c.reduction;
    }
    // Every simplification starts again from the source points.
    Outline hole = MakeOutline(ring);
    hole.sign = kOutlineSignHole;
    hole.Simplify(kOutlineSimplifyCollapse, 1.0f);
    hole.Simplify(kOutlineSimplifyCollapse, 0.0f);
    EXPECT_EQ(hole.points.size(), 39u);
}

TEST(Outline, SelectionKeepsTheTargetCountOfSourcePointsInOrder)
{
    const std::vector<Vector2f> ring = Blob(40, 30.0f, 6.0f);
    Outline outline = MakeOutline(ring);
    outline.Simplify(2, 0.75f);
    ASSERT_EQ(outline.points.size(), 10u);
    size_t next = 0;
    for (const OutlinePoint& p : outline.points)
    {
        while (next < ring.size() && !(ring[next] == p.position))
            ++next;
        ASSERT_LT(next, ring.size()) << "points must be source points in source order";
        ++next;
    }
}

TEST(Outline, NormalsPointOutwardOnACounterClockwiseSquare)
{
    Outline outline = MakeOutline({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    ASSERT_TRUE(outline.ComputeNormal(0));
    EXPECT_NEAR(outline.points[0].normal.x, -0.70710678f, 1e-6f);
    EXPECT_NEAR(outline.points[0].normal.y, -0.70710678f, 1e-6f);
    ASSERT_TRUE(outline.ComputeSide(0));
    EXPECT_EQ(outline.points[0].side, -1); // convex corner of an outer outline
    Outline pair = MakeOutline({{0, 0}, {1, 0}});
    EXPECT_FALSE(pair.ComputeNormal(0));
    EXPECT_FALSE(pair.ComputeSide(0));
}
} // namespace
