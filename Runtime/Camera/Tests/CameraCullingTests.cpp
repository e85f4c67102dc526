// A camera's part of a scene cull: its planes enclose what it shows (near and far from its
// transform), its culling mask and far-plane layer distances, and when it culls at all.

#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class CameraCullingTest : public cameratest::CameraTest
{
protected:
    static bool Inside(const SceneCullingParameters& parameters, const Vector3f& point)
    {
        for (int i = 0; i < parameters.cullingPlaneCount; ++i)
        {
            if (parameters.cullingPlanes[i].GetDistanceToPoint(point) < 0.0f)
                return false;
        }
        return true;
    }
};
} // namespace

TEST_F(CameraCullingTest, ThePlanesEncloseWhatTheViewportShowsBetweenNearAndFar)
{
    Camera* camera = MakeCamera("Camera", Vector3f(1, 2, 3));
    ASSERT_NE(camera, nullptr);
    camera->SetNear(0.5f);
    camera->SetFar(50.0f);
    camera->SetCullingMask(0x0000FF00u);
    SceneCullingParameters parameters;
    camera->CalculateCullingParameters(parameters);
    ASSERT_EQ(parameters.cullingPlaneCount, 6);
    EXPECT_EQ(parameters.cullingMask, 0x0000FF00u);
    EXPECT_TRUE(cameratest::Near(Vector3f(1, 2, 3), parameters.cullingPosition));

    struct PointCase
    {
        Vector3f viewport; // x, y in 0..1 of the viewport, z the distance in front
        bool inside;
    } cases[] = {
        {Vector3f(0.5f, 0.5f, 10), true},   {Vector3f(0.02f, 0.98f, 30), true},
        {Vector3f(1.05f, 0.5f, 10), false}, {Vector3f(0.5f, -0.05f, 10), false},
        {Vector3f(0.5f, 0.5f, 0.45f), false}, {Vector3f(0.5f, 0.5f, 0.55f), true},
        {Vector3f(0.5f, 0.5f, 49.9f), true}, {Vector3f(0.5f, 0.5f, 50.1f), false},
    };
    for (const PointCase& c : cases)
    {
        const Vector3f world = camera->ViewportToWorldPoint(c.viewport);
        EXPECT_EQ(Inside(parameters, world), c.inside)
            << "viewport point (" << c.viewport.x << ", " << c.viewport.y << ", " << c.viewport.z << ")";
    }
    EXPECT_FALSE(Inside(parameters, Vector3f(1, 2, -3))) << "behind the camera";

    // Every layer ends at the far plane: the layer plane holds the far plane's place.
    EXPECT_EQ(parameters.layerCullMode, kLayerCullPlanar);
    for (float distance : parameters.layerCullDistances)
        EXPECT_NEAR(distance, parameters.cullingPlanes[5].distance, 1e-3f);
}

TEST_F(CameraCullingTest, ADisabledCameraCullsOnlyStandaloneAndAViewWithoutSceneSeesNothing)
{
    Camera* camera = MakeCamera("Camera");
    ASSERT_NE(camera, nullptr);
    SceneCullResults results;
    EXPECT_TRUE(camera->Cull(results, 0));
    for (const VisibleNodeList& list : results.output.visible)
        EXPECT_EQ(list.count, 0);

    camera->SetEnabled(false);
    EXPECT_FALSE(camera->Cull(results, 0)) << "a disabled camera takes no part in the frame";
    EXPECT_TRUE(camera->Cull(results, kCameraCullStandalone));
    EXPECT_FALSE(camera->IsCulling());
}
