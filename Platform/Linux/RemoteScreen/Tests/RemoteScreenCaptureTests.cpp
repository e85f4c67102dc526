// The remote screen's capture of real pixels: the OpenGL device on Mesa's llvmpipe (through SDL's
// offscreen driver, as the device's own tests run) renders, the bridge reads the screen back into
// the segment of a peer process, and the peer sees the frame bottom row first with every alpha at
// 255, once the screen has the size the peer asked for.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

#include "Platform/Linux/RemoteScreen/Tests/RemoteScreenTestFixture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/SDLGLPlatform.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

extern "C" const char* __lsan_default_suppressions()
{
    return MOXEL_DRIVER_LEAK_SUPPRESSIONS;
}

namespace
{
constexpr int kWindowWidth = 64;
constexpr int kWindowHeight = 32;

class RemoteScreenCaptureTest : public RemoteScreenTest
{
protected:
    void SetUp() override
    {
        RemoteScreenTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(m_Platform.Create(kWindowWidth, kWindowHeight)) << SDL_GetError();
        KeepDriverLibrariesLoaded();
        m_Platform.Install();
        SetForcedGLContextLevel(0);
        m_Device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        m_Screen.width = kWindowWidth;
        m_Screen.height = kWindowHeight;
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        if (m_Device != nullptr)
            MOXEL_DELETE(m_Device, kMemGfxDevice);
        SDLGLPlatform::Uninstall();
        m_Platform.Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        RemoteScreenTest::TearDown();
    }

    // Red over the whole target with a green block in its bottom-left quarter, alpha 0 everywhere.
    void Render()
    {
        m_Device->BeginFrame();
        m_Device->DisableScissor();
        m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 0), 1.0f, 0);
        m_Device->SetScissorRect(RectInt{0, 0, kWindowWidth / 2, kWindowHeight / 2});
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 0), 1.0f, 0);
        m_Device->DisableScissor();
        m_Device->EndFrame();
    }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "offscreen"};
    SDLGLPlatform m_Platform;
    GfxDevice* m_Device = nullptr;
};

TEST_F(RemoteScreenCaptureTest, AResizeRequestFirstThenTheRenderedFrameWithOpaqueAlpha)
{
    constexpr int kWanted = 48;
    constexpr int kWantedHeight = 24;
    NScreenBridge& bridge = MakeBridgeOnPeer(kWanted, kWantedHeight);
    RemoteScreenPeer& peer = m_Peer;
    Render();

    bridge.Update();
    EXPECT_EQ(m_Screen.requests, (std::vector<std::pair<int, int>>{{kWanted, kWantedHeight}}));
    peer.Lock();
    const std::vector<std::uint8_t> none(kWanted * kWantedHeight * 4, 0);
    EXPECT_EQ(std::memcmp(peer.Pixels(), none.data(), none.size()), 0) << "nothing captured while the sizes differ";
    peer.Unlock();

    bridge.Update();
    EXPECT_EQ(m_Screen.requests.size(), 1u);
    peer.Lock();
    const std::uint8_t* pixels = peer.Pixels();
    for (int y = 0; y < kWantedHeight; ++y)
    {
        for (int x = 0; x < kWanted; ++x)
        {
            const std::uint8_t* pixel = pixels + (static_cast<std::size_t>(y) * kWanted + x) * 4;
            const bool green = x < kWindowWidth / 2 && y < kWindowHeight / 2;
            const std::uint8_t expected[4] = {static_cast<std::uint8_t>(green ? 0 : 255),
                                              static_cast<std::uint8_t>(green ? 255 : 0), 0, 255};
            ASSERT_EQ(std::memcmp(pixel, expected, 4), 0)
                << "pixel " << x << ", " << y << " (from the bottom) is " << int(pixel[0]) << "," << int(pixel[1])
                << "," << int(pixel[2]) << "," << int(pixel[3]);
        }
    }
    EXPECT_EQ(pixels[kWanted * kWantedHeight * 4], 0) << "nothing written past the frame";
    peer.Unlock();
}
} // namespace
