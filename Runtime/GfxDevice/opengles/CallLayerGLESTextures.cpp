// The call layer's textures and samplers: the per-unit cache, storage, uploads, sampling state,
// copies and deletion.

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLCompressedFormats.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"

namespace
{
constexpr int kDimension3D = 3;
constexpr int kDimensionCube = 4;
constexpr int kDimension2DArray = 5;
constexpr int kDimensionCubeArray = 6;

constexpr GLenum kWrapModes[4] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_MIRROR_CLAMP_TO_EDGE};
constexpr GLenum kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
constexpr GLenum kMinFiltersWithMips[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                           GL_LINEAR_MIPMAP_LINEAR};
constexpr GLenum kMinFiltersWithoutMips[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};

bool IsObjectName(GLuint name)
{
    return name != 0 && name != kInvalidGLName;
}

bool IsVolumeLike(int dimension)
{
    return dimension == kDimension3D || dimension == kDimension2DArray || dimension == kDimensionCubeArray;
}

// Mirror-once mirrors where the device lacks it.
GLint WrapMode(const GraphicsCaps& caps, int mode)
{
    mode = std::clamp(mode, 0, 3);
    if (mode == 3 && !caps.hasMirrorOnceWrap)
        mode = 2;
    return static_cast<GLint>(kWrapModes[mode]);
}

int FilterIndex(int filter)
{
    return std::clamp(filter, 0, 2);
}

// floor(log2(n)) + 1: the levels a chain down from n has.
int MipCountOf(int size)
{
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}
} // namespace

void CallLayerGLES::ActiveTexture(GLuint unit)
{
    if (unit >= static_cast<GLuint>(kGLMaxCachedTextureUnits))
        return;
    if (m_CacheValid && unit == m_ActiveTextureUnit)
        return;
    m_ActiveTextureUnit = unit;
    gl.glActiveTexture(GL_TEXTURE0 + unit);
}

void CallLayerGLES::BindTexture(GLuint texture, GLenum target)
{
    const GLuint unit = m_ActiveTextureUnit;
    if (unit >= static_cast<GLuint>(kGLMaxCachedTextureUnits))
        return;
    if (m_CacheValid && m_Textures[unit] == texture)
        return;
    m_Textures[unit] = texture;
    m_TextureTargets[unit] = target;
    gl.glBindTexture(target, texture);
}

void CallLayerGLES::BindTextureOnUnit(GLuint unit, GLuint texture, GLenum target)
{
    ActiveTexture(unit);
    BindTexture(texture, target);
}

GLuint CallLayerGLES::GetBoundTexture(GLuint unit) const
{
    return unit < static_cast<GLuint>(kGLMaxCachedTextureUnits) ? m_Textures[unit] : 0;
}

GLuint CallLayerGLES::GenTexture()
{
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    return texture;
}

int CallLayerGLES::AllocateTextureStorage(GLuint texture, GLenum target, int format, int mipCount, int width,
                                          int height, int depth)
{
    const int dimension = m_Tables.GetDimensionOfTarget(target);
    const GLFormatDesc& desc = m_Tables.GetFormatDesc(format);
    GLCompressedBlock block;
    const bool compressed = GetGLCompressedBlock(desc.internalFormat, block);
    int levels = std::max(mipCount, 1);
    if (mipCount > 1)
    {
        const int dropped = MipCountOf(std::max(block.width, block.height)) - 1;
        levels = mipCount > dropped ? mipCount - dropped : 1;
    }

    const GLuint unit = std::min<GLuint>(m_ActiveTextureUnit, kGLMaxCachedTextureUnits - 1);
    const GLuint previous = m_Textures[unit];
    const GLenum previousTarget = m_TextureTargets[unit];
    BindTexture(texture, target);
    GLint immutable = 0;
    if (GLCaps().glHasTextureStorage)
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    if (immutable != 1)
    {
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                           mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (m_ContextLevel != kGLContextLevelES20)
            gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        if (m_Caps->hasMipMaxLevel)
            gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
        if (desc.useTextureStorage != 0)
        {
            if (IsVolumeLike(dimension))
                gl.glTexStorage3D(target, levels, desc.internalFormat, width, height, depth);
            else
                gl.glTexStorage2D(target, levels, desc.internalFormat, width, height);
        }
        else if (compressed)
        {
            // GL refuses a mip chain generated from compressed data and images of no size: every
            // level gets its own storage of its real size.
            for (int level = 0; level < levels; ++level)
            {
                const int w = std::max(1, width >> level);
                const int h = std::max(1, height >> level);
                const int d = dimension == kDimension3D ? std::max(1, depth >> level) : depth;
                const GLsizei size =
                    static_cast<GLsizei>(GLCompressedImageSize(block, desc.internalFormat, w, h));
                if (dimension == 2)
                    gl.glCompressedTexImage2D(target, level, desc.internalFormat, w, h, 0, size, nullptr);
                else if (IsVolumeLike(dimension))
                    gl.glCompressedTexImage3D(target, level, desc.internalFormat, w, h, d, 0, size * d,
                                              nullptr);
                else if (dimension == kDimensionCube)
                {
                    for (GLenum face = 0; face < 6; ++face)
                        gl.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level,
                                                  desc.internalFormat, w, h, 0, size, nullptr);
                }
            }
        }
        else
        {
            const GLint internalFormat = static_cast<GLint>(
                m_ContextLevel == kGLContextLevelES20 ? desc.externalFormat : desc.internalFormat);
            bool allocated = true;
            if (dimension == 2)
                gl.glTexImage2D(target, 0, internalFormat, width, height, 0, desc.externalFormat, desc.type,
                                nullptr);
            else if (IsVolumeLike(dimension))
                gl.glTexImage3D(target, 0, internalFormat, width, height, depth, 0, desc.externalFormat,
                                desc.type, nullptr);
            else if (dimension == kDimensionCube)
            {
                for (GLenum face = 0; face < 6; ++face)
                    gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internalFormat, width, height,
                                    0, desc.externalFormat, desc.type, nullptr);
            }
            else
                allocated = false;
            if (allocated && mipCount > 1)
                gl.glGenerateMipmap(target);
        }
    }
    BindTexture(previous, previousTarget);
    return levels;
}

