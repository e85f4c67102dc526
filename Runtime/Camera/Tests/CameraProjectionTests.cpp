// Camera matrices, viewport and conversions against worked values: the perspective and
// orthographic projections, the near and far planes read back from custom projections, the pixel
// rectangle's clamps on an 800 x 600 screen, the implicit aspect, the view matrix following (or not)
// the transform, and the world, screen and viewport conversions of a camera at the origin looking
// down +z.

#include <cmath>

#include "Runtime/Camera/Tests/CameraTestFixture.h"

using cameratest::Near;

namespace
{
class CameraProjectionTest : public cameratest::CameraTest
{
};

struct RectCase
{
    Rectf viewport;
    Rectf expected;
};

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}
} // namespace

TEST_F(CameraProjectionTest, ANewCameraHasTheDefaultsOfAReset)
{
    Camera* camera = MakeCamera("Main");
    ASSERT_NE(camera, nullptr);
    ExpectRect(Rectf{0, 0, 1, 1}, camera->GetNormalizedViewportRect());
    EXPECT_EQ(camera->GetFieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_EQ(camera->GetOrthographicSize(), 5.0f);
    EXPECT_EQ(camera->GetClearFlags(), static_cast<std::uint32_t>(kCameraClearSkybox));
    EXPECT_EQ(camera->GetDepth(), 0.0f);
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(camera->GetBackgroundColor().b, 0.474510f);
    // Joined the render manager, the aspect follows the 800 x 600 screen.
    EXPECT_FLOAT_EQ(camera->GetAspect(), 800.0f / 600.0f);

    camera->SetCullingMask(1);
    camera->Reset();
    EXPECT_EQ(camera->GetCullingMask(), 1u) << "a reset keeps the culling mask";
}

TEST_F(CameraProjectionTest, PerspectiveAndOrthographicProjectionsHaveTheirWorkedElements)
{
    Camera* camera = MakeCamera("Main");
    ASSERT_NE(camera, nullptr);
    camera->SetAspect(1.0f);
    const Matrix4x4f& perspective = camera->GetProjectionMatrix();
    EXPECT_NEAR(perspective.Get(0, 0), 1.7320508f, 1e-5f);
    EXPECT_NEAR(perspective.Get(1, 1), 1.7320508f, 1e-5f);
    EXPECT_NEAR(perspective.Get(2, 2), -1.0006002f, 1e-6f);
    EXPECT_NEAR(perspective.Get(2, 3), -0.6001801f, 1e-6f);
    EXPECT_EQ(perspective.Get(3, 2), -1.0f);
    EXPECT_EQ(perspective.Get(3, 3), 0.0f);

    camera->SetOrthographic(true);
    camera->SetAspect(2.0f);
    const Matrix4x4f& ortho = camera->GetProjectionMatrix();
    EXPECT_NEAR(ortho.Get(0, 0), 0.1f, 1e-6f);
    EXPECT_NEAR(ortho.Get(1, 1), 0.2f, 1e-6f);
    EXPECT_EQ(ortho.Get(3, 3), 1.0f);

    // Changing a parameter rebuilds the projection on its next use.
    camera->SetOrthographicSize(10.0f);
    EXPECT_NEAR(camera->GetProjectionMatrix().Get(1, 1), 0.1f, 1e-6f);
}

TEST_F(CameraProjectionTest, CustomProjectionsGiveBackTheirPlanesOrTheCameraPlanes)
{
    Camera* camera = MakeCamera("Main");
    ASSERT_NE(camera, nullptr);
    Matrix4x4f custom;
    custom.SetPerspective(45.0f, 1.5f, 2.0f, 50.0f);
    camera->SetProjectionMatrix(custom);
    EXPECT_NEAR(camera->GetProjectionNear(), 2.0f, 1e-3f);
    EXPECT_NEAR(camera->GetProjectionFar(), 50.0f, 0.05f);

    Matrix4x4f offCentre = custom;
    offCentre.Get(0, 2) = 0.25f;
    camera->SetProjectionMatrix(offCentre);
    EXPECT_FLOAT_EQ(camera->GetProjectionNear(), 0.3f);
    EXPECT_EQ(camera->GetProjectionFar(), 1000.0f);

    // An oblique projection leaves the non-oblique one following the parameters.
    camera->ResetProjectionMatrix();
    camera->SetAspect(1.0f);
    Matrix4x4f oblique = custom;
    oblique.Get(2, 0) = 0.3f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_NEAR(camera->GetNonObliqueProjectionMatrix().Get(0, 0), 1.7320508f, 1e-5f);
    EXPECT_EQ(camera->GetProjectionMatrix().Get(2, 0), 0.3f);

    camera->ResetProjectionMatrix();
    EXPECT_NEAR(camera->GetProjectionMatrix().Get(1, 1), 1.7320508f, 1e-5f);
}

TEST_F(CameraProjectionTest, ThePixelRectangleIsTheViewportClampedToTheScreen)
{
    Camera* camera = MakeCamera("Main");
    ASSERT_NE(camera, nullptr);
    const RectCase cases[] = {
        {Rectf{0, 0, 1, 1}, Rectf{0, 0, 800, 600}},
        {Rectf{0.5f, 0.5f, 1, 1}, Rectf{400, 300, 400, 300}},
        {Rectf{-0.5f, 0, 1, 1}, Rectf{0, 0, 400, 600}},
        {Rectf{1.2f, 0, 0.5f, 1}, Rectf{960, 0, 0, 600}},
        {Rectf{0.25f, 0.1f, 0.5f, 0.2f}, Rectf{200, 60, 400, 120}},
    };
    for (const RectCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "viewport " << c.viewport.x << ", " << c.viewport.y << ", "
                                        << c.viewport.width << ", " << c.viewport.height);
        camera->SetNormalizedViewportRect(c.viewport);
        const Rectf pixels = camera->GetPixelRect();
        EXPECT_NEAR(pixels.width, c.expected.width, 1e-3f);
        EXPECT_NEAR(pixels.height, c.expected.height, 1e-3f);
        if (c.expected.width > 0)
            ExpectRect(c.expected, pixels);
        // The implicit aspect follows the pixel rectangle (1 without height).
        if (pixels.height > 0)
        {
            EXPECT_FLOAT_EQ(camera->GetAspect(), pixels.width / pixels.height);
        }
    }

    camera->SetPixelRect(Rectf{200, 150, 400, 300});
    ExpectRect(Rectf{0.25f, 0.25f, 0.5f, 0.5f}, camera->GetNormalizedViewportRect());
    m_Screen.width = 0;
    camera->SetPixelRect(Rectf{200, 150, 400, 300});
    ExpectRect(Rectf{0, 0, 0, 0}, camera->GetNormalizedViewportRect());
}

