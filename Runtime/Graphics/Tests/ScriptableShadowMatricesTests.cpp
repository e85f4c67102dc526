// Shadow-map matrices of scripted culling: every refusal leaves identity matrices and an empty
// sphere; spot and point lights get their near and far planes and per-face views and planes; a
// directional split covers its fraction of the shadowed view and its eye sits on whole texels.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Graphics/ScriptableShadowMatrices.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/CubemapFaces.h"

namespace
{
struct ShadowCullFixture : ::testing::Test
{
    SharedLightData spot, point, directional, noShadowSpot;
    CullResults results;

    // Active lights: 0 spot, 1 point, 2 directional, 3 a spot without shadow data. Entries 0 to 2
    // hold casters in the box (-5, 0, -25) to (5, 2, -5).
    void SetUp() override
    {
        spot.type = kLightSpot;
        point.type = kLightPoint;
        point.localToWorld.SetTranslate(Vector3f(1, 2, 3));
        directional.type = kLightDirectional;
        // Axes X = (1, 0, 0), Y = (0, c, s), Z = (0, -s, c): shining down and forward at 60 degrees.
        const float c = 0.5f, s = 0.8660254f;
        directional.localToWorld.SetPositionAndBasis(Vector3f(0, 10, 0), Vector3f(1, 0, 0), Vector3f(0, c, s),
                                                     Vector3f(0, -s, c));
        noShadowSpot.type = kLightSpot;
        const SharedLightData* lights[] = {&spot, &point, &directional, &noShadowSpot};
        for (int i = 0; i < 4; ++i)
        {
            ActiveLight active;
            active.light = lights[i];
            active.shadowCullingIndex = i < 3 ? i : -1;
            results.activeLights.push_back(active);
            if (i < 3)
            {
                ShadowCasterCullingEntry entry;
                entry.casterBoundsMin = Vector3f(-5, 0, -25);
                entry.casterBoundsMax = Vector3f(5, 2, -5);
                results.shadowCullingEntries.push_back(entry);
            }
        }
        results.visibleLightCount = 4;
        // An orthographic camera looking down -Z from the origin over depths 0.5 to 10.
        ShadowCullData& camera = results.shadowCullData;
        camera.orthographic = true;
        camera.shadowProjection.SetOrtho(-1, 1, -1, 1, 0.5f, 10.0f);
        InvertMatrix4x4Full(camera.shadowProjection, camera.clipToWorld);
        camera.projectionNear = 0.5f;
        camera.projectionFar = 10.0f;
        camera.cameraNear = 0.5f;
        camera.shadowDistance = 8.0f;
    }
};

void ExpectRefused(bool result, const Matrix4x4f& view, const Matrix4x4f& proj, const ShadowSplitData& split)
{
    EXPECT_FALSE(result);
    EXPECT_TRUE(view.IsIdentity(0.0f));
    EXPECT_TRUE(proj.IsIdentity(0.0f));
    EXPECT_EQ(split.cullingPlaneCount, 0);
    for (const Vector4f& plane : split.cullingPlanes)
        EXPECT_EQ(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z + plane.w * plane.w, 0.0f);
    EXPECT_EQ(split.cullingSphere.w, -std::numeric_limits<float>::infinity());
}

// Outputs that a refusal must overwrite.
void Scribble(Matrix4x4f& view, Matrix4x4f& proj, ShadowSplitData& split)
{
    view.SetScale(Vector3f(3, 3, 3));
    proj.SetScale(Vector3f(2, 2, 2));
    split.cullingPlaneCount = 7;
    for (Vector4f& plane : split.cullingPlanes)
        plane = Vector4f(1, 2, 3, 4);
    split.cullingSphere = Vector4f(1, 1, 1, 1);
}

// Near and far distances of a perspective projection with depth -1 at the near plane.
void PerspectiveNearFar(const Matrix4x4f& proj, float& zNear, float& zFar)
{
    zNear = proj.Get(2, 3) / (proj.Get(2, 2) - 1.0f);
    zFar = proj.Get(2, 3) / (proj.Get(2, 2) + 1.0f);
}

TEST_F(ShadowCullFixture, RefusalsLeaveIdentityMatricesAndAnEmptySphere)
{
    struct Case
    {
        const char* what;
        int kind; // 0 directional, 1 spot, 2 point
        int light, splitIndex, splitCount, resolution, face;
    };
    const Case cases[] = {
        {"directional index below 0", 0, -1, 0, 1, 1024, 0},
        {"directional index past the lights", 0, 4, 0, 1, 1024, 0},
        {"directional call on a spot light", 0, 0, 0, 1, 1024, 0},
        {"split index equal to the count", 0, 2, 2, 2, 1024, 0},
        {"negative split index", 0, 2, -1, 2, 1024, 0},
        {"five splits", 0, 2, 0, 5, 1024, 0},
        {"shadow resolution 0", 0, 2, 0, 1, 0, 0},
        {"negative shadow resolution", 0, 2, 0, 2, -512, 0},
        {"spot index past the lights", 1, 4, 0, 0, 0, 0},
        {"spot without shadow data", 1, 3, 0, 0, 0, 0},
        {"spot call on a point light", 1, 1, 0, 0, 0, 0},
        {"point face 6", 2, 1, 0, 0, 0, 6},
        {"point face -1", 2, 1, 0, 0, 0, -1},
        {"point call on a spot light", 2, 0, 0, 0, 0, 0},
        {"point index below 0", 2, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix4x4f view, proj;
        ShadowSplitData split;
        Scribble(view, proj, split);
        bool result = true;
        if (c.kind == 0)
            result = results.ComputeDirectionalShadowMatricesAndCullingPrimitives(
                c.light, c.splitIndex, c.splitCount, Vector3f(0.25f, 0.5f, 0.75f), c.resolution, 0.0f, view, proj,
                split);
        else if (c.kind == 1)
            result = results.ComputeSpotShadowMatricesAndCullingPrimitives(c.light, view, proj, split);
        else
            result = results.ComputePointShadowMatricesAndCullingPrimitives(c.light, c.face, 0.0f, view, proj, split);
        ExpectRefused(result, view, proj, split);
    }
}

TEST_F(ShadowCullFixture, ShadowIndexPastTheEntriesIsRefused)
{
    results.activeLights[0].shadowCullingIndex = 3;
    Matrix4x4f view, proj;
    ShadowSplitData split;
    ExpectRefused(results.ComputeSpotShadowMatricesAndCullingPrimitives(0, view, proj, split), view, proj, split);
}

TEST_F(ShadowCullFixture, SpotNearPlaneFollowsRangeAndShadowNearPlane)
{
    struct Case
    {
        float range, shadowNear, expectedNear;
    };
    const Case cases[] = {{5.0f, 0.02f, 0.05f}, {50.0f, 0.02f, 0.1f}, {5.0f, 0.3f, 0.3f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.range);
        spot.range = c.range;
        spot.m_Shadows.m_NearPlane = c.shadowNear;
        spot.cotanHalfSpotAngle = 2.0f;
        Matrix4x4f view, proj;
        ShadowSplitData split;
        ASSERT_TRUE(results.ComputeSpotShadowMatricesAndCullingPrimitives(0, view, proj, split));
        float zNear = 0, zFar = 0;
        PerspectiveNearFar(proj, zNear, zFar);
        EXPECT_NEAR(zNear, c.expectedNear, 1e-5f * c.range);
        EXPECT_NEAR(zFar, c.range, 1e-4f * c.range);
        EXPECT_EQ(proj.Get(0, 0), 2.0f);
        EXPECT_EQ(split.cullingPlaneCount, 0);
        EXPECT_EQ(split.cullingSphere.w, -std::numeric_limits<float>::infinity());
    }
}

TEST_F(ShadowCullFixture, SpotViewLooksAlongTheLight)
{
    spot.localToWorld.SetPositionAndBasis(Vector3f(4, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0),
                                          Vector3f(1, 0, 0));
    InvertMatrix4x4Full(spot.localToWorld, spot.worldToLocal);
    Matrix4x4f view, proj;
    ShadowSplitData split;
    ASSERT_TRUE(results.ComputeSpotShadowMatricesAndCullingPrimitives(0, view, proj, split));
    // Three units along the light's Z axis is three units in front of the view.
    const Vector3f ahead = view.MultiplyPoint3(Vector3f(7, 0, 0));
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, -3.0f, 1e-5f);
}

TEST_F(ShadowCullFixture, PointFacesLookThroughTheirAxisAndBoundIt)
{
    point.range = 20.0f;
    const Vector3f position(1, 2, 3);
    const Vector3f faceAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        Matrix4x4f view, proj;
        ShadowSplitData split;
        ASSERT_TRUE(results.ComputePointShadowMatricesAndCullingPrimitives(1, face, 2.0f, view, proj, split));
        const Vector3f ahead = view.MultiplyPoint3(position + faceAxes[face] * 5.0f);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
        EXPECT_NEAR(ahead.z, -5.0f, 1e-5f);
        ASSERT_EQ(split.cullingPlaneCount, 4);
        for (int k = 0; k < 4; ++k)
        {
            const Vector4f& plane = split.cullingPlanes[k];
            const Vector3f normal(plane.x, plane.y, plane.z);
            // The face's axis lies inside every plane; the opposite axis outside.
            EXPECT_GT(Dot(normal, position + faceAxes[face]) + plane.w, 0.5f);
            EXPECT_LT(Dot(normal, position - faceAxes[face]) + plane.w, -0.5f);
            // The planes pass through the light.
            EXPECT_NEAR(Dot(normal, position) + plane.w, 0.0f, 1e-5f);
        }
        float zNear = 0, zFar = 0;
        PerspectiveNearFar(proj, zNear, zFar);
        EXPECT_NEAR(zNear, 0.2f, 1e-5f);
        EXPECT_NEAR(zFar, 20.2f, 1e-3f);
        // 92 degrees of vertical field of view.
        EXPECT_NEAR(proj.Get(1, 1), 1.0f / std::tan(46.0f * 3.14159265f / 180.0f), 1e-5f);
    }
}

