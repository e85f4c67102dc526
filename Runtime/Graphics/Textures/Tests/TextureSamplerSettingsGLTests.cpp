// Sampler settings of texture objects on the OpenGL device on llvmpipe: the state GL holds for each
// texture (glGetTexParameter) after the texture applied its settings, with the downgrades the
// capabilities force (non-power-of-two support, mirror-once), trilinear without mips, the
// anisotropy through the global limits and the mip bias.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>

#include "Runtime/Graphics/Textures/Tests/TextureGLTestFixture.h"

namespace
{
class TextureSamplerSettingsGLTest : public TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_GetParameteriv =
            reinterpret_cast<PFNGLGETTEXPARAMETERIVPROC>(SDL_GL_GetProcAddress("glGetTexParameteriv"));
        m_GetParameterfv =
            reinterpret_cast<PFNGLGETTEXPARAMETERFVPROC>(SDL_GL_GetProcAddress("glGetTexParameterfv"));
        ASSERT_NE(m_GetParameteriv, nullptr);
        ASSERT_NE(m_GetParameterfv, nullptr);
        m_Caps = *GetGraphicsCaps();
    }

    void TearDown() override
    {
        if (GetGraphicsCaps() != nullptr)
        {
            GetGraphicsCaps()->nonPowerOfTwoTextures = m_Caps.nonPowerOfTwoTextures;
            GetGraphicsCaps()->hasMirrorOnceWrap = m_Caps.hasMirrorOnceWrap;
        }
        SetAnisoLimits(1, 16);
        TextureGLTest::TearDown();
    }

    GLint Parameter(TextureID texture, GLenum name)
    {
        const auto* info = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture));
        if (info == nullptr)
            return -1;
        GLint value = -1;
        m_BindTexture(info->target, info->name);
        m_GetParameteriv(info->target, name, &value);
        m_BindTexture(info->target, 0);
        m_Device->InvalidateState();
        return value;
    }

    float FloatParameter(TextureID texture, GLenum name)
    {
        const auto* info = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture));
        if (info == nullptr)
            return -1.0f;
        GLfloat value = -1.0f;
        m_BindTexture(info->target, info->name);
        m_GetParameterfv(info->target, name, &value);
        m_BindTexture(info->target, 0);
        m_Device->InvalidateState();
        return value;
    }

    PFNGLGETTEXPARAMETERIVPROC m_GetParameteriv = nullptr;
    PFNGLGETTEXPARAMETERFVPROC m_GetParameterfv = nullptr;
    GraphicsCaps m_Caps;
};

TEST_F(TextureSamplerSettingsGLTest, TheStateGLHoldsIsTheSettingsAfterTheirDowngrades)
{
    const struct
    {
        const char* what;
        int size;
        bool mips;
        int nonPowerOfTwoLevel;
        bool mirrorOnce;
        int filter;
        int wrapU;
        int wrapV;
        GLint magFilter;
        GLint minFilter;
        GLint wrapS;
        GLint wrapT;
    } cases[] = {
        {"trilinear with mips, clamp and mirror", 8, true, 2, true, 2, 1, 2, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR,
         GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT},
        {"trilinear without mips samples bilinear", 8, false, 2, true, 2, 0, 0, GL_LINEAR, GL_LINEAR, GL_REPEAT,
         GL_REPEAT},
        {"point with mips", 8, true, 2, true, 0, 0, 1, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_REPEAT,
         GL_CLAMP_TO_EDGE},
        {"restricted non-power-of-two support clamps a 6 x 6", 6, false, 1, true, 1, 0, 2, GL_LINEAR, GL_LINEAR,
         GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {"full non-power-of-two support keeps the wraps of a 6 x 6", 6, false, 2, true, 1, 0, 2, GL_LINEAR,
         GL_LINEAR, GL_REPEAT, GL_MIRRORED_REPEAT},
        {"mirror-once where the device has it", 8, false, 2, true, 1, 3, 0, GL_LINEAR, GL_LINEAR,
         GL_MIRROR_CLAMP_TO_EDGE, GL_REPEAT},
        {"mirror-once where it does not: mirrored repeat", 8, false, 2, false, 1, 3, 3, GL_LINEAR, GL_LINEAR,
         GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps()->nonPowerOfTwoTextures = c.nonPowerOfTwoLevel;
        GetGraphicsCaps()->hasMirrorOnceWrap = c.mirrorOnce;
        Texture2D* texture = Produce<Texture2D>();
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->InitTexture(c.size, c.size, kTexFormatRGBA32, c.mips ? kTextureCreateMipmaps : 0));
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = c.filter;
        settings.m_WrapU = c.wrapU;
        settings.m_WrapV = c.wrapV;
        texture->Apply(false, false);
        ASSERT_TRUE(texture->IsUploaded());
        const TextureID id = texture->GetTextureID();
        EXPECT_EQ(Parameter(id, GL_TEXTURE_MAG_FILTER), c.magFilter);
        EXPECT_EQ(Parameter(id, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(Parameter(id, GL_TEXTURE_WRAP_S), c.wrapS);
        EXPECT_EQ(Parameter(id, GL_TEXTURE_WRAP_T), c.wrapT);
        // The settings themselves stay as they were set.
        EXPECT_EQ(settings.m_WrapU, c.wrapU);
        EXPECT_EQ(settings.m_FilterMode, c.filter);
    }
}

TEST_F(TextureSamplerSettingsGLTest, AnisotropyAndMipBiasReachGLThroughTheGlobalLimits)
{
    const struct
    {
        int minimum;
        int maximum;
        int aniso;
        int filter;
        float mipBias;
        GLint expectedAniso;
        float expectedBias;
    } cases[] = {
        {1, 16, 8, 2, 0.5f, 8, 0.5f}, {1, 4, 12, 2, -1.0f, 4, -1.0f}, {6, 16, 2, 1, 0.0f, 6, 0.0f},
        {6, 16, 12, 0, 0.25f, 1, 0.25f},
    };
    const bool anisotropy = GetGraphicsCaps()->anisotropicFilteringAvailable;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "limits " << c.minimum << "-" << c.maximum << ", aniso " << c.aniso
                                        << ", filter " << c.filter);
        SetAnisoLimits(c.minimum, c.maximum);
        Texture2D* texture = Produce<Texture2D>();
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, kTextureCreateMipmaps));
        texture->GetSettings().m_Aniso = c.aniso;
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_MipBias = c.mipBias;
        texture->Apply(false, false);
        ASSERT_TRUE(texture->IsUploaded());
        const TextureID id = texture->GetTextureID();
        if (anisotropy)
        {
            EXPECT_EQ(Parameter(id, GL_TEXTURE_MAX_ANISOTROPY),
                      std::min(c.expectedAniso, static_cast<GLint>(GetGraphicsCaps()->anisotropyLimit)));
        }
        EXPECT_FLOAT_EQ(FloatParameter(id, GL_TEXTURE_LOD_BIAS), c.expectedBias);
    }
    EXPECT_TRUE(anisotropy) << "llvmpipe filters anisotropically";
}
} // namespace