TEST_F(CameraProjectionTest, AnExplicitAspectNoLongerFollowsTheRectangle)
{
    Camera* camera = MakeCamera("Main");
    ASSERT_NE(camera, nullptr);
    camera->SetAspect(2.5f);
    camera->SetNormalizedViewportRect(Rectf{0, 0, 0.5f, 1});
    EXPECT_EQ(camera->GetAspect(), 2.5f);
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 400.0f / 600.0f);
}

TEST_F(CameraProjectionTest, ViewportValidityRejectsDegenerateRectanglesPlanesAndSizes)
{
    Camera* camera = MakeCamera("Main");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->IsViewportRectValid());
    camera->SetNormalizedViewportRect(Rectf{0, 0, 0.00001f, 1});
    EXPECT_FALSE(camera->IsViewportRectValid());
    camera->SetNormalizedViewportRect(Rectf{0, 0, 0.0001f, 1});
    EXPECT_TRUE(camera->IsViewportRectValid());
    camera->SetNormalizedViewportRect(Rectf{1, 0, 0.5f, 1});
    EXPECT_FALSE(camera->IsViewportRectValid()) << "entirely right of the target";
    camera->SetNormalizedViewportRect(Rectf{0, -1, 1, 1});
    EXPECT_FALSE(camera->IsViewportRectValid()) << "entirely below the target";
    camera->SetNormalizedViewportRect(Rectf{0, 0, 1, 1});
    camera->SetNear(10.0f);
    camera->SetFar(10.0f);
    EXPECT_FALSE(camera->IsViewportRectValid()) << "near not before far";
    camera->SetFar(100.0f);
    camera->SetNear(0.0f);
    EXPECT_FALSE(camera->IsViewportRectValid()) << "a perspective camera needs a positive near plane";
    camera->SetOrthographic(true);
    EXPECT_TRUE(camera->IsViewportRectValid());
    camera->SetOrthographicSize(0.0000001f);
    EXPECT_FALSE(camera->IsViewportRectValid());
}

