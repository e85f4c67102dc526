#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Geometry/ConvexPolygonClipping.h"

namespace
{
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Keeps x >= 0.
const Plane kKeepPositiveX(Vector3f(1, 0, 0), 0.0f);

TEST(ConvexPolygonClipping, WhollyInsideComesBackRotatedAndWhollyOutsideVanishes)
{
    const Vector3f triangle[3] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)};
    Vector3f clipped[6], cuts[kMaxPolygonCutPoints];
    uint8_t count = 0, cutCount = 0;
    ASSERT_TRUE(ClipPolygonByPlane(3, triangle, kKeepPositiveX, count, clipped, cutCount, cuts));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(clipped[0], triangle[1]);
    EXPECT_EQ(clipped[1], triangle[2]);
    EXPECT_EQ(clipped[2], triangle[0]);
    EXPECT_EQ(cutCount, 0);

    const Plane keepNegativeX(Vector3f(-1, 0, 0), -0.5f);
    EXPECT_FALSE(ClipPolygonByPlane(3, triangle, keepNegativeX, count, clipped, cutCount, cuts));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cutCount, 0);

    // Fewer than three vertices is not a polygon.
    count = 9;
    EXPECT_FALSE(ClipPolygonByPlane(2, triangle, kKeepPositiveX, count, clipped, cutCount, cuts));
    EXPECT_EQ(count, 0);
}

TEST(ConvexPolygonClipping, SquareCutThroughTheMiddleRecordsItsCutsInOrder)
{
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0),
                                Vector3f(-1, 1, 0)};
    Vector3f clipped[8], cuts[kMaxPolygonCutPoints];
    uint8_t count = 0;
    uint8_t cutCount = 1; // the list keeps growing across calls
    cuts[0] = Vector3f(9, 9, 9);
    ASSERT_TRUE(ClipPolygonByPlane(4, square, kKeepPositiveX, count, clipped, cutCount, cuts));
    ASSERT_EQ(count, 4);
    ExpectNear(clipped[0], Vector3f(0, -1, 0));
    ExpectNear(clipped[1], Vector3f(1, -1, 0));
    ExpectNear(clipped[2], Vector3f(1, 1, 0));
    ExpectNear(clipped[3], Vector3f(0, 1, 0));
    ASSERT_EQ(cutCount, 3);
    EXPECT_EQ(cuts[0], Vector3f(9, 9, 9));
    ExpectNear(cuts[1], Vector3f(0, -1, 0));
    ExpectNear(cuts[2], Vector3f(0, 1, 0));
}

TEST(ConvexPolygonClipping, VertexOnThePlaneStaysWithoutACrossing)
{
    const Vector3f triangle[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    Vector3f clipped[6], cuts[kMaxPolygonCutPoints];
    uint8_t count = 0, cutCount = 0;
    ASSERT_TRUE(ClipPolygonByPlane(3, triangle, kKeepPositiveX, count, clipped, cutCount, cuts));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(cutCount, 0);
}

TEST(ConvexPolygonClipping, PointRunThatIsNotConvexCanGainAVertexPerEdge)
{
    // Zigzagging across the plane: every edge crosses it.
    const Vector3f zigzag[4] = {Vector3f(1, 0, 0), Vector3f(-1, 1, 0), Vector3f(1, 2, 0), Vector3f(-1, 3, 0)};
    Vector3f clipped[8], cuts[kMaxPolygonCutPoints];
    uint8_t count = 0, cutCount = 0;
    ASSERT_TRUE(ClipPolygonByPlane(4, zigzag, kKeepPositiveX, count, clipped, cutCount, cuts));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(cutCount, 4);
    for (int i = 0; i < count; ++i)
        EXPECT_GE(clipped[i].x, -1e-6f);
}

TEST(ConvexPolygonClipping, ScreenRectCoversTheKeptPartsAndIsClamped)
{
    Matrix4x4f identity;
    identity.SetIdentity();

    // No polygons: only the clamps apply, z is left alone.
    MinMaxAABB wide(Vector3f(-5, -5, -5), Vector3f(5, 5, 5));
    CalculateClippedPolygonsScreenRect(nullptr, nullptr, 0, kKeepPositiveX, identity, wide);
    ExpectNear(wide.m_Min, Vector3f(-1, -1, -5));
    ExpectNear(wide.m_Max, Vector3f(1, 1, 5));

    // A square across the plane and a triangle wholly cut away.
    const Vector3f vertices[7] = {Vector3f(-0.5f, -0.25f, 0.1f),
                                  Vector3f(0.5f, -0.25f, 0.1f),
                                  Vector3f(0.5f, 0.75f, 0.2f),
                                  Vector3f(-0.5f, 0.75f, 0.2f),
                                  Vector3f(-3, 0, 0),
                                  Vector3f(-2, 0, 0),
                                  Vector3f(-2, 1, 0)};
    const uint8_t counts[2] = {4, 3};
    MinMaxAABB rect;
    CalculateClippedPolygonsScreenRect(vertices, counts, 2, kKeepPositiveX, identity, rect);
    ExpectNear(rect.m_Min, Vector3f(0, -0.25f, 0.1f));
    ExpectNear(rect.m_Max, Vector3f(0.5f, 0.75f, 0.2f));

    // A perspective divide by w = z; the far-out x is clamped to 1.
    Matrix4x4f perspective;
    perspective.SetIdentity();
    perspective.Get(3, 3) = 0.0f;
    perspective.Get(3, 2) = 1.0f;
    const Vector3f far[3] = {Vector3f(4, 1, 2), Vector3f(6, 1, 2), Vector3f(4, 2, 4)};
    const uint8_t farCount = 3;
    MinMaxAABB projected;
    CalculateClippedPolygonsScreenRect(far, &farCount, 1, kKeepPositiveX, perspective, projected);
    ExpectNear(projected.m_Min, Vector3f(1, 0.5f, 1));
    ExpectNear(projected.m_Max, Vector3f(1, 0.5f, 1));

    // A vertex with w = 0 counts as the origin.
    const Vector3f atZero[3] = {Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, 0.25f, 1)};
    MinMaxAABB withOrigin;
    CalculateClippedPolygonsScreenRect(atZero, &farCount, 1, kKeepPositiveX, perspective, withOrigin);
    ExpectNear(withOrigin.m_Min, Vector3f(0, 0, 0));
    ExpectNear(withOrigin.m_Max, Vector3f(0.5f, 0.5f, 1));
}

