// Sparse textures on OpenGL (GL_ARB_sparse_texture): 2D storage whose memory is committed page by
// page. The page size comes from the format; the levels past the sparse ones form the mip tail,
// committed once at creation. One process-wide map, keyed by TextureID, keeps what tile uploads
// need; deleting the texture or creating it again forgets it, and engine shutdown empties it. The
// map is used only on the thread that owns the GL context.

#include <algorithm>
#include <map>

#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCompressedFormats.h"
#include "Runtime/GfxDevice/opengles/GLImageSizes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct SparseTextureInfoGLES
{
    int width;
    int height;
    int tileWidth;
    int tileHeight;
    int sparseLevels;
    int format;
};

std::map<TextureID, SparseTextureInfoGLES>& SparseTextures()
{
    static std::map<TextureID, SparseTextureInfoGLES> textures;
    return textures;
}

void ForgetAllSparseTextures(void*)
{
    SparseTextures().clear();
}

RegisterRuntimeInitializeAndCleanup s_SparseTexturesCleanup(nullptr, &ForgetAllSparseTextures, 0);
} // namespace

std::size_t EraseSparseTextureInfo(TextureID texture)
{
    return SparseTextures().erase(texture);
}

bool GfxDeviceGLES::AllocateSparseStorage(GLuint name, int format, int mipCount, int width, int height,
                                          int& tileWidth, int& tileHeight, int& sparseLevels)
{
    tileWidth = 1;
    tileHeight = 1;
    sparseLevels = 0;
    const GLFormatDesc& desc = m_Api.GetTranslationTables().GetFormatDesc(format);
    if (desc.internalFormat == 0)
        return false;
    m_Api.BindTextureOnUnit(0, name, GL_TEXTURE_2D);
    if (!m_Api.CreateSparseTexture(GL_TEXTURE_2D, format, std::max(mipCount, 1), width, height, tileWidth,
                                   tileHeight, sparseLevels))
    {
        tileWidth = 1;
        tileHeight = 1;
        sparseLevels = 0;
        return false;
    }
    sparseLevels = std::clamp(sparseLevels, 0, std::max(mipCount, 1));
    return true;
}

SparseTextureInfo GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format,
                                                     int mipCount)
{
    EraseSparseTextureInfo(texture);
    if (GetGraphicsCaps()->sparseTexturesAvailable == 0 || m_Api.gl.glTexPageCommitment == nullptr ||
        !m_Api.IsInitialized())
    {
        ErrorString("Sparse textures are not supported by this OpenGL device");
        return SparseTextureInfo{1, 1};
    }
    if (width <= 0 || height <= 0 || mipCount <= 0)
    {
        ErrorString(FormatString("Sparse texture %u: size %dx%d with %d levels cannot be created", texture,
                                 width, height, mipCount)
                        .c_str());
        return SparseTextureInfo{1, 1};
    }
    TextureInfoGLES* record = FindOrCreateTextureRecord(texture);
    if (record == nullptr)
        return SparseTextureInfo{1, 1};
    if (record->name == 0 || record->name == kInvalidGLName)
    {
        record->name = m_Api.GenTexture();
        record->target = GL_TEXTURE_2D;
    }
    record->format = format;
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->mipCount = mipCount;
    int tileWidth = 1;
    int tileHeight = 1;
    int sparseLevels = 0;
    const bool made = AllocateSparseStorage(record->name, format, mipCount, width, height, tileWidth,
                                            tileHeight, sparseLevels);
    m_TextureUnits.InvalidateBindings();
    if (!made)
        return SparseTextureInfo{1, 1};
    SparseTextures()[texture] =
        SparseTextureInfoGLES{width, height, tileWidth, tileHeight, sparseLevels, format};
    return SparseTextureInfo{tileWidth, tileHeight};
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                            const std::uint8_t* data, std::size_t size, int)
{
    const auto found = SparseTextures().find(texture);
    if (found == SparseTextures().end())
        return;
    const SparseTextureInfoGLES& info = found->second;
    const TextureInfoGLES* record = FindTextureRecord(texture);
    const int levelWidth = std::max(info.width >> std::clamp(mipLevel, 0, 30), 1);
    const int levelHeight = std::max(info.height >> std::clamp(mipLevel, 0, 30), 1);
    const long long x = static_cast<long long>(tileX) * info.tileWidth;
    const long long y = static_cast<long long>(tileY) * info.tileHeight;
    if (record == nullptr || record->name == 0 || mipLevel < 0 || mipLevel >= record->mipCount || tileX < 0 ||
        tileY < 0 || x >= levelWidth || y >= levelHeight)
    {
        ErrorString(FormatString("Sparse texture %u: tile (%d, %d) of level %d lies outside the texture",
                                 texture, tileX, tileY, mipLevel)
                        .c_str());
        return;
    }
    const int width = std::min(levelWidth, info.tileWidth);
    const int height = std::min(levelHeight, info.tileHeight);
    const GLFormatDesc& desc = m_Api.GetTranslationTables().GetFormatDesc(info.format);
    GLCompressedBlock block;
    const bool compressed = GetGLCompressedBlock(desc.internalFormat, block);
    const std::size_t needed = compressed ? size : GLUploadImageSize(info.format, desc, width, height, 1);
    if (data != nullptr && (needed == 0 || size < needed))
    {
        ErrorString(
            FormatString("Sparse texture %u: tile data of %zu bytes is shorter than the %zu of a %dx%d tile",
                         texture, size, needed, width, height)
                .c_str());
        return;
    }
    GLEntryPointTable& gl = m_Api.gl;
    m_Api.BindTextureOnUnit(0, record->name, GL_TEXTURE_2D);
    m_TextureUnits.InvalidateBindings();
    if (mipLevel < info.sparseLevels)
        m_Api.CommitSparsePages(GL_TEXTURE_2D, mipLevel, static_cast<int>(x), static_cast<int>(y), 0,
                                info.tileWidth, info.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    if (compressed)
        gl.glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, static_cast<GLint>(x), static_cast<GLint>(y),
                                     width, height, desc.internalFormat, static_cast<GLsizei>(size), data);
    else
        gl.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, static_cast<GLint>(x), static_cast<GLint>(y), width,
                           height, desc.externalFormat, desc.type, data);
}
