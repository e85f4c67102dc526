// The built-in primitive shapes: their sizes, their normals, that every triangle faces the way
// its normals point (clockwise front faces), and that the closed shapes have no holes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "Tools/DataWriter/Writer/PrimitiveGeometry.h"

namespace
{
struct ShapeCase
{
    PrimitiveShape shape;
    const char* name;
    Vector3f min, max;
    bool closed;
};

const ShapeCase kShapes[] = {
    {PrimitiveShape::kSphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {PrimitiveShape::kCapsule, "capsule", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
    {PrimitiveShape::kCylinder, "cylinder", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
    {PrimitiveShape::kCube, "cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {PrimitiveShape::kPlane, "plane", {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, false},
    {PrimitiveShape::kQuad, "quad", {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, false},
};

// Positions rounded so that vertices split along hard edges and seams count as one point.
std::tuple<long, long, long> PointKey(const Vector3f& p)
{
    return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}
} // namespace

TEST(PrimitiveGeometry, EachShapeHasItsSizeUnitNormalsAndIndicesInRange)
{
    for (const ShapeCase& row : kShapes)
    {
        SCOPED_TRACE(row.name);
        const PrimitiveGeometry geometry = BuildPrimitiveGeometry(row.shape);
        ASSERT_FALSE(geometry.positions.empty());
        ASSERT_EQ(geometry.normals.size(), geometry.positions.size());
        ASSERT_EQ(geometry.uvs.size(), geometry.positions.size());
        ASSERT_EQ(geometry.indices.size() % 3, 0u);
        Vector3f low = geometry.positions[0], high = geometry.positions[0];
        for (size_t i = 0; i < geometry.positions.size(); ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                low[axis] = std::min(low[axis], geometry.positions[i][axis]);
                high[axis] = std::max(high[axis], geometry.positions[i][axis]);
            }
            EXPECT_NEAR(Magnitude(geometry.normals[i]), 1.0f, 1e-5f) << i;
            EXPECT_GE(geometry.uvs[i].x, 0.0f);
            EXPECT_LE(geometry.uvs[i].x, 1.0f);
            EXPECT_GE(geometry.uvs[i].y, 0.0f);
            EXPECT_LE(geometry.uvs[i].y, 1.0f);
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(low[axis], row.min[axis], 1e-5f) << axis;
            EXPECT_NEAR(high[axis], row.max[axis], 1e-5f) << axis;
        }
        for (std::uint16_t index : geometry.indices)
            ASSERT_LT(index, geometry.positions.size());
    }
}

TEST(PrimitiveGeometry, EveryTriangleFacesAlongItsNormalsAndNoneIsDegenerate)
{
    for (const ShapeCase& row : kShapes)
    {
        SCOPED_TRACE(row.name);
        const PrimitiveGeometry g = BuildPrimitiveGeometry(row.shape);
        for (size_t t = 0; t < g.indices.size(); t += 3)
        {
            const std::uint16_t a = g.indices[t], b = g.indices[t + 1], c = g.indices[t + 2];
            const Vector3f face = Cross(g.positions[b] - g.positions[a], g.positions[c] - g.positions[a]);
            ASSERT_GT(Magnitude(face), 1e-7f) << "triangle " << t / 3;
            const Vector3f normal = g.normals[a] + g.normals[b] + g.normals[c];
            EXPECT_GT(Dot(face, normal), 0.0f) << "triangle " << t / 3;
        }
    }
}

TEST(PrimitiveGeometry, ClosedShapesShareEveryEdgeBetweenTwoTrianglesOfOppositeDirection)
{
    for (const ShapeCase& row : kShapes)
    {
        if (!row.closed)
            continue;
        SCOPED_TRACE(row.name);
        const PrimitiveGeometry g = BuildPrimitiveGeometry(row.shape);
        // Directed edges between welded points: each must appear once, with its reverse once.
        std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> edges;
        for (size_t t = 0; t < g.indices.size(); t += 3)
            for (int e = 0; e < 3; ++e)
                ++edges[{PointKey(g.positions[g.indices[t + e]]),
                         PointKey(g.positions[g.indices[t + (e + 1) % 3]])}];
        for (const auto& [edge, count] : edges)
        {
            EXPECT_EQ(count, 1);
            const auto reverse = edges.find({edge.second, edge.first});
            EXPECT_TRUE(reverse != edges.end() && reverse->second == 1);
        }
    }
}
