// Texture units with sampler objects per key on a real context: one bind per change, a new key on
// the same texture changes only the sampler, keys outside the table bind none, no sampler objects
// without compute shaders, and the sampled result of a key's filter and wrap modes.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Runtime/GfxDevice/opengles/GLShaderFeatures.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceTargetsFixture.h"

namespace
{
class TextureUnitsTest : public GLDeviceTargetsTest
{
protected:
    GLint SamplerParameter(GLuint sampler, GLenum name)
    {
        GLint value = 0;
        auto get = reinterpret_cast<PFNGLGETSAMPLERPARAMETERIVPROC>(
            SDL_GL_GetProcAddress("glGetSamplerParameteriv"));
        get(sampler, name, &value);
        return value;
    }
};

TEST_F(TextureUnitsTest, BindingsReachGLOnlyWhenTextureOrSamplerKeyChange)
{
    TextureUnitsGLES& units = m_Device->GetTextureUnits();
    ASSERT_TRUE(units.UsesSamplerObjects()) << "llvmpipe has compute shaders";
    const GLuint texture = Api().GenTexture();
    FramebufferCallCounter::Install(Api().gl);
    units.BindTexture(texture, GL_TEXTURE_2D, 3, 5);
    units.BindTexture(texture, GL_TEXTURE_2D, 3, 5);
    EXPECT_EQ(FramebufferCallCounter::bindTexture, 1);
    EXPECT_EQ(FramebufferCallCounter::bindSampler, 1);
    const GLuint sampler = units.GetSampler(5);
    ASSERT_NE(sampler, 0u);
    EXPECT_EQ(Integer(GL_SAMPLER_BINDING), static_cast<GLint>(sampler));

    units.BindTexture(texture, GL_TEXTURE_2D, 3, 6);
    EXPECT_EQ(FramebufferCallCounter::bindTexture, 1) << "only the sampler changes";
    EXPECT_EQ(FramebufferCallCounter::bindSampler, 2);
    units.BindTexture(texture, GL_TEXTURE_2D, 4, 5);
    EXPECT_EQ(units.GetSampler(5), sampler) << "one sampler object per key";

    // Keys outside the table bind no sampler object and make none.
    units.BindTexture(texture, GL_TEXTURE_2D, 3, 600);
    units.BindTexture(texture, GL_TEXTURE_2D, 3, -1);
    EXPECT_EQ(Integer(GL_SAMPLER_BINDING), 0);
    EXPECT_EQ(units.GetSampler(600), 0u);

    // After the state is reset the same binding reaches GL again.
    m_Device->InvalidateState();
    FramebufferCallCounter::Reset();
    units.BindTexture(texture, GL_TEXTURE_2D, 3, 5);
    EXPECT_EQ(FramebufferCallCounter::bindTexture, 1);
    EXPECT_EQ(FramebufferCallCounter::bindSampler, 1);
    GLuint name = texture;
    Api().DeleteTexture(name);
}

TEST_F(TextureUnitsTest, TheKeyFieldsGiveTheSamplersFilterAndWrapModes)
{
    TextureUnitsGLES& units = m_Device->GetTextureUnits();
    const GLuint texture = Api().GenTexture();
    // Filter 1 (bilinear), wrap U 1 (clamp), V 0 (repeat), W 2 (mirror).
    const int key = 1 | (1 << 2) | (0 << 4) | (2 << 6);
    units.BindTexture(texture, GL_TEXTURE_2D, 0, key);
    const GLuint sampler = units.GetSampler(key);
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(SamplerParameter(sampler, GL_TEXTURE_WRAP_R), GL_MIRRORED_REPEAT);
    GLuint name = texture;
    Api().DeleteTexture(name);
}

TEST_F(TextureUnitsTest, WithoutComputeShadersNoSamplerObjectIsMadeOrBound)
{
    GraphicsCaps& caps = *GetGraphicsCaps();
    const std::uint32_t features = caps.shaderFeatureBits;
    caps.shaderFeatureBits &= ~static_cast<std::uint32_t>(kGLFeatureCompute);
    TextureUnitsGLES& units = m_Device->GetTextureUnits();
    const GLuint texture = Api().GenTexture();
    FramebufferCallCounter::Install(Api().gl);
    units.BindTexture(texture, GL_TEXTURE_2D, 1, 7);
    EXPECT_EQ(FramebufferCallCounter::bindSampler, 0);
    EXPECT_EQ(units.GetSampler(7), 0u);
    EXPECT_EQ(FramebufferCallCounter::bindTexture, 1);
    caps.shaderFeatureBits = features;
    GLuint name = texture;
    Api().DeleteTexture(name);
}
} // namespace
