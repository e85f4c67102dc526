#pragma once
// TextureUnitsGLES: binds textures to texture units together with the sampler object of their
// sampler key, made once per key. A key packs the filter (bits 0-1) and the U, V and W wrap modes
// (bits 2-3, 4-5, 6-7); keys above 511 (and negative ones) bind no sampler object, so the texture's
// own sampling parameters apply. Sampler objects are used only where the device has compute
// shaders, as the shader programs of the other devices sample by texture parameters. The call
// layer filters the texture and sampler bindings a second time. Render thread only.

#include <cstdint>

#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

constexpr int kGLSamplerKeyCount = 512;

class TextureUnitsGLES
{
public:
    explicit TextureUnitsGLES(CallLayerGLES& api) : m_Api(api) {}
    TextureUnitsGLES(const TextureUnitsGLES&) = delete;
    TextureUnitsGLES& operator=(const TextureUnitsGLES&) = delete;

    // Units outside the cached set are ignored (the device refuses them before).
    void BindTexture(GLuint texture, GLenum target, int unit, int samplerKey);
    // The units' sampler keys are no longer known (GL state was reset).
    void InvalidateBindings();
    // Deletes the sampler objects; the context that made them must be current.
    void DeleteSamplers();
    // The sampler object of a key, 0 when none was made.
    GLuint GetSampler(int samplerKey) const;
    bool UsesSamplerObjects() const;

private:
    CallLayerGLES& m_Api;
    GLuint m_Samplers[kGLSamplerKeyCount] = {};
    int m_UnitKeys[kGLMaxCachedTextureUnits] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
