// The call layer's textures and samplers: the per-unit cache, storage, uploads, sampling state,
// copies and deletion.

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLCompressedFormats.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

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

void CallLayerGLES::SetSwizzle(GLenum target, const std::uint8_t (&swizzle)[4])
{
    constexpr GLenum kParameters[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                                       GL_TEXTURE_SWIZZLE_A};
    for (int channel = 0; channel < 4; ++channel)
        gl.glTexParameteri(target, kParameters[channel], static_cast<GLint>(GLSwizzleValue(swizzle[channel])));
}

void CallLayerGLES::ApplyFormatSwizzle(GLuint texture, GLenum target, int format)
{
    const GLFormatDesc& desc = m_Tables.GetFormatDesc(format);
    const GLFormatDesc identity;
    if (!GLCaps().glHasTextureSwizzle || std::equal(desc.swizzle, desc.swizzle + 4, identity.swizzle))
        return;
    const GLuint unit = std::min<GLuint>(m_ActiveTextureUnit, kGLMaxCachedTextureUnits - 1);
    const GLuint previous = m_Textures[unit];
    const GLenum previousTarget = m_TextureTargets[unit];
    BindTexture(texture, target);
    SetSwizzle(target, desc.swizzle);
    BindTexture(previous, previousTarget);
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

bool CallLayerGLES::CreateSparseTexture(GLenum target, int format, int mipCount, int width, int height,
                                        int& tileWidth, int& tileHeight, int& sparseLevels)
{
    const GLFormatDesc& desc = m_Tables.GetFormatDesc(format);
    GLint pageX = 0;
    GLint pageY = 0;
    gl.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &pageX);
    gl.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &pageY);
    tileWidth = pageX;
    tileHeight = pageY;
    sparseLevels = 0;
    // A format without page sizes answers 0, which is no divisor.
    if (desc.internalFormat == 0 || pageX <= 0 || pageY <= 0 || width % pageX != 0 || height % pageY != 0)
    {
        ErrorString(
            FormatString("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format "
                         "is %ix%i; trying to create texture of size %ix%i",
                         pageX, pageY, width, height)
                .c_str());
        return false;
    }
    gl.glTexParameteri(target, GL_TEXTURE_SPARSE_ARB, GL_TRUE);
    gl.glTexStorage2D(target, mipCount, desc.internalFormat, width, height);
    GLint levels = 0;
    gl.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_ARB, &levels);
    sparseLevels = levels;
    // Committing one level of the tail commits the whole tail.
    if (mipCount > levels && levels >= 0)
        gl.glTexPageCommitment(target, levels, 0, 0, 0, std::max(1, width >> levels),
                               std::max(1, height >> levels), 1, GL_TRUE);
    return true;
}

void CallLayerGLES::CommitSparsePages(GLenum target, int level, int x, int y, int z, int width, int height,
                                      int depth, bool commit)
{
    gl.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

namespace
{
constexpr GLenum kTextureExternalOES = 0x8D65;
constexpr int kFirstTargetDimension = 2;
constexpr int kLastTargetDimension = 7;

enum TextureTargetMethod : std::uint8_t
{
    kTargetUnresolved = 0,
    kTargetFromTable = 1,
    kTargetFromQuery = 2,
    kTargetFromBinding = 3,
    kTargetFromFramebuffer = 4,
};
} // namespace

GLenum CallLayerGLES::GetTextureTarget(int dimension, GLuint texture)
{
    if (dimension < kFirstTargetDimension || dimension > kLastTargetDimension)
        return 0;
    std::uint8_t& method = m_TextureTargetMethods[dimension - kFirstTargetDimension];
    if (method == kTargetUnresolved)
        ResolveTextureTargetMethod(dimension);
    return AnswerTextureTarget(method, dimension, texture);
}

void CallLayerGLES::ResolveTextureTargetMethod(int dimension)
{
    std::uint8_t& slot = m_TextureTargetMethods[dimension - kFirstTargetDimension];
    // The table answers meanwhile, nested calls included.
    slot = kTargetFromTable;
    const int count = m_Tables.GetTargetCount(dimension);
    if (count < 2)
        return;

    const GLuint unit = std::min<GLuint>(m_ActiveTextureUnit, kGLMaxCachedTextureUnits - 1);
    const GLuint previous = m_Textures[unit];
    const GLenum previousTarget = m_TextureTargets[unit];
    dynamic_array<GLuint> names(kMemTempAlloc);
    names.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const GLenum candidate = m_Tables.GetTarget(dimension, i);
        GLuint& name = names[static_cast<std::size_t>(i)];
        name = GenTexture();
        // An external image has no storage of its own; binding it fixes its target.
        if (candidate == kTextureExternalOES)
            gl.glBindTexture(candidate, name);
        else
            AllocateTextureStorage(name, candidate, 7, 1, 1, 1, 1);
    }
    // For external images the cache does not know the raw binding above.
    m_Textures[unit] = kInvalidGLName;
    BindTexture(previous, previousTarget);

    for (const std::uint8_t method : {kTargetFromQuery, kTargetFromBinding, kTargetFromFramebuffer})
    {
        bool accepted = true;
        for (int i = 0; i < count && accepted; ++i)
            accepted = AnswerTextureTarget(method, dimension, names[static_cast<std::size_t>(i)]) ==
                       m_Tables.GetTarget(dimension, i);
        if (accepted)
        {
            slot = method;
            break;
        }
    }

    for (int i = 0; i < count; ++i)
    {
        GLuint& name = names[static_cast<std::size_t>(i)];
        if (m_Tables.GetTarget(dimension, i) == kTextureExternalOES)
            gl.glDeleteTextures(1, &name);
        else
            DeleteTexture(name);
    }
    m_Textures[unit] = kInvalidGLName;
    BindTexture(previous, previousTarget);
}