GLuint CallLayerGLES::CreateTexture(GLenum target, int format, int mipCount, int width, int height, int depth)
{
    const GLuint texture = GenTexture();
    AllocateTextureStorage(texture, target, format, mipCount, width, height, depth);
    return texture;
}

void CallLayerGLES::UploadTextureImage(GLuint texture, GLenum target, int faceOrLayer, int format, int level,
                                       int width, int height, int depth, GLsizei imageSize, const void* data)
{
    const GLuint unit = std::min<GLuint>(m_ActiveTextureUnit, kGLMaxCachedTextureUnits - 1);
    const GLuint previous = m_Textures[unit];
    const GLenum previousTarget = m_TextureTargets[unit];
    BindTexture(texture, target);
    const int dimension = m_Tables.GetDimensionOfTarget(target);
    const GLenum uploadTarget = dimension == kDimensionCube
                                    ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(faceOrLayer)
                                    : target;
    const GLFormatDesc& desc = m_Tables.GetFormatDesc(format);
    GLCompressedBlock block;
    const bool compressed = GetGLCompressedBlock(desc.internalFormat, block);
    const bool layered = dimension == kDimension2DArray || dimension == kDimensionCubeArray;
    const GLint internalFormat =
        static_cast<GLint>(m_ContextLevel == kGLContextLevelES20 ? desc.externalFormat : desc.internalFormat);
    if (compressed && layered)
        gl.glCompressedTexSubImage3D(uploadTarget, level, 0, 0, faceOrLayer, width, height, depth,
                                     desc.internalFormat, imageSize, data);
    else if (compressed && desc.useTextureStorage != 0)
        gl.glCompressedTexSubImage2D(uploadTarget, level, 0, 0, width, height, desc.internalFormat, imageSize,
                                     data);
    else if (compressed)
        gl.glCompressedTexImage2D(uploadTarget, level, desc.internalFormat, width, height, 0, imageSize,
                                  data);
    else if (layered)
        gl.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.externalFormat,
                           desc.type, data);
    else if (dimension == kDimension3D && desc.useTextureStorage != 0)
        gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.externalFormat, desc.type,
                           data);
    else if (dimension == kDimension3D)
        gl.glTexImage3D(target, level, internalFormat, width, height, depth, 0, desc.externalFormat,
                        desc.type, data);
    else if (desc.useTextureStorage != 0)
        gl.glTexSubImage2D(uploadTarget, level, 0, 0, width, height, desc.externalFormat, desc.type, data);
    else
        gl.glTexImage2D(uploadTarget, level, internalFormat, width, height, 0, desc.externalFormat, desc.type,
                        data);
    BindTexture(previous, previousTarget);
}

