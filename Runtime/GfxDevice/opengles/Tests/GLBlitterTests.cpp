// The blitter on a real context: a known texture drawn over the viewport reads back pixel for
// pixel, a texture window fills the viewport exactly, the viewport and scissor are restored after a
// rectangle blit, the sRGB colour modes encode, and grabbing into render textures goes through the
// blitter or a texture copy.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/GLBlitter.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceTargetsFixture.h"

namespace
{
constexpr int kSourceWidth = 8;
constexpr int kSourceHeight = 4;

class GLBlitterTest : public GLDeviceTargetsTest
{
protected:
    // A render texture whose pixel (x, y) is (32x, 64y, 200, 255 - x - y).
    RenderSurface* MakePatternTexture()
    {
        RenderSurface* surface = MakeColor(kSourceWidth, kSourceHeight);
        m_Pattern.resize(kSourceWidth * kSourceHeight * 4);
        for (int y = 0; y < kSourceHeight; ++y)
        {
            for (int x = 0; x < kSourceWidth; ++x)
            {
                std::uint8_t* pixel = &m_Pattern[(y * kSourceWidth + x) * 4];
                pixel[0] = static_cast<std::uint8_t>(32 * x);
                pixel[1] = static_cast<std::uint8_t>(64 * y);
                pixel[2] = 200;
                pixel[3] = static_cast<std::uint8_t>(255 - x - y);
            }
        }
        Api().BindTextureOnUnit(0, TextureOf(surface), GL_TEXTURE_2D);
        Api().gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSourceWidth, kSourceHeight, GL_RGBA,
                                 GL_UNSIGNED_BYTE, m_Pattern.data());
        return surface;
    }
    std::vector<std::uint8_t> PatternRect(int x0, int y0, int width, int height)
    {
        std::vector<std::uint8_t> rect;
        for (int y = y0; y < y0 + height; ++y)
            rect.insert(rect.end(), &m_Pattern[(y * kSourceWidth + x0) * 4],
                        &m_Pattern[(y * kSourceWidth + x0 + width) * 4]);
        return rect;
    }
    RectInt GLRect(GLenum name)
    {
        GLint v[4] = {};
        Api().gl.glGetIntegerv(name, v);
        return RectInt{v[0], v[1], v[2], v[3]};
    }

    std::vector<std::uint8_t> m_Pattern;
};

TEST_F(GLBlitterTest, AWholeTextureIsDrawnOverTheViewportPixelForPixel)
{
    RenderSurface* source = MakePatternTexture();
    Bind(MakeColor(kSourceWidth, kSourceHeight), MakeDepth(kSourceWidth, kSourceHeight));
    GLBlitter& blitter = Targets().GetBlitter();
    ASSERT_TRUE(blitter.Blit(source->textureID));
    EXPECT_EQ(ReadColor(0, 0, kSourceWidth, kSourceHeight), m_Pattern);
    EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0) << "the element array buffer is unbound";
    EXPECT_NE(Integer(GL_CURRENT_PROGRAM), 0) << "the program stays";
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(TextureOf(source)));

    FramebufferCallCounter::Install(Api().gl);
    ASSERT_TRUE(blitter.Blit(source->textureID));
    EXPECT_EQ(FramebufferCallCounter::useProgram, 0) << "a second draw switches no program";
    EXPECT_EQ(Api().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLBlitterTest, ATextureWindowFillsTheDestinationAndTheViewportAndScissorAreRestored)
{
    RenderSurface* source = MakePatternTexture();
    Bind(MakeColor(kSourceWidth, kSourceHeight), MakeDepth(kSourceWidth, kSourceHeight));
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    const RectInt viewport{1, 0, 6, 3};
    const RectInt scissor{0, 1, 5, 2};
    m_Device->SetViewport(viewport);
    m_Device->SetScissorRect(scissor);
    // The window at a quarter of the width and half of the height, spanning half of each.
    ASSERT_TRUE(Targets().GetBlitter().BlitRect(source->textureID, RectInt{2, 2, 4, 2}, kSourceWidth,
                                                kSourceHeight, RectInt{0, 0, 4, 2}));
    EXPECT_EQ(m_Device->GetViewport(), viewport);
    EXPECT_EQ(GLRect(GL_VIEWPORT), viewport);
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ(GLRect(GL_SCISSOR_BOX), scissor);
    m_Device->DisableScissor();
    EXPECT_EQ(ReadColor(0, 0, 4, 2), PatternRect(2, 2, 4, 2));
    EXPECT_EQ(ReadColor(4, 0, 1, 1), (std::vector<std::uint8_t>{0, 0, 0, 0})) << "outside the destination";
}

