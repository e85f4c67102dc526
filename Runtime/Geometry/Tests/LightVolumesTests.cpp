#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Geometry/LightVolumes.h"
#include "Runtime/Geometry/Tests/GeometryTestHelpers.h"

namespace
{
// Apex at origin, looking along +z, base 2 x 1 half-size at distance 4.
LightFrustum Pyramid(const Vector3f& origin, float nearDistance = 0.0f)
{
    return LightFrustum(origin, Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 2.0f, 1.0f,
                        nearDistance, 4.0f);
}

TEST(ClassifyPoints, SidesOfAPlane)
{
    dynamic_array<Vector3f> points;
    const Vector3f origin(0, 0, 0), normal(0, 1, 0);
    EXPECT_EQ(ClassifyPointsAgainstPlane(points, origin, normal), 1);
    points.push_back(Vector3f(1, 0, 0));
    points.push_back(Vector3f(-3, 0, 2));
    EXPECT_EQ(ClassifyPointsAgainstPlane(points, origin, normal), 1); // all on the plane
    points.push_back(Vector3f(0, -1, 0));
    EXPECT_EQ(ClassifyPointsAgainstPlane(points, origin, normal), -1);
    points.push_back(Vector3f(0, 2, 0));
    EXPECT_EQ(ClassifyPointsAgainstPlane(points, origin, normal), 0);
    EXPECT_EQ(ClassifyPointsAgainstPlane(points, Vector3f(0, -5, 0), normal), 1);
}

TEST(LightFrustumShape, VerticesAndEdgesWithAndWithoutANearCut)
{
    dynamic_array<Vector3f> vertices;
    vertices.push_back(Vector3f(9, 9, 9)); // appended to, not replaced
    Pyramid(Vector3f(0, 0, 0)).GetVertices(vertices);
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[1], Vector3f(-2, -1, 4));
    EXPECT_EQ(vertices[2], Vector3f(-2, 1, 4));
    EXPECT_EQ(vertices[3], Vector3f(2, -1, 4));
    EXPECT_EQ(vertices[4], Vector3f(2, 1, 4));
    EXPECT_EQ(vertices[5], Vector3f(0, 0, 0));

    dynamic_array<Vector3f> cut;
    const LightFrustum truncated = Pyramid(Vector3f(0, 0, 0), 1.0f);
    truncated.GetVertices(cut);
    ASSERT_EQ(cut.size(), 8u);
    EXPECT_EQ(cut[0], Vector3f(-2, -1, 4));
    EXPECT_EQ(cut[1], Vector3f(-0.5f, -0.25f, 1));
    EXPECT_EQ(cut[6], Vector3f(2, 1, 4));
    EXPECT_EQ(cut[7], Vector3f(0.5f, 0.25f, 1));

    EXPECT_EQ(Pyramid(Vector3f(0, 0, 0)).GetEdgeCount(), 8);
    EXPECT_EQ(truncated.GetEdgeCount(), 12);
    Vector3f start, along;
    truncated.GetEdge(0, start, along);
    EXPECT_EQ(start, Vector3f(-2, -1, 4));
    EXPECT_EQ(along, Vector3f(-2, -1, 4));
    truncated.GetEdge(5, start, along); // base edge from corner 1 (+x -y) along +y
    EXPECT_EQ(start, Vector3f(2, -1, 4));
    EXPECT_EQ(along, Vector3f(0, 1, 0));
    truncated.GetEdge(10, start, along); // near edge from corner 2 along -x
    EXPECT_EQ(start, Vector3f(0.5f, 0.25f, 1));
    EXPECT_EQ(along, Vector3f(-1, 0, 0));
}

float SampledSqrDistance(const LightFrustum& shape, const Vector3f& q)
{
    // Nearest of a dense set of points on the surface (exact at the apex, the corners and the edges),
    // which holds the nearest point of the solid for any point outside it.
    float best = std::numeric_limits<float>::max();
    const int steps = 80;
    const float zStart = shape.HasNearCut() ? shape.nearDistance : 0.0f;
    for (int k = 0; k <= steps; ++k)
    {
        const float z = zStart + (shape.farDistance - zStart) * k / steps;
        const float scale = z / shape.farDistance;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; j <= steps; j += (k == 0 || k == steps || i == 0 || i == steps) ? 1 : steps)
            {
                const float x = (2.0f * i / steps - 1.0f) * shape.rightExtent * scale;
                const float y = (2.0f * j / steps - 1.0f) * shape.upExtent * scale;
                best = std::min(best, SqrMagnitude(shape.origin + Vector3f(x, y, z) - q));
            }
    }
    return best;
}

