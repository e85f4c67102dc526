// MoxelEngine.GL's matrix loads from C# on Mono: a loaded projection reaches the device as passed
// and survives the other loads between a push and a pop, and the pixel matrix of given edges is
// their orthographic projection with the view the identity.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/ScriptBindings/Tests/TextureBindingsTest.h"

namespace
{
class GLBindings : public TextureBindingsTest
{
};

bool Equal(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

TEST_F(GLBindings, ALoadedProjectionComesBackAfterTheOtherLoadsBetweenAPushAndAPop)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("GLProbe", "Loads", {}), "done");
    EXPECT_TRUE(log.Messages().empty());
    ASSERT_NE(GetCurrentGfxDeviceOrMain(), nullptr);
    GfxDevice& device = *GetCurrentGfxDeviceOrMain();
    Matrix4x4f expected;
    expected.SetIdentity();
    expected[0] = 2.0f;
    expected[5] = 3.0f;
    expected[14] = -1.0f; // row 2, column 3
    EXPECT_TRUE(Equal(device.GetProjectionMatrix(), expected));
}

TEST_F(GLBindings, ThePixelMatrixOfGivenEdgesIsTheirOrthoWithAnIdentityView)
{
    EXPECT_EQ(CallTestsMethod("GLProbe", "PixelMatrix", {}), "done");
    ASSERT_NE(GetCurrentGfxDeviceOrMain(), nullptr);
    GfxDevice& device = *GetCurrentGfxDeviceOrMain();
    Matrix4x4f expected;
    expected.SetOrtho(10.0f, 330.0f, -20.0f, 220.0f, -1.0f, 100.0f);
    EXPECT_TRUE(Equal(device.GetProjectionMatrix(), expected));
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(Equal(device.GetViewMatrix(), identity));
}
} // namespace
