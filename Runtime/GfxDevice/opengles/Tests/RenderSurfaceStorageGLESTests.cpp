// Render-surface storage on a real context: textures for render textures (cube ones with six
// faces), renderbuffers otherwise with a separate stencil renderbuffer where depth and stencil are
// not packed, shadow-map comparison, sample counts clamped to the context's, aliases sharing one
// GL texture until the last owner goes, and sRGB writes following the device's requests.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Runtime/GfxDevice/opengles/RenderSurfaceStorageGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceTargetsFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using RenderSurfaceStorageTest = GLDeviceTargetsTest;

bool IsTexture(GLuint name)
{
    auto isTexture = reinterpret_cast<PFNGLISTEXTUREPROC>(SDL_GL_GetProcAddress("glIsTexture"));
    return isTexture(name) == GL_TRUE;
}

const TextureInfoGLES* RecordOf(const RenderSurface* surface)
{
    return static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(surface->textureID));
}

TEST_F(RenderSurfaceStorageTest, RenderTexturesAreStoredInTexturesWithTheirSizes)
{
    struct Case
    {
        int dimension;
        int width;
        int depth;
        std::uint32_t flags;
        GLenum target;
        int recordDepth;
        int mipCount;
    };
    for (const Case& c :
         {Case{2, 32, 1, 0, GL_TEXTURE_2D, 1, 1}, Case{2, 32, 1, 0x2, GL_TEXTURE_2D, 1, 6},
          Case{4, 16, 1, 0, GL_TEXTURE_CUBE_MAP, 6, 1}, Case{5, 32, 3, 0, GL_TEXTURE_2D_ARRAY, 3, 1}})
    {
        RenderSurface* surface = MakeColor(c.width, 16, true, 0, c.flags, c.dimension, c.depth);
        ASSERT_EQ(surface->flags & kRenderSurfaceFailed, 0u) << "dimension " << c.dimension;
        const TextureInfoGLES* record = RecordOf(surface);
        ASSERT_NE(record, nullptr);
        EXPECT_NE(record->name, 0u);
        EXPECT_EQ(record->target, c.target);
        EXPECT_EQ(record->width, c.width);
        EXPECT_EQ(record->height, 16);
        EXPECT_EQ(record->depth, c.recordDepth);
        EXPECT_EQ(record->mipCount, c.mipCount);
        EXPECT_EQ(record->imageFormat, static_cast<GLenum>(GL_RGBA8));
        EXPECT_EQ(static_cast<RenderSurfaceGLES*>(surface)->renderbuffer, 0u);
    }
}