TEST_F(ShadowCullFixture, DirectionalWithoutCastersGetsTheFallbackProjection)
{
    results.shadowCullingEntries[2] = ShadowCasterCullingEntry();
    Matrix4x4f view, proj;
    ShadowSplitData split;
    EXPECT_FALSE(results.ComputeDirectionalShadowMatricesAndCullingPrimitives(2, 0, 1, Vector3f(0, 0, 0), 1024,
                                                                              0.0f, view, proj, split));
    Matrix4x4f expected;
    expected.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    EXPECT_TRUE(CompareApproximately(proj, expected, 0.0f));
    EXPECT_TRUE(view.IsIdentity(0.0f));
    EXPECT_EQ(split.cullingSphere.w, -std::numeric_limits<float>::infinity());
}

TEST_F(ShadowCullFixture, DirectionalSplitsCoverTheirFractionsOfTheShadowedView)
{
    // The orthographic view is a 2 x 2 box along -Z, so each split's sphere holds a box whose
    // centre depth and half-length follow the split fractions 0..0.25 and 0.25..1 of the same
    // shadowed depth, whatever that depth is.
    results.shadowCullData.cameraToWorld.SetTranslate(Vector3f(3, 0, 0));
    Vector4f spheres[2];
    for (int index = 0; index < 2; ++index)
    {
        Matrix4x4f view, proj;
        ShadowSplitData split;
        ASSERT_TRUE(results.ComputeDirectionalShadowMatricesAndCullingPrimitives(
            2, index, 2, Vector3f(0.25f, 0, 0), 1024, 0.0f, view, proj, split));
        EXPECT_EQ(split.cullingPlaneCount, 0);
        spheres[index] = split.cullingSphere;
        EXPECT_NEAR(spheres[index].x, 3.0f, 1e-4f);
        EXPECT_NEAR(spheres[index].y, 0.0f, 1e-4f);
    }
    const float near = 0.5f;
    const float halfLength0 = -spheres[0].z - near;       // 0.125 of the shadowed depth
    const float halfLength1 = (-spheres[1].z - near) * 0.6f; // 0.375 of it, centred at 0.625
    EXPECT_NEAR(halfLength1, 3.0f * halfLength0, 1e-3f);
    EXPECT_NEAR(spheres[0].w * spheres[0].w, 2.0f + halfLength0 * halfLength0, 1e-3f);
    EXPECT_NEAR(spheres[1].w * spheres[1].w, 2.0f + halfLength1 * halfLength1, 1e-2f);
    EXPECT_GT(halfLength0, 0.1f);
}

