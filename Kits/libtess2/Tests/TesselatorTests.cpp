#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Kits/libtess2/tesselator.h"

namespace
{
struct P
{
    float x, y;
};

struct Result
{
    int status = 0;
    std::vector<P> vertices;
    std::vector<int> elements;
};

Result Tessellate(const std::vector<std::vector<P>>& contours, int winding = TESS_WINDING_NONZERO,
                  int polySize = 3)
{
    Result result;
    TESStesselator* tess = tessNewTess(nullptr);
    EXPECT_NE(tess, nullptr);
    for (const std::vector<P>& c : contours)
        tessAddContour(tess, 2, c.data(), sizeof(P), static_cast<int>(c.size()));
    result.status = tessTesselate(tess, winding, TESS_POLYGONS, polySize, 2, nullptr);
    const TESSreal* v = tessGetVertices(tess);
    for (int i = 0; i < tessGetVertexCount(tess); ++i)
        result.vertices.push_back(P{v[2 * i], v[2 * i + 1]});
    const TESSindex* e = tessGetElements(tess);
    result.elements.assign(e, e + 3 * tessGetElementCount(tess));
    tessDeleteTess(tess);
    return result;
}

double TriangleArea(const P& a, const P& b, const P& c)
{
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

// Sum of the triangles' signed areas; every triangle must be counter-clockwise and non-degenerate.
double CoveredArea(const Result& r)
{
    double sum = 0.0;
    for (size_t i = 0; i + 2 < r.elements.size(); i += 3)
    {
        const double a = TriangleArea(r.vertices[r.elements[i]], r.vertices[r.elements[i + 1]],
                                      r.vertices[r.elements[i + 2]]);
        EXPECT_GT(a, 0.0) << "triangle " << i / 3;
        sum += a;
    }
    return sum;
}

bool AnyTriangleCovers(const Result& r, P q)
{
    for (size_t i = 0; i + 2 < r.elements.size(); i += 3)
    {
        const P& a = r.vertices[r.elements[i]];
        const P& b = r.vertices[r.elements[i + 1]];
        const P& c = r.vertices[r.elements[i + 2]];
        if (TriangleArea(a, b, q) > 0 && TriangleArea(b, c, q) > 0 && TriangleArea(c, a, q) > 0)
            return true;
    }
    return false;
}

std::vector<P> Square(float x0, float y0, float size, bool clockwise = false)
{
    std::vector<P> s = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (clockwise)
        std::swap(s[1], s[3]);
    return s;
}

TEST(Tesselator, SquareGivesTwoTrianglesOverItsFourCorners)
{
    const Result r = Tessellate({Square(0, 0, 2)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.vertices.size(), 4u);
    ASSERT_EQ(r.elements.size(), 6u);
    EXPECT_DOUBLE_EQ(CoveredArea(r), 4.0);
}

TEST(Tesselator, ClockwiseContourAloneIsStillFilled)
{
    const Result r = Tessellate({Square(0, 0, 3, true)});
    ASSERT_EQ(r.elements.size(), 6u);
    EXPECT_DOUBLE_EQ(CoveredArea(r), 9.0);
}

TEST(Tesselator, OppositeContourInsideIsAHole)
{
    const Result r = Tessellate({Square(0, 0, 10), Square(3, 3, 4, true)});
    EXPECT_DOUBLE_EQ(CoveredArea(r), 100.0 - 16.0);
    EXPECT_FALSE(AnyTriangleCovers(r, P{5, 5}));
    EXPECT_TRUE(AnyTriangleCovers(r, P{1, 5}));
    EXPECT_TRUE(AnyTriangleCovers(r, P{8.5f, 5}));
}

TEST(Tesselator, SeveralHolesAndAnIslandInsideAHole)
{
    const Result r = Tessellate({Square(0, 0, 20), Square(2, 2, 6, true), Square(12, 2, 6, true),
                                 Square(12, 12, 4, true), Square(4, 4, 2)});
    EXPECT_DOUBLE_EQ(CoveredArea(r), 400.0 - 36.0 - 36.0 - 16.0 + 4.0);
    EXPECT_FALSE(AnyTriangleCovers(r, P{3, 3}));
    EXPECT_TRUE(AnyTriangleCovers(r, P{5.3f, 4.6f}));
    EXPECT_FALSE(AnyTriangleCovers(r, P{15, 5}));
    EXPECT_FALSE(AnyTriangleCovers(r, P{14, 14}));
    EXPECT_TRUE(AnyTriangleCovers(r, P{10.3f, 9.4f}));
}

TEST(Tesselator, NestedContoursOfTheSameOrientationUnite)
{
    // Winding 2 inside the inner square is still nonzero: the inner contour bounds nothing.
    const Result r = Tessellate({Square(0, 0, 10), Square(3, 3, 4)});
    EXPECT_DOUBLE_EQ(CoveredArea(r), 100.0);
    EXPECT_TRUE(AnyTriangleCovers(r, P{5.3f, 4.6f}));
}

TEST(Tesselator, SquaresTouchingAtACornerAreBothFilled)
{
    const Result r = Tessellate({Square(0, 0, 2), Square(2, 2, 2)});
    EXPECT_DOUBLE_EQ(CoveredArea(r), 8.0);
}

TEST(Tesselator, HoleTouchingTheOuterBoundary)
{
    // The notch's left side lies on the outer square's left edge.
    const Result r = Tessellate({Square(0, 0, 6), {{0, 2}, {0, 4}, {3, 4}, {3, 2}}});
    EXPECT_DOUBLE_EQ(CoveredArea(r), 36.0 - 6.0);
    EXPECT_FALSE(AnyTriangleCovers(r, P{1.5f, 3}));
}

TEST(Tesselator, ConcaveStarPolygonsCoverTheirArea)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> radius(1.0f, 10.0f);
    for (int round = 0; round < 50; ++round)
    {
        const int n = 3 + round;
        std::vector<P> star;
        for (int i = 0; i < n; ++i)
        {
            const float angle = 6.2831853f * i / n;
            const float r = std::round(radius(rng) * 8.0f) / 8.0f;
            star.push_back(P{r * std::cos(angle), r * std::sin(angle)});
        }
        double area = 0.0;
        for (int i = 0, j = n - 1; i < n; j = i++)
            area += 0.5 * (double(star[j].x) * star[i].y - double(star[i].x) * star[j].y);
        const Result r = Tessellate({star});
        EXPECT_EQ(r.elements.size(), 3u * (n - 2)) << "n " << n;
        EXPECT_NEAR(CoveredArea(r), area, 1e-3 * area) << "n " << n;
    }
}

TEST(Tesselator, DegenerateInputGivesNoElements)
{
    const std::vector<std::vector<P>> cases[] = {
        {},
        {{{0, 0}, {1, 1}}},
        {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{{1, 1}, {1, 1}, {1, 1}}},
    };
    for (const auto& contours : cases)
    {
        const Result r = Tessellate(contours);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.elements.empty());
    }
}

TEST(Tesselator, UnsupportedOptionsFailWithNoElements)
{
    EXPECT_EQ(Tessellate({Square(0, 0, 1)}, TESS_WINDING_ODD).status, 0);
    const Result quads = Tessellate({Square(0, 0, 1)}, TESS_WINDING_NONZERO, 4);
    EXPECT_EQ(quads.status, 0);
    EXPECT_TRUE(quads.elements.empty());
    TESSalloc* custom = reinterpret_cast<TESSalloc*>(&custom);
    EXPECT_EQ(tessNewTess(custom), nullptr);
}
} // namespace
