#pragma once
// Test helper: one pixel of a render texture read back from the OpenGL device (its colour surface
// bound for reading), as four bytes RGBA; 0xCD where nothing was read.

#include <array>
#include <cstdint>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture.h"

inline std::array<std::uint8_t, 4> ReadRenderTexturePixel(GfxDeviceGLES& device, const RenderTexture& texture,
                                                          int x, int y)
{
    RenderTargetSetup setup;
    setup.color[0] = texture.GetColorSurfaceHandle().object;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    device.ApplyPendingRenderTarget();
    CallLayerGLES& api = device.GetApi();
    api.BindFramebuffer(kGLFramebufferRead, api.GetBoundFramebuffer(kGLFramebufferDraw));
    std::array<std::uint8_t, 4> pixel = {0xCD, 0xCD, 0xCD, 0xCD};
    api.ReadPixels(x, y, 1, 1, pixel.data());
    return pixel;
}
