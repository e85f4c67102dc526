#include "Runtime/GfxDevice/opengles/TextureUnitsGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLShaderFeatures.h"

namespace
{
bool IsSamplerKey(int key)
{
    return key >= 0 && key < kGLSamplerKeyCount;
}
} // namespace

bool TextureUnitsGLES::UsesSamplerObjects() const
{
    return (m_Api.GetGraphicsCapabilities().shaderFeatureBits & kGLFeatureCompute) != 0 &&
           m_Api.gl.glBindSampler != nullptr;
}

void TextureUnitsGLES::BindTexture(GLuint texture, GLenum target, int unit, int samplerKey)
{
    if (unit < 0 || unit >= kGLMaxCachedTextureUnits)
        return;
    const GLuint glUnit = static_cast<GLuint>(unit);
    if (m_UnitKeys[unit] != samplerKey && UsesSamplerObjects())
    {
        GLuint sampler = 0;
        if (IsSamplerKey(samplerKey))
        {
            GLuint& cached = m_Samplers[samplerKey];
            if (cached == 0)
                cached = m_Api.CreateSampler(samplerKey & 3, (samplerKey >> 2) & 3, (samplerKey >> 4) & 3,
                                             (samplerKey >> 6) & 3, 0);
            sampler = cached;
        }
        m_Api.BindSampler(glUnit, sampler);
        m_UnitKeys[unit] = samplerKey;
    }
    m_Api.BindTextureOnUnit(glUnit, texture, target);
}

void TextureUnitsGLES::InvalidateBindings()
{
    std::fill(std::begin(m_UnitKeys), std::end(m_UnitKeys), -1);
}

void TextureUnitsGLES::DeleteSamplers()
{
    for (GLuint& sampler : m_Samplers)
    {
        if (sampler != 0)
            m_Api.DeleteSampler(sampler);
        sampler = 0;
    }
    InvalidateBindings();
}

GLuint TextureUnitsGLES::GetSampler(int samplerKey) const
{
    return IsSamplerKey(samplerKey) ? m_Samplers[samplerKey] : 0;
}
