// Pixel projections over a display and the device matrices kept around them, on a device that
// records its viewport.

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Camera/SavedDeviceMatrices.h"
#include "Runtime/Camera/ScreenSpaceMatrices.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"

namespace
{
class ViewportDevice final : public NullGfxDevice
{
public:
    void SetViewport(const RectInt& rect) override { viewport = rect; }
    RectInt GetViewport() const override { return viewport; }
    RectInt viewport{7, 7, 7, 7};
};

class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 40; }
    int GetHeight() const override { return 20; }
};

class ScreenSpaceMatricesTest : public testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&m_Device); }
    void TearDown() override
    {
        SetScreenManager(nullptr);
        SetGfxDevice(nullptr);
    }
    ViewportDevice m_Device;
    FixedScreen m_Screen;
};

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::equal(a.GetPtr(), a.GetPtr() + 16, b.GetPtr());
}

TEST(RoundToRectInt, EdgesRoundToTheNearestPixelAndTheSizeFollowsThem)
{
    struct RoundCase
    {
        Rectf rect;
        RectInt rounded;
    };
    for (const RoundCase& c : {RoundCase{{0.4f, 0.6f, 10.2f, 10.2f}, {0, 1, 11, 10}},
                               RoundCase{{-0.5f, 2.5f, 3.0f, 0.0f}, {0, 3, 3, 0}},
                               RoundCase{{-1.6f, -0.4f, 1.2f, 0.3f}, {-2, 0, 2, 0}}})
        EXPECT_EQ(RoundToRectInt(c.rect), c.rounded) << c.rect.x << ", " << c.rect.y;
}

TEST_F(ScreenSpaceMatricesTest, TheDisplayPixelMatrixMapsWindowPixelsOntoTheViewport)
{
    SetScreenManager(&m_Screen);
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(2, 3) = 4.0f;
    m_Device.SetWorldMatrix(world);
    LoadDisplayPixelMatrix(0);
    EXPECT_EQ(m_Device.viewport, (RectInt{0, 0, 40, 20}));
    const Matrix4x4f& projection = m_Device.GetProjectionMatrix();
    const Vector3f lowerLeft = projection.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
    const Vector3f upperRight = projection.MultiplyPoint3(Vector3f(40.0f, 20.0f, 0.0f));
    EXPECT_FLOAT_EQ(lowerLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(lowerLeft.y, -1.0f);
    EXPECT_FLOAT_EQ(upperRight.x, 1.0f);
    EXPECT_FLOAT_EQ(upperRight.y, 1.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), identity));
    EXPECT_TRUE(SameMatrix(m_Device.GetWorldMatrix(), identity)) << "a new view resets the world matrix";

    SetScreenManager(nullptr);
    LoadDisplayPixelMatrix(0);
    EXPECT_EQ(m_Device.viewport, (RectInt{0, 0, 0, 0})) << "no screen: an empty display";
}

TEST_F(ScreenSpaceMatricesTest, SavedMatricesComeBackAfterOthersWereLoaded)
{
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 1.5f;
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(1, 1) = -1.0f;
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.3f, 50.0f);
    m_Device.SetProjectionMatrix(projection);
    m_Device.SetViewMatrix(view);
    m_Device.SetWorldMatrix(world);

    SavedDeviceMatrices saved;
    saved.Save(m_Device);
    SetScreenManager(&m_Screen);
    LoadDisplayPixelMatrix(0);
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device.SetWorldMatrix(identity);
    saved.Restore();
    EXPECT_TRUE(SameMatrix(m_Device.GetProjectionMatrix(), projection));
    EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(m_Device.GetWorldMatrix(), world));

    SavedDeviceMatrices nothing;
    nothing.Restore(); // no device remembered: nothing happens
}
} // namespace
