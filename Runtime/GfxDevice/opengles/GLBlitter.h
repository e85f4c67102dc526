#pragma once
// GLBlitter: copies a texture into the current render target by drawing one triangle over the
// whole viewport. The colour it writes is fixed when it is made: the sampled colour as it is or
// with alpha 1, optionally with its rgb converted from linear to sRGB. Each context's render-target
// manager keeps one, made on first use (program and buffers are made on the first draw). The
// program, attribute 0, the texture on unit 0 and the four render states stay set after a draw; the
// element array buffer is unbound. Render thread only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"

class GfxDeviceGLES;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

enum GLBlitColorMode : int
{
    kGLBlitOpaque = 0,       // vec4(c.rgb, 1.0)
    kGLBlitCopy = 1,         // c
    kGLBlitOpaqueToSRGB = 2, // vec4(LinearToSRGB(c.rgb), 1.0)
    kGLBlitToSRGB = 3,       // vec4(LinearToSRGB(c.rgb), c.a)
    kGLBlitColorModeCount = 4,
};

class GLBlitter
{
public:
    explicit GLBlitter(GfxDeviceGLES& device, int colorMode = kGLBlitCopy);
    ~GLBlitter();
    GLBlitter(const GLBlitter&) = delete;
    GLBlitter& operator=(const GLBlitter&) = delete;

    // Draws the texture window (offset u, offset v, scale u, scale v) over the current viewport.
    // False, reported once, when the program could not be built; nothing is drawn then.
    bool Draw(TextureID texture, const float uvOffsetAndScale[4]);
    // The whole texture.
    bool Blit(TextureID texture);
    // Copies the source rectangle of a source of sourceWidth x sourceHeight pixels onto the
    // destination rectangle of the current target; the viewport and scissor are restored after.
    bool BlitRect(TextureID texture, const RectInt& source, int sourceWidth, int sourceHeight,
                  const RectInt& destination);
    // Forgets the GL objects without deleting them (their context is gone).
    void Reset();

private:
    bool Prepare();
    void Release();

    GfxDeviceGLES& m_Device;
    int m_ColorMode;
    bool m_Prepared = false;
    bool m_Failed = false;
    std::uint64_t m_Context = 0; // the context whose objects these are
    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLint m_TexLocation = -1;
    GLint m_UVOffsetAndScaleLocation = -1;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
};
