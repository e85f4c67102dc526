// Copies out of the bound render target into render textures.

#include <algorithm>

#include "Runtime/GfxDevice/opengles/GLBlitter.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"

namespace
{
// Formats the blitter's shader reproduces exactly: 8-bit unsigned normalized colour.
bool IsNormalizedColorFormat(std::uint32_t format)
{
    return format == 4 || format == 8 || format == kGraphicsFormatRGBA8 || (format >= 5 && format <= 12) ||
           (format >= 53 && format <= 56);
}
} // namespace

void RenderTargetManagerGLES::GrabIntoTexture(RenderSurfaceGLES* destination, int x, int y, int width,
                                              int height)
{
    if (destination == nullptr || width <= 0 || height <= 0)
        return;
    const auto* record = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(destination->textureID));
    if (record == nullptr || record->name == 0)
        return;
    ApplyPendingBinding();
    const GLObjectHandle draw = m_Api.GetBoundFramebuffer(kGLFramebufferDraw);
    const GLObjectHandle read = m_Api.GetBoundFramebuffer(kGLFramebufferRead);
    const auto* source = static_cast<const RenderSurfaceGLES*>(m_Active.color[0]);
    if (source != nullptr && source->textureID != 0 && IsNormalizedColorFormat(source->format) &&
        NativeTextureMap::Find(source->textureID) != nullptr)
    {
        const GLObjectHandle target = GetColorOnlyFramebuffer(destination);
        m_Api.BindFramebuffer(kGLFramebufferDraw, target);
        GetBlitter().BlitRect(source->textureID, RectInt{x, y, width, height}, source->width, source->height,
                              RectInt{0, 0, width, height});
    }
    else
    {
        m_Api.BindFramebuffer(kGLFramebufferRead, draw);
        m_Device.GetTextureUnits().BindTexture(record->name, record->target, 0, -1);
        m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    }
    m_Api.BindFramebuffer(kGLFramebufferDraw, draw);
    m_Api.BindFramebuffer(kGLFramebufferRead, read);
}