TEST_F(ShadowCullFixture, DirectionalEyeSnapsToTexels)
{
    const Vector3f axisX(1, 0, 0), axisY(0, 0.5f, 0.8660254f), axisZ(0, -0.8660254f, 0.5f);
    const int resolution = 512;
    float previousEyeX = 0.0f;
    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        // Moving the camera by a third of a texel at a time.
        results.shadowCullData.cameraToWorld.SetTranslate(Vector3f(step * 0.01f, step * 0.013f, 0));
        Matrix4x4f view, proj;
        ShadowSplitData split;
        ASSERT_TRUE(results.ComputeDirectionalShadowMatricesAndCullingPrimitives(
            2, 1, 2, Vector3f(0.25f, 0, 0), resolution, 0.0f, view, proj, split));
        const float width = 2.0f * split.cullingSphere.w * (1.0f + 10.0f / resolution);
        const float texel = width / resolution;
        Matrix4x4f eyeToWorld;
        ASSERT_TRUE(InvertMatrix4x4Full(view, eyeToWorld));
        const Vector3f eye(eyeToWorld.Get(0, 3), eyeToWorld.Get(1, 3), eyeToWorld.Get(2, 3));
        const float alongX = Dot(eye, axisX) / texel;
        const float alongY = Dot(eye, axisY) / texel;
        EXPECT_NEAR(alongX, std::round(alongX), 1e-2f);
        EXPECT_NEAR(alongY, std::round(alongY), 1e-2f);
        if (step > 0)
        {
            // The map moves by whole texels only.
            const float moved = Dot(eye, axisX) - previousEyeX;
            EXPECT_NEAR(moved, texel * std::round(moved / texel), texel * 1e-2f);
        }
        previousEyeX = Dot(eye, axisX);
        // The view looks along the light; the projection is as wide as the bordered sphere.
        const Vector3f forward = view.MultiplyVector3(axisZ);
        EXPECT_NEAR(forward.z, -1.0f, 1e-5f);
        EXPECT_NEAR(proj.Get(0, 0), 2.0f / width, 1e-5f);
    }
}

} // namespace
