// The threaded device client in front of the OpenGL device on Mesa's llvmpipe: the same frame
// drawn directly and through the worker thread (which takes the GL context over) reads back the
// same pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"

namespace
{
class GfxDeviceClientGLTest : public GLContextTest<false>
{
};

GfxDevice* MakeGLDevice(int renderer, std::uint32_t)
{
    return CreateGfxDeviceGLES(renderer);
}

// A red frame with a green scissored rectangle, read back whole.
std::vector<std::uint8_t> DrawFrame(GfxDevice& device)
{
    device.BeginFrame();
    device.SetViewport(RectInt{0, 0, kWidth, kHeight});
    device.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    device.SetScissorRect(RectInt{8, 4, 16, 8});
    device.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    device.DisableScissor();
    device.EndFrame();
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 4, 0x11);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
    device.PresentFrame();
    return pixels;
}

TEST_F(GfxDeviceClientGLTest, AFrameDrawnThroughTheWorkerThreadReadsBackTheSamePixelsAsDirectly)
{
    GfxDevice* direct = MakeGLDevice(kGfxRendererOpenGLCore, 0);
    ASSERT_NE(direct, nullptr);
    const std::vector<std::uint8_t> expected = DrawFrame(*direct);
    MOXEL_DELETE(direct, kMemGfxDevice);

    const auto pixel = [&](const std::vector<std::uint8_t>& pixels, int x, int y) {
        const std::uint8_t* p = &pixels[(y * kWidth + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(expected, 0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(expected, 10, 6), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(expected, 24, 12), (std::vector<int>{255, 0, 0, 255})) << "the scissor ends at 8 + 16";

    GfxDevice* client = CreateGfxDeviceClient(kGfxRendererOpenGLCore, kGfxCreateThreaded, &MakeGLDevice);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetRenderer(), kGfxRendererOpenGLCore);
    EXPECT_FALSE(IsRenderThread()) << "the worker thread holds the context";
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    const std::vector<std::uint8_t> threaded = DrawFrame(*client);
    EXPECT_EQ(threaded, expected);
    MOXEL_DELETE(client, kMemGfxDevice);
    SetGfxThreadingMode(kGfxThreadingModeAutomatic);
}
} // namespace