TEST_F(RenderSurfaceStorageTest, StorageGLRefusesFailsTheSurfaceWithTheError)
{
    // Cube maps are square.
    LogCapture log;
    RenderSurface* surface = MakeColor(32, 16, true, 0, 0, 4, 1);
    EXPECT_NE(surface->flags & kRenderSurfaceFailed, 0u);
    bool reported = false;
    for (const LogCapture::Entry& entry : log.Entries())
        reported |= entry.message.find("GL_INVALID_VALUE") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(Api().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the error was taken";
}

TEST_F(RenderSurfaceStorageTest, SurfacesWithoutTextureGetRenderbuffersAndUnpackedDepthASeparateStencil)
{
    auto* color = static_cast<RenderSurfaceGLES*>(MakeColor(8, 8, false));
    EXPECT_NE(color->renderbuffer, 0u);
    EXPECT_EQ(color->stencilRenderbuffer, 0u);
    auto* packed = static_cast<RenderSurfaceGLES*>(MakeDepth(8, 8, false, 2));
    EXPECT_NE(packed->renderbuffer, 0u);
    EXPECT_EQ(packed->stencilRenderbuffer, 0u) << "packed depth-stencil serves both";
    Caps().glHasPackedDepthStencil = false;
    auto* depthOnly = static_cast<RenderSurfaceGLES*>(MakeDepth(8, 8, false, 1));
    EXPECT_EQ(depthOnly->stencilRenderbuffer, 0u) << "a format without stencil is never given one";
    auto* separate = static_cast<RenderSurfaceGLES*>(MakeDepth(8, 8, false, 2));
    EXPECT_NE(separate->renderbuffer, 0u);
    EXPECT_NE(separate->stencilRenderbuffer, 0u);
    // The separate stencil is attached and cleared with the depth surface.
    Bind(color, separate);
    m_Device->Clear(kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 7);
    EXPECT_EQ(Api().gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(ReadStencil(2, 2), 7);
}

TEST_F(RenderSurfaceStorageTest, ShadowMapsCompareUnlessMultisampledAndSamplesAreClamped)
{
    RenderSurface* shadow = MakeDepth(8, 8, true, 2, 0x8);
    GLint mode = 0;
    Api().BindTextureOnUnit(0, RecordOf(shadow)->name, GL_TEXTURE_2D);
    Api().gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
    EXPECT_EQ(mode, GL_COMPARE_REF_TO_TEXTURE);
    GLint function = 0;
    Api().gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &function);
    EXPECT_EQ(function, GL_LEQUAL);

    const int maxSamples = Integer(GL_MAX_SAMPLES);
    RenderSurface* many = m_Device->CreateRenderColorSurface(0, 8, 8, maxSamples * 4, 1, 2, 0, 0);
    m_Surfaces.push_back(many);
    EXPECT_EQ(many->samples, maxSamples);
    GLint stored = 0;
    Api().gl.glBindRenderbuffer(GL_RENDERBUFFER, static_cast<RenderSurfaceGLES*>(many)->renderbuffer);
    auto getParameter = reinterpret_cast<PFNGLGETRENDERBUFFERPARAMETERIVPROC>(
        SDL_GL_GetProcAddress("glGetRenderbufferParameteriv"));
    getParameter(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &stored);
    EXPECT_EQ(stored, maxSamples);
}

TEST_F(RenderSurfaceStorageTest, AliasesShareTheTextureUntilTheLastOwnerGoes)
{
    RenderSurface* original = MakeColor(8, 8);
    Forget(original);
    const GLuint texture = TextureOf(original);
    RenderSurface* alias = m_Device->CreateRenderSurfaceAlias(m_Device->CreateTextureID(), original);
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(TextureOf(alias), texture);
    EXPECT_EQ(*static_cast<RenderSurfaceGLES*>(original)->refCount, 2);

    const TextureID originalID = original->textureID;
    RenderSurfaceHandle first(original);
    m_Device->DestroyRenderSurface(first);
    EXPECT_EQ(NativeTextureMap::Find(originalID), nullptr) << "only the released alias's identifier goes";
    EXPECT_TRUE(IsTexture(texture));

    const TextureID aliasID = alias->textureID;
    RenderSurfaceHandle second(alias);
    m_Device->DestroyRenderSurface(second);
    EXPECT_EQ(NativeTextureMap::Find(aliasID), nullptr);
    EXPECT_FALSE(IsTexture(texture)) << "the last owner deletes the texture";

    // An alias of no texture only counts one more owner.
    RenderSurface* plain = MakeColor(4, 4, false);
    RenderSurface* plainAlias = m_Device->CreateRenderSurfaceAlias(0, plain);
    m_Surfaces.push_back(plainAlias);
    EXPECT_EQ(*static_cast<RenderSurfaceGLES*>(plain)->refCount, 2);
}

TEST_F(RenderSurfaceStorageTest, AnExistingTextureRecordIsKept)
{
    TextureInfoGLES* existing = MOXEL_NEW(TextureInfoGLES, kMemGfxDevice);
    existing->name = Api().GenTexture();
    const TextureID id = m_Device->CreateTextureID();
    ASSERT_TRUE(NativeTextureMap::Set(id, existing));
    RenderSurface* surface = m_Device->CreateRenderColorSurface(id, 4, 4, 1, 1, 2, 0, 0);
    m_Surfaces.push_back(surface);
    EXPECT_EQ(NativeTextureMap::Find(id), existing) << "the record others may hold is not replaced";
    EXPECT_EQ(TextureOf(surface), existing->name);
}

TEST_F(RenderSurfaceStorageTest, SRGBWritesEncodeClearsIntoAnSRGBTargetOnlyWhileRequested)
{
    ASSERT_TRUE(Caps().glHasSRGBWriteControl);
    RenderSurface* srgb = MakeColor(4, 4, true, 0, kRenderSurfaceSRGB);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(srgb)->format, 4u);
    Bind(srgb, MakeDepth(4, 4));
    m_Device->SetSRGBWrite(true);
    EXPECT_TRUE(m_Device->GetSRGBWrite());
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, 0);
    // 0.5 encoded: 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354, stored as 188.
    EXPECT_EQ(ReadColor(1, 1, 1, 1)[0], 188);
    m_Device->SetSRGBWrite(false);
    EXPECT_FALSE(m_Device->GetSRGBWrite());
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, 0);
    EXPECT_EQ(ReadColor(1, 1, 1, 1)[0], 128);
}
} // namespace