TEST_F(CameraProjectionTest, TheViewMatrixFollowsTheTransformUntilACustomOneIsSet)
{
    Camera* camera = MakeCamera("Main", Vector3f(1, 2, 3));
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1, 2, 3))));
    // Camera space looks down -z: a point ahead of the camera has negative z.
    EXPECT_TRUE(Near(Vector3f(0, 0, -10), camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1, 2, 13))));
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), camera->GetPosition()));

    TransformOf(*camera).SetLocalPosition(Vector3f(0, 0, 0));
    EXPECT_TRUE(Near(Vector3f(0, 0, -13), camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 13))))
        << "the transform's move reached the camera";

    Matrix4x4f custom;
    custom.SetTranslate(Vector3f(5, 0, 0));
    camera->SetWorldToCameraMatrix(custom);
    TransformOf(*camera).SetLocalPosition(Vector3f(0, 7, 0));
    EXPECT_TRUE(Near(Vector3f(5, 0, 0), camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0))));
    camera->ResetWorldToCameraMatrix();
    EXPECT_TRUE(Near(Vector3f(0, -7, 0), camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0))));
}

TEST_F(CameraProjectionTest, WorldScreenAndViewportPointsConvertBothWays)
{
    Camera* camera = MakeCamera("Main");
    ASSERT_NE(camera, nullptr);
    bool projected = false;
    EXPECT_TRUE(Near(Vector3f(400, 300, 10), camera->WorldToScreenPoint(Vector3f(0, 0, 10), &projected)));
    EXPECT_TRUE(projected);
    EXPECT_TRUE(Near(Vector3f(0.5f, 0.5f, 10), camera->WorldToViewportPoint(Vector3f(0, 0, 10))));
    // 60 degrees vertically: at distance d the screen's top edge is d tan 30 up.
    const float top = 10.0f * std::tan(3.14159265f / 6.0f);
    EXPECT_TRUE(Near(Vector3f(400, 600, 10), camera->WorldToScreenPoint(Vector3f(0, top, 10))));
    EXPECT_TRUE(Near(Vector3f(0, top, 10), camera->ScreenToWorldPoint(Vector3f(400, 600, 10))));
    EXPECT_TRUE(Near(Vector3f(1, 2, 10), camera->ScreenToWorldPoint(camera->WorldToScreenPoint(Vector3f(1, 2, 10)))));
    EXPECT_TRUE(Near(Vector3f(0, 0, 25), camera->ViewportToWorldPoint(Vector3f(0.5f, 0.5f, 25))));
    EXPECT_TRUE(Near(Vector3f(200, 450, 3), camera->ViewportToScreenPoint(Vector3f(0.25f, 0.75f, 3))));
    EXPECT_TRUE(Near(Vector3f(0.25f, 0.75f, 3), camera->ScreenToViewportPoint(Vector3f(200, 450, 3))));

    // Behind the camera a point still projects, with a negative distance; at the camera it does not.
    EXPECT_LT(camera->WorldToScreenPoint(Vector3f(0, 0, -10)).z, 0.0f);
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), camera->WorldToScreenPoint(Vector3f(0, 0, 0), &projected)));
    EXPECT_FALSE(projected);

    // A half-width viewport on the right: its centre is the screen point (600, 300).
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0, 0.5f, 1});
    EXPECT_TRUE(Near(Vector3f(600, 300, 10), camera->WorldToScreenPoint(Vector3f(0, 0, 10))));

    camera->SetOrthographic(true);
    camera->SetNormalizedViewportRect(Rectf{0, 0, 1, 1});
    // Orthographic, size 5: the top edge is 5 up at any distance.
    EXPECT_TRUE(Near(Vector3f(400, 600, 40), camera->WorldToScreenPoint(Vector3f(0, 5, 40))));
    EXPECT_TRUE(Near(Vector3f(0, 5, 40), camera->ScreenToWorldPoint(Vector3f(400, 600, 40))));
}

TEST_F(CameraProjectionTest, RaysStartAtTheNearPlaneAndPointThroughThePixel)
{
    Camera* camera = MakeCamera("Main", Vector3f(0, 1, 0));
    ASSERT_NE(camera, nullptr);
    const CameraRay centre = camera->ScreenPointToRay(400, 300);
    EXPECT_TRUE(Near(Vector3f(0, 1, 0.3f), centre.origin));
    EXPECT_TRUE(Near(Vector3f(0, 0, 1), centre.direction));
    const CameraRay corner = camera->ViewportPointToRay(0.5f, 1.0f);
    const float up = std::tan(3.14159265f / 6.0f);
    const float length = std::sqrt(1.0f + up * up);
    EXPECT_TRUE(Near(Vector3f(0, up / length, 1.0f / length), corner.direction));

    camera->SetOrthographic(true);
    const CameraRay ortho = camera->ScreenPointToRay(800, 300);
    EXPECT_TRUE(Near(Vector3f(5.0f * 800.0f / 600.0f, 1, 0.3f), ortho.origin));
    EXPECT_TRUE(Near(Vector3f(0, 0, 1), ortho.direction));
}