// A slice from near square [-h, h] at z0 to far square [-H, H] at z1.
void MakeSlice(Vector3f slice[8], float h, float z0, float bigH, float z1)
{
    const float xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        slice[i] = Vector3f(xs[i] * h, ys[i] * h, z0);
        slice[i + 4] = Vector3f(xs[i] * bigH, ys[i] * bigH, z1);
    }
}

bool InsideBox(const Vector3f& p, const MinMaxAABB& box, float tolerance)
{
    for (int a = 0; a < 3; ++a)
        if (p[a] < box.m_Min[a] - tolerance || p[a] > box.m_Max[a] + tolerance)
            return false;
    return true;
}

TEST(ConvexPolygonClipping, SliceInsideTheBoxKeepsItsQuadsEachFollowedByItsExtrusion)
{
    Vector3f slice[8];
    MakeSlice(slice, 1, 1, 2, 3);
    const MinMaxAABB box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    dynamic_array<Vector3f> out(kMemGeometry);
    ASSERT_TRUE(ClipAndExtrudeFrustumSlice(slice, Vector3f(0, 0, 1), box, out));
    ASSERT_EQ(out.size(), 48u);
    for (size_t i = 0; i < out.size(); i += 2)
    {
        // Extruded against +z to the box's min z face.
        EXPECT_EQ(out[i + 1].x, out[i].x);
        EXPECT_EQ(out[i + 1].y, out[i].y);
        EXPECT_FLOAT_EQ(out[i + 1].z, -10.0f);
    }
    // The six faces, each rotated by one by the clipper's first-edge rule, six times over.
    bool found[8] = {};
    for (size_t i = 0; i < out.size(); i += 2)
        for (int c = 0; c < 8; ++c)
            found[c] = found[c] || out[i] == slice[c];
    for (bool f : found)
        EXPECT_TRUE(f);
}

TEST(ConvexPolygonClipping, SliceOutsideTheBoxAppendsNothing)
{
    Vector3f slice[8];
    MakeSlice(slice, 1, 20, 2, 30);
    const MinMaxAABB box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    dynamic_array<Vector3f> out(kMemGeometry);
    out.push_back(Vector3f(7, 7, 7));
    ASSERT_TRUE(ClipAndExtrudeFrustumSlice(slice, Vector3f(0, 0, 1), box, out));
    ASSERT_EQ(out.size(), 1u);
}

TEST(ConvexPolygonClipping, SliceCutByTheBoxStaysInsideAndExtrudesToItsBoundary)
{
    Vector3f slice[8];
    MakeSlice(slice, 1, 1, 8, 12);
    const MinMaxAABB box(Vector3f(-4, -3, 0), Vector3f(5, 6, 7));
    dynamic_array<Vector3f> out(kMemGeometry);
    // Against +x: rays run towards -x, the y and z slabs never narrow.
    ASSERT_TRUE(ClipAndExtrudeFrustumSlice(slice, Vector3f(1, 0, 0), box, out));
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.size() % 2, 0u);
    for (size_t i = 0; i < out.size(); i += 2)
    {
        EXPECT_TRUE(InsideBox(out[i], box, 1e-4f)) << i;
        EXPECT_FLOAT_EQ(out[i + 1].x, -4.0f) << i;
        EXPECT_EQ(out[i + 1].y, out[i].y);
        EXPECT_EQ(out[i + 1].z, out[i].z);
    }
    // The cut reaches the box's far face z = 7, where the slice is wider than the box.
    bool touchesMaxZ = false;
    for (size_t i = 0; i < out.size(); i += 2)
        touchesMaxZ = touchesMaxZ || std::fabs(out[i].z - 7.0f) < 1e-4f;
    EXPECT_TRUE(touchesMaxZ);
}
} // namespace
