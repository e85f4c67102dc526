// MoxelEngine.WebCamTexture from C# on Mono over fake cameras: the device list with its suffixed
// names, creation taking the first camera, play, a captured frame read back through the pixel
// calls (row 0 at the bottom), a block outside the frame refused, pause and stop.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Linux/Webcam/Tests/FakeV4L2Camera.h"
#include "Platform/Linux/Webcam/WebCamDevices.h"
#include "Platform/Linux/Webcam/WebCamTexture.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
const ScriptingTestClassRegistration kVideoTextureClass(&BaseVideoTexture::RegisterClass);
const ScriptingTestClassRegistration kWebCamTextureClass(&WebCamTexture::RegisterClass);

class WebCamTextureBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        if (!IsGfxDeviceCreated())
        {
            GfxDevice* device = CreateNullGfxDevice();
            ASSERT_NE(device, nullptr);
            SetGfxDevice(device);
            m_MadeDevice = true;
        }
        for (int index : {0, 1})
            m_Camera.nodes[index].card = "Probe Cam";
    }
    void TearDown() override
    {
        ReleaseWebCamDevices();
        EXPECT_EQ(m_Camera.openDescriptors, 0);
        if (m_MadeDevice)
            DestroyGfxDevice();
    }

    FakeV4L2Camera m_Camera;
    bool m_MadeDevice = false;
};

TEST_F(WebCamTextureBindings, ListsTheCamerasWithTheirNamesAndFlags)
{
    EXPECT_EQ(CallTestsMethod("WebCamTextureProbe", "Devices", {}), "Probe Cam|True;Probe Cam 1|True;");
}

TEST_F(WebCamTextureBindings, CapturesAFrameThatScriptsReadBottomRowFirst)
{
    EXPECT_EQ(CallTestsMethod("WebCamTextureProbe", "Start", {}), "Probe Cam False 0 True 4x2 25.5");
    EXPECT_EQ(m_Camera.timePerFrame.denominator, 25u);
    // The camera's top row white, its bottom row grey.
    std::vector<std::uint8_t> frame;
    for (int x = 0; x < 2; ++x)
        frame.insert(frame.end(), {235, 128, 235, 128});
    for (int x = 0; x < 2; ++x)
        frame.insert(frame.end(), {128, 128, 128, 128});
    ASSERT_TRUE(m_Camera.DeliverFrame(frame, 1));
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(CallTestsMethod("WebCamTextureProbe", "Read", {}), "True 8 130,255 254 0.996 4 0.996");
    EXPECT_EQ(CallTestsMethod("WebCamTextureProbe", "ReadOutside", {}),
              "threw System.ArgumentException|The block 3, 0 of 2 x 1 lies outside the 4 x 2 frame.|");
    EXPECT_EQ(CallTestsMethod("WebCamTextureProbe", "Stop", {}), "False False 0 0");
}
} // namespace