TEST(LightFrustumShape, SqrDistanceIsZeroInsideAndExactOutside)
{
    const Vector3f origin(1, 2, 3);
    const LightFrustum shape = Pyramid(origin);
    EXPECT_EQ(shape.SqrDistanceToPoint(origin), 0.0f);
    EXPECT_EQ(shape.SqrDistanceToPoint(origin + Vector3f(0.5f, -0.5f, 4)), 0.0f); // on the base
    EXPECT_EQ(shape.SqrDistanceToPoint(origin + Vector3f(0.1f, 0.1f, 2)), 0.0f);
    EXPECT_FLOAT_EQ(shape.SqrDistanceToPoint(origin + Vector3f(0, 0, 7)), 9.0f);  // 3 past the base
    EXPECT_FLOAT_EQ(shape.SqrDistanceToPoint(origin + Vector3f(0, 0, -2)), 4.0f); // behind the apex
    EXPECT_FLOAT_EQ(shape.SqrDistanceToPoint(origin + Vector3f(3, 2, 5)), 3.0f);  // past a base corner

    std::mt19937 rng(17);
    for (const float nearDistance : {0.0f, 1.5f})
    {
        const LightFrustum solid = Pyramid(origin, nearDistance);
        for (int i = 0; i < 60; ++i)
        {
            const Vector3f q = origin + RandomVector(rng, -6, 6) + Vector3f(0, 0, 2);
            const float exact = solid.SqrDistanceToPoint(q);
            const Vector3f local = q - origin;
            const float scale = local.z / solid.farDistance;
            const bool inside = local.z >= nearDistance && local.z <= solid.farDistance &&
                                std::fabs(local.x) <= solid.rightExtent * scale &&
                                std::fabs(local.y) <= solid.upExtent * scale;
            if (inside)
            {
                ASSERT_EQ(exact, 0.0f) << i;
                continue;
            }
            const float sampled = SampledSqrDistance(solid, q);
            ASSERT_LE(exact, sampled + 1e-4f) << nearDistance << " " << i;
            ASSERT_NEAR(std::sqrt(exact), std::sqrt(sampled), 0.06f) << nearDistance << " " << i;
        }
    }
}

TEST(LightFrustumShape, SphereTouchingTheBaseDoesNotIntersect)
{
    const LightFrustum shape = Pyramid(Vector3f(0, 0, 0));
    LightVolume volume{};
    volume.sphere = Sphere(Vector3f(0, 0, 6), 2.0f);
    EXPECT_FALSE(shape.IntersectsSphere(volume));
    volume.sphere.radius = 2.01f;
    EXPECT_TRUE(shape.IntersectsSphere(volume));

    LightVolume other{};
    other.sphere = Sphere(Vector3f(0, 0, 10), 2.0f);
    EXPECT_FALSE(
        IntersectLightVolumeSpheres(volume, LightVolume{Sphere(Vector3f(0, 0, 10.01f), 2.0f), {}, 0}));
    other.sphere = Sphere(Vector3f(0, 0, 10), 1.99f);
    volume.sphere.radius = 2.0f;
    EXPECT_FALSE(IntersectLightVolumeSpheres(volume, LightVolume{Sphere(Vector3f(0, 0, 10), 2.0f), {}, 0}));
    EXPECT_TRUE(IntersectLightVolumeSpheres(volume, LightVolume{Sphere(Vector3f(0, 0, 9.99f), 2.0f), {}, 0}));
}

TEST(LightFrustumShape, OverlappingTouchingAndEdgeSeparatedPyramids)
{
    const LightFrustum a = Pyramid(Vector3f(0, 0, 0));
    EXPECT_TRUE(a.IntersectsFrustum(Pyramid(Vector3f(1, 0, 1))));
    EXPECT_TRUE(a.IntersectsFrustum(Pyramid(Vector3f(0, 0, 2), 1.0f)));
    // The second's apex sits on the first's base: every vertex on or beyond the base plane.
    EXPECT_FALSE(a.IntersectsFrustum(Pyramid(Vector3f(0, 0, 4))));
    EXPECT_FALSE(a.IntersectsFrustum(Pyramid(Vector3f(0, 0, 4.5f))));

    // A pyramid turned sideways next to the first: the two side faces lean past each other so that
    // no face of either separates them; only an axis made from two edges does.
    const LightFrustum sideways(Vector3f(5.0f, 0, 3.0f), Vector3f(0, 0, 1), Vector3f(0, 1, 0),
                                Vector3f(-1, 0, 0), 1.0f, 1.0f, 0.0f, 2.0f);
    dynamic_array<Vector3f> va, vb;
    a.GetVertices(va);
    sideways.GetVertices(vb);
    float minDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i < vb.size(); ++i)
        minDistance = std::min(minDistance, a.SqrDistanceToPoint(vb[i]));
    EXPECT_GT(minDistance, 0.0f); // no vertex of one inside the other
    EXPECT_FALSE(a.IntersectsFrustum(sideways));
    EXPECT_FALSE(sideways.IntersectsFrustum(a));
}

TEST(SpotLight, BoundingSphereAndPyramidFollowTheLightMatrix)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    LightVolume volume{};
    volume.hasFrustum = 1;
    CalculateSpotLightBoundingSphere(m, volume, 10.0f, 1.0f);
    EXPECT_TRUE(Near3(volume.sphere.center, Vector3f(1, 2, 13), 1e-5f));
    EXPECT_FLOAT_EQ(volume.sphere.radius, 10.0f);
    EXPECT_EQ(volume.hasFrustum, 1);

    // A narrower cone: the sphere passes through the apex and the rim.
    CalculateSpotLightBoundingSphere(m, volume, 10.0f, 4.0f);
    const Vector3f apex(1, 2, 3), rim(1 + 2.5f, 2, 13);
    EXPECT_NEAR(Magnitude(apex - volume.sphere.center), volume.sphere.radius, 1e-4f);
    EXPECT_NEAR(Magnitude(rim - volume.sphere.center), volume.sphere.radius, 1e-4f);

    Vector3f pyramid[5];
    CalculateSpotLightPyramid(m, pyramid, 10.0f, 2.0f);
    EXPECT_EQ(pyramid[0], apex);
    EXPECT_TRUE(Near3(pyramid[1], Vector3f(-4, -3, 13), 1e-5f));
    EXPECT_TRUE(Near3(pyramid[2], Vector3f(6, -3, 13), 1e-5f));
    EXPECT_TRUE(Near3(pyramid[3], Vector3f(6, 7, 13), 1e-5f));
    EXPECT_TRUE(Near3(pyramid[4], Vector3f(-4, 7, 13), 1e-5f));
}
} // namespace