TEST_F(GLBlitterTest, TheColourModesKeepOrReplaceAlphaAndEncodeSRGB)
{
    RenderSurface* source = MakeColor(1, 1);
    const std::uint8_t grey[4] = {128, 128, 128, 100};
    Api().BindTextureOnUnit(0, TextureOf(source), GL_TEXTURE_2D);
    Api().gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    Bind(MakeColor(1, 1), MakeDepth(1, 1));
    struct Case
    {
        int mode;
        std::vector<std::uint8_t> pixel;
    };
    // 128 / 255 encoded: 1.055 * 0.50196^(1/2.4) - 0.055 = 0.7372, stored as 188.
    for (const Case& c :
         {Case{kGLBlitOpaque, {128, 128, 128, 255}}, Case{kGLBlitCopy, {128, 128, 128, 100}},
          Case{kGLBlitOpaqueToSRGB, {188, 188, 188, 255}}, Case{kGLBlitToSRGB, {188, 188, 188, 100}}})
    {
        GLBlitter blitter(*m_Device, c.mode);
        ASSERT_TRUE(blitter.Blit(source->textureID));
        EXPECT_EQ(ReadColor(0, 0, 1, 1), c.pixel) << "mode " << c.mode;
    }
}

TEST_F(GLBlitterTest, GrabbingCopiesARectangleOfTheTargetIntoARenderTexture)
{
    // From a render texture: drawn by the blitter.
    RenderSurface* source = MakePatternTexture();
    RenderSurface* depth = MakeDepth(kSourceWidth, kSourceHeight);
    Bind(source, depth);
    RenderSurface* destination = MakeColor(3, 2);
    m_Device->GrabIntoRenderTexture(destination, nullptr, 4, 1, 3, 2);
    EXPECT_EQ(Api().GetBoundFramebuffer(kGLFramebufferDraw), Targets().GetActiveFramebuffer())
        << "the draw binding is restored";
    Bind(destination, nullptr);
    EXPECT_EQ(ReadColor(0, 0, 3, 2), PatternRect(4, 1, 3, 2));

    // From renderbuffers: copied.
    RenderSurface* renderbuffer = MakeColor(kSourceWidth, kSourceHeight, false);
    Bind(renderbuffer, depth);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    m_Device->GrabIntoRenderTexture(destination, nullptr, 0, 0, 3, 2);
    Bind(destination, nullptr);
    EXPECT_EQ(ReadColor(2, 1, 1, 1), (std::vector<std::uint8_t>{0, 255, 0, 255}));
}
using GLBlitterEmbeddedTest = GLContextTest<true>;

TEST_F(GLBlitterEmbeddedTest, TheBlitterDrawsOnAnESContextToo)
{
    auto* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    ASSERT_NE(device, nullptr);
    RenderSurface* source = device->CreateRenderColorSurface(device->CreateTextureID(), 2, 1, 1, 1, 2, 0, 0);
    RenderSurface* target = device->CreateRenderColorSurface(device->CreateTextureID(), 2, 1, 1, 1, 2, 0, 0);
    ASSERT_EQ((source->flags | target->flags) & kRenderSurfaceFailed, 0u);
    const std::uint8_t pixels[8] = {10, 20, 30, 40, 200, 150, 100, 50};
    GLApi& api = device->GetApi();
    const auto* record = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(source->textureID));
    api.BindTextureOnUnit(0, record->name, GL_TEXTURE_2D);
    api.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    ASSERT_TRUE(device->GetRenderTargets()->GetBlitter().Blit(source->textureID));
    api.BindFramebuffer(kGLFramebufferRead, api.GetBoundFramebuffer(kGLFramebufferDraw));
    std::uint8_t read[8] = {};
    api.ReadPixels(0, 0, 2, 1, read);
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + 8), std::vector<std::uint8_t>(pixels, pixels + 8));
    for (RenderSurface* surface : {source, target})
    {
        RenderSurfaceHandle handle(surface);
        device->DestroyRenderSurface(handle);
    }
    MOXEL_DELETE(device, kMemGfxDevice);
}
} // namespace