GLenum CallLayerGLES::AnswerTextureTarget(int method, int dimension, GLuint texture)
{
    const int count = m_Tables.GetTargetCount(dimension);
    switch (method)
    {
        case kTargetFromQuery:
        {
            if (!GLCaps().glHasDirectStateAccess || gl.glGetTextureParameteriv == nullptr)
                return 0;
            GLint target = 0;
            gl.glGetTextureParameteriv(texture, GL_TEXTURE_TARGET, &target);
            const GLenum answer = static_cast<GLenum>(target);
            return m_Tables.GetDimensionOfTarget(answer) == dimension ? answer : m_Tables.GetTarget(dimension, 0);
        }
        case kTargetFromBinding:
        {
            while (gl.glGetError() != GL_NO_ERROR)
            {
            }
            const GLuint unit = std::min<GLuint>(m_ActiveTextureUnit, kGLMaxCachedTextureUnits - 1);
            GLenum answer = 0;
            for (int i = 0; i < count && answer == 0; ++i)
            {
                const GLenum candidate = m_Tables.GetTarget(dimension, i);
                gl.glBindTexture(candidate, texture);
                if (gl.glGetError() == GL_NO_ERROR)
                {
                    answer = candidate;
                    gl.glBindTexture(candidate, 0);
                }
            }
            const GLuint previous = m_Textures[unit];
            m_Textures[unit] = kInvalidGLName;
            BindTexture(previous, m_TextureTargets[unit]);
            return answer;
        }
        case kTargetFromFramebuffer:
        {
            if (dimension != 2 && dimension != kDimension3D)
                return 0;
            if (m_TargetProbeFramebuffer.name == kInvalidGLName || m_TargetProbeFramebuffer.context != m_ContextId)
                m_TargetProbeFramebuffer = GenFramebuffer();
            const ContextBoundHandle read = m_Framebuffers[kGLFramebufferRead];
            BindFramebuffer(kGLFramebufferRead, m_TargetProbeFramebuffer);
            const GLenum readTarget = GLCaps().glHasReadDrawFramebuffers ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
            GLenum answer = 0;
            for (int i = 0; i < count && answer == 0; ++i)
            {
                const GLenum candidate = m_Tables.GetTarget(dimension, i);
                if (dimension == 2)
                    gl.glFramebufferTexture2D(readTarget, GL_COLOR_ATTACHMENT0, candidate, texture, 0);
                else
                    gl.glFramebufferTexture3D(readTarget, GL_COLOR_ATTACHMENT0, candidate, texture, 0, 0);
                if (gl.glCheckFramebufferStatus(readTarget) == GL_FRAMEBUFFER_COMPLETE)
                    answer = candidate;
                if (dimension == 2)
                    gl.glFramebufferTexture2D(readTarget, GL_COLOR_ATTACHMENT0, candidate, 0, 0);
                else
                    gl.glFramebufferTexture3D(readTarget, GL_COLOR_ATTACHMENT0, candidate, 0, 0, 0);
            }
            BindFramebuffer(kGLFramebufferRead, read);
            return answer;
        }
        default:
            return m_Tables.GetTarget(dimension, 0);
    }
}