void CallLayerGLES::ApplySamplerState(GLenum target, const GfxTextureSamplingParams& sampling,
                                      bool hasMipMaps, int depthComparison, int decodeMode)
{
    const GraphicsCaps& caps = *m_Caps;
    const auto wrap = [&caps](int mode) { return WrapMode(caps, mode); };
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap(sampling.wrapU));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap(sampling.wrapV));
    if (caps.has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap(sampling.wrapW));
    const int filter = FilterIndex(sampling.filter);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(kMagFilters[filter]));
    gl.glTexParameteri(
        target, GL_TEXTURE_MIN_FILTER,
        static_cast<GLint>(hasMipMaps ? kMinFiltersWithMips[filter] : kMinFiltersWithoutMips[filter]));
    if (caps.anisotropicFilteringAvailable && sampling.anisotropy > 0)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY,
                           std::min(sampling.anisotropy, caps.anisotropyLimit));
    if (caps.isDesktopGL && gl.glTexParameterf != nullptr)
        gl.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, sampling.mipBias);
    if (caps.hasShadowMaps)
    {
        if (depthComparison == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (depthComparison == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    if (GLCaps().glHasSRGBDecode)
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT,
                           decodeMode == 0 ? GL_SKIP_DECODE_EXT : GL_DECODE_EXT);
}

void CallLayerGLES::CopyImage(GLuint source, GLenum sourceTarget, int sourceSlice, int sourceLevel,
                              int sourceX, int sourceY, int sourceZ, GLuint destination,
                              GLenum destinationTarget, int destinationSlice, int destinationLevel,
                              int destinationX, int destinationY, int destinationZ, int layers, int levels,
                              int width, int height, int depth)
{
    if (m_Caps->copyTextureSupport == 0 || gl.glCopyImageSubData == nullptr)
        return;
    const bool source3D = m_Tables.GetDimensionOfTarget(sourceTarget) == kDimension3D;
    const bool destination3D = m_Tables.GetDimensionOfTarget(destinationTarget) == kDimension3D;
    for (int layer = 0; layer < layers; ++layer)
    {
        for (int level = 0; level < levels; ++level)
        {
            const int sz = (source3D ? sourceZ : sourceSlice) + layer;
            const int dz = (destination3D ? destinationZ : destinationSlice) + layer;
            const int d = destination3D ? std::max(1, depth >> level) : depth;
            gl.glCopyImageSubData(source, sourceTarget, sourceLevel + level, sourceX, sourceY, sz,
                                  destination, destinationTarget, destinationLevel + level, destinationX,
                                  destinationY, dz, std::max(1, width >> level), std::max(1, height >> level),
                                  d);
        }
    }
}

void CallLayerGLES::DeleteTexture(GLuint& texture)
{
    if (!IsObjectName(texture))
        return;
    const GLuint active = m_ActiveTextureUnit;
    const int units = std::clamp(m_Caps->textureUnitLimit, 0, kGLMaxCachedTextureUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        if (m_Textures[unit] != texture)
            continue;
        ActiveTexture(static_cast<GLuint>(unit));
        gl.glBindTexture(m_TextureTargets[unit], 0);
        m_Textures[unit] = 0;
    }
    ActiveTexture(active);
    gl.glDeleteTextures(1, &texture);
    texture = kInvalidGLName;
}

GLuint CallLayerGLES::CreateSampler(int filter, int wrapU, int wrapV, int wrapW, int anisotropy)
{
    const GraphicsCaps& caps = *m_Caps;
    const auto wrap = [&caps](int mode) { return WrapMode(caps, mode); };
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(wrapU));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(wrapV));
    if (caps.has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap(wrapW));
    const int index = FilterIndex(filter);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(kMagFilters[index]));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(kMinFiltersWithoutMips[index]));
    if (caps.anisotropicFilteringAvailable && anisotropy > 0)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY,
                               std::min(anisotropy, caps.anisotropyLimit));
    return sampler;
}

void CallLayerGLES::DeleteSampler(GLuint& sampler)
{
    if (!IsObjectName(sampler))
        return;
    for (GLuint& bound : m_Samplers)
    {
        if (bound == sampler)
            bound = kInvalidGLName;
    }
    gl.glDeleteSamplers(1, &sampler);
    sampler = kInvalidGLName;
}

void CallLayerGLES::BindSampler(GLuint unit, GLuint sampler)
{
    if (unit >= static_cast<GLuint>(kGLMaxCachedTextureUnits) || gl.glBindSampler == nullptr)
        return;
    if (m_CacheValid && m_Samplers[unit] == sampler)
        return;
    m_Samplers[unit] = sampler;
    gl.glBindSampler(unit, sampler);
}
