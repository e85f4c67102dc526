// The OpenGL device's textures: records found by TextureID in the NativeTextureMap, uploads of
// whole mip chains, sampler state, binding, deletion and copies.

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLImageSizes.h"
#include "Runtime/GfxDevice/opengles/GLPixelConversion.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceStorageGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
GLenum TargetOfDimension(int dimension)
{
    switch (dimension)
    {
    case kTexDim2D:
        return GL_TEXTURE_2D;
    case kTexDim3D:
        return GL_TEXTURE_3D;
    case kTexDimCube:
        return GL_TEXTURE_CUBE_MAP;
    case kTexDim2DArray:
        return GL_TEXTURE_2D_ARRAY;
    case kTexDimCubeArray:
        return GL_TEXTURE_CUBE_MAP_ARRAY;
    default:
        return 0;
    }
}

int MipSize(int size, int mip)
{
    return std::max(size >> std::clamp(mip, 0, 30), 1);
}

// The format an upload of data in this format goes to GL in: its own where the context samples it,
// else the first sampled one along its fallback chain that GL has a form for, the pixels then
// converted on the CPU. Block formats keep theirs (the texture layer decodes the ones the device
// lacks before they reach it), and so do packed formats, whose channels the converter, working in
// texture formats' byte orders, would not find where their bit order puts them. Without a
// converter the data goes as it is.
int UploadFormatOf(const CallLayerGLES& api, int format)
{
    if (IsCompressedFormat(format) || IsPackedFormat(format) || IsFormatFlag2Supported(format, 0) ||
        GetGLPixelConversion() == nullptr)
        return format;
    const int fallback = FindFormatWithFlag2(format);
    if (fallback == 0 || IsCompressedFormat(fallback) ||
        api.GetTranslationTables().GetFormatDesc(fallback).internalFormat == 0)
        return format;
    return fallback;
}

// Converts one image of the source format into the upload format; false, reported, when the
// converter cannot.
bool ConvertUploadImage(TextureID texture, int sourceFormat, const std::uint8_t* source, int uploadFormat,
                        std::uint8_t* destination, int width, int height, int depth)
{
    const GLPixelConversionFunction convert = GetGLPixelConversion();
    if (convert != nullptr && convert(sourceFormat, source, uploadFormat, destination, width, height, depth))
        return true;
    ErrorString(FormatString("OpenGL: texture %u data cannot be converted from format %d to format %d",
                             texture, sourceFormat, uploadFormat)
                    .c_str());
    return false;
}
} // namespace

TextureInfoGLES* FindOrCreateTextureRecord(TextureID texture)
{
    if (texture == 0)
        return nullptr;
    if (TextureInfoGLES* info = FindTextureRecord(texture))
        return info;
    TextureInfoGLES* info = MOXEL_NEW(TextureInfoGLES, kMemGfxDevice);
    if (info == nullptr)
        return nullptr;
    if (!NativeTextureMap::SetIfAbsent(texture, info))
    {
        // Another thread stored one first (or the identifier is reserved): that record stays.
        MOXEL_DELETE(info, kMemGfxDevice);
        return FindTextureRecord(texture);
    }
    return info;
}

TextureInfoGLES* GfxDeviceGLES::TextureRecordWithName(TextureID texture, GLenum target)
{
    TextureInfoGLES* info = FindOrCreateTextureRecord(texture);
    if (info != nullptr && info->name == 0)
    {
        info->name = m_Api.GenTexture();
        info->target = target;
    }
    return info;
}

void GfxDeviceGLES::UploadTextureLevels(TextureID texture, GLenum target, int sourceFormat,
                                        const std::uint8_t* data, std::size_t size, std::size_t sliceStride,
                                        int width, int height, int depth, int mipCount)
{
    const int format = UploadFormatOf(m_Api, sourceFormat);
    const bool converted = format != sourceFormat;
    const GLFormatDesc& desc = m_Api.GetTranslationTables().GetFormatDesc(format);
    if (desc.internalFormat == 0 || width <= 0 || height <= 0 || depth <= 0)
    {
        ErrorString(FormatString("OpenGL: texture %u of format %d and size %dx%dx%d cannot be uploaded",
                                 texture, format, width, height, depth)
                        .c_str());
        return;
    }
    if (data != nullptr && GLUploadImageSize(format, desc, 1, 1, 1) == 0)
    {
        // GL would read another layout than the data has: the storage is made, nothing is sent.
        ErrorString(FormatString("OpenGL: texture %u data of format %d does not match the format's GL form; "
                                 "its levels are left undefined",
                                 texture, format)
                        .c_str());
        data = nullptr;
    }
    TextureInfoGLES* info = FindOrCreateTextureRecord(texture);
    if (info == nullptr)
        return;
    const bool cube = target == GL_TEXTURE_CUBE_MAP;
    const bool layered = target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
    const int recordedDepth = cube ? 6 : depth;
    // Immutable storage keeps its size: an upload of another shape needs a new texture.
    const bool reshaped = info->target != target || info->format != format || info->width != width ||
                          info->height != height || info->depth != recordedDepth ||
                          info->mipCount != mipCount;
    if (info->name != 0 && reshaped)
        m_Api.DeleteTexture(info->name);
    if (info->name == 0 || info->name == kInvalidGLName)
    {
        info->name = m_Api.GenTexture();
        info->target = target;
    }
    m_Barriers.NoteRead(kGLBarrierTextureUpdate, info->writeEpoch);

    const int levels =
        m_Api.AllocateTextureStorage(info->name, target, format, mipCount, width, height, depth);
    m_Api.ApplyFormatSwizzle(info->name, target, format);
    info->format = format;
    info->imageFormat = desc.internalFormat;
    info->width = width;
    info->height = height;
    info->depth = recordedDepth;
    info->mipCount = levels;

    const int iterations = cube ? 6 : layered ? depth : 1;
    const int levelDepth = cube || layered ? 1 : depth;
    // Converted levels pass through one buffer of the top level's size.
    dynamic_array<std::uint8_t> conversion(kMemTempAlloc);
    if (converted && data != nullptr &&
        !conversion.resize(GLUploadImageSize(format, desc, width, height, levelDepth)))
        return;
    const std::uint8_t* end = data + size;
    for (int i = 0; i < iterations && data != nullptr; ++i)
    {
        const std::uint8_t* source =
            sliceStride != 0 ? data + sliceStride * static_cast<std::size_t>(i) : data;
        for (int mip = 0; mip < levels; ++mip)
        {
            const int w = MipSize(width, mip);
            const int h = MipSize(height, mip);
            const int d = MipSize(levelDepth, mip);
            const std::size_t levelSize = GLUploadImageSize(format, desc, w, h, d);
            const std::size_t sourceSize =
                converted ? ComputeImageSize(w, h, sourceFormat) * static_cast<std::size_t>(d) : levelSize;
            // The data ends where the caller says it does, whatever the level sizes claim.
            if (source > end || sourceSize > static_cast<std::size_t>(end - source))
            {
                ErrorString(
                    FormatString("OpenGL: texture %u data of %zu bytes ends before level %d of slice %d",
                                 texture, size, mip, i)
                        .c_str());
                return;
            }
            if (converted &&
                !ConvertUploadImage(texture, sourceFormat, source, format, conversion.data(), w, h, d))
                return;
            m_Api.UploadTextureImage(info->name, target, i, format, mip, w, h, d,
                                     static_cast<GLsizei>(levelSize), converted ? conversion.data() : source);
            source += sourceSize;
        }
        if (sliceStride == 0)
            data = source;
    }
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data,
                                    std::size_t size, int width, int height, int format, int mipCount,
                                    std::uint32_t, int)
{
    const GLenum target = TargetOfDimension(dimension);
    if (target != 0)
        UploadTextureLevels(texture, target, format, data, size, 0, width, height, 1, mipCount);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const std::uint8_t* data, std::size_t size,
                                      std::size_t faceDataSize, int width, int format, int mipCount,
                                      std::uint32_t)
{
    UploadTextureLevels(texture, GL_TEXTURE_CUBE_MAP, format, data, size, faceDataSize, width, width, 1,
                        mipCount);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const std::uint8_t* data, std::size_t size, int width,
                                    int height, int depth, int format, int mipCount, std::uint32_t)
{
    UploadTextureLevels(texture, GL_TEXTURE_3D, format, data, size, 0, width, height, depth, mipCount);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize,
                                         int width, int height, int elementCount, int format, int mipCount,
                                         std::uint32_t)
{
    const std::size_t size = elementSize * static_cast<std::size_t>(std::max(elementCount, 0));
    UploadTextureLevels(texture, GL_TEXTURE_2D_ARRAY, format, data, size, elementSize, width, height,
                        elementCount, mipCount);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const std::uint8_t* data,
                                           std::size_t elementSize, int width, int cubeCount, int format,
                                           int mipCount, std::uint32_t)
{
    const int faces = std::max(cubeCount, 0) * 6;
    const std::size_t size = elementSize * static_cast<std::size_t>(faces);
    UploadTextureLevels(texture, GL_TEXTURE_CUBE_MAP_ARRAY, format, data, size, elementSize, width, width,
                        faces, mipCount);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, std::size_t size,
                                           int mipLevel, int x, int y, int width, int height,
                                           int sourceFormat)
{
    // The rectangle goes to GL in the format the whole image was uploaded in.
    const int format = UploadFormatOf(m_Api, sourceFormat);
    const bool converted = format != sourceFormat;
    const GLFormatDesc& desc = m_Api.GetTranslationTables().GetFormatDesc(format);
    const std::size_t uploadSize = GLUploadImageSize(format, desc, width, height, 1);
    const std::size_t needed =
        converted && uploadSize != 0 ? ComputeImageSize(width, height, sourceFormat) : uploadSize;
    if (data == nullptr || needed == 0 || needed > size || mipLevel < 0 || x < 0 || y < 0)
    {
        ErrorString(
            FormatString("OpenGL: sub-image of texture %u (%dx%d at %d,%d, level %d, %zu bytes) refused",
                         texture, width, height, x, y, mipLevel, size)
                .c_str());
        return;
    }
    dynamic_array<std::uint8_t> conversion(kMemTempAlloc);
    if (converted)
    {
        if (!conversion.resize(uploadSize) ||
            !ConvertUploadImage(texture, sourceFormat, data, format, conversion.data(), width, height, 1))
            return;
        data = conversion.data();
    }
    TextureInfoGLES* info = TextureRecordWithName(texture, GL_TEXTURE_2D);
    if (info == nullptr)
        return;
    m_Barriers.NoteRead(kGLBarrierTextureUpdate, info->writeEpoch);
    m_Api.BindTextureOnUnit(0, info->name, GL_TEXTURE_2D);
    if (desc.externalFormat == 0)
        m_Api.gl.glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, desc.internalFormat,
                                           static_cast<GLsizei>(uploadSize), data);
    else
        m_Api.gl.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, desc.externalFormat, desc.type,
                                 data);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params)
{
    const GLenum target = TargetOfDimension(params.dimension);
    if (target == 0)
        return;
    TextureInfoGLES* info = TextureRecordWithName(texture, target);
    if (info == nullptr)
        return;
    m_Api.BindTextureOnUnit(0, info->name, info->target);
    // Comparison belongs to shadow samplers: the texture's compare mode is left as it is.
    m_Api.ApplySamplerState(info->target, params, info->mipCount > 1, -1, 1);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    EraseSparseTextureInfo(texture);
    // The layer unbinds it from every unit that holds it first.
    if (m_Api.IsInitialized())
        DeleteTextureRecord(*this, texture);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture, int dimension)
{
    TextureInfoGLES* info = FindOrCreateTextureRecord(texture);
    if (info == nullptr)
        return;
    info->name = static_cast<GLuint>(nativeTexture);
    // A texture from outside may have any of the dimension's targets; the layer tells which.
    const GLenum target = m_Api.IsInitialized() ? m_Api.GetTextureTarget(dimension, info->name)
                                                : TargetOfDimension(dimension);
    info->target = target != 0 ? target : GL_TEXTURE_2D;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    TextureInfoGLES* info = FindTextureRecord(texture);
    if (info == nullptr)
        return;
    NativeTextureMap::Remove(texture);
    MOXEL_DELETE(info, kMemGfxDevice);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureInfoGLES* info = FindTextureRecord(texture);
    if (info != nullptr && info->name != 0 && info->name != kInvalidGLName && name != nullptr)
        m_Api.SetObjectLabel(kGLLabelTexture, info->name, static_cast<GLsizei>(std::strlen(name)), name);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureInfoGLES* info = FindTextureRecord(texture);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(info != nullptr ? info->name : 0));
}

bool GfxDeviceGLES::CopyRecords(TextureID source, TextureID destination, const TextureInfoGLES*& sourceInfo,
                                const TextureInfoGLES*& destinationInfo)
{
    sourceInfo = FindTextureRecord(source);
    if (sourceInfo == nullptr || sourceInfo->name == 0)
    {
        ErrorString(
            "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture "
            "that is not created yet?");
        return false;
    }
    destinationInfo = FindTextureRecord(destination);
    if (destinationInfo == nullptr || destinationInfo->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a "
                    "RenderTexture that is not created yet?");
        return false;
    }
    const GLTranslationTables& tables = m_Api.GetTranslationTables();
    const GLFormatDesc& sourceFormat = tables.GetFormatDesc(sourceInfo->format);
    const GLFormatDesc& destinationFormat = tables.GetFormatDesc(destinationInfo->format);
    const int sourceBlock = GLBlockBytes(sourceFormat);
    const int destinationBlock = GLBlockBytes(destinationFormat);
    if (sourceBlock != destinationBlock)
    {
        ErrorString(
            FormatString("Graphics.CopyTexture can only copy between same texture format groups (OpenGL "
                         "internal formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                         static_cast<int>(sourceFormat.internalFormat), sourceBlock,
                         static_cast<int>(destinationFormat.internalFormat), destinationBlock)
                .c_str());
        return false;
    }
    return true;
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const TextureInfoGLES* from = nullptr;
    const TextureInfoGLES* to = nullptr;
    if (!CopyRecords(source, destination, from, to))
        return;
    const bool volume = to->target == GL_TEXTURE_3D;
    m_Api.CopyImage(from->name, from->target, 0, 0, 0, 0, 0, to->name, to->target, 0, 0, 0, 0, 0,
                    volume ? 1 : from->depth, from->mipCount, from->width, from->height,
                    volume ? from->depth : 1);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int,
                                       TextureID destination, int destinationElement, int destinationMip, int)
{
    const TextureInfoGLES* from = nullptr;
    const TextureInfoGLES* to = nullptr;
    if (!CopyRecords(source, destination, from, to))
        return;
    m_Api.CopyImage(from->name, from->target, sourceElement, sourceMip, 0, 0, 0, to->name, to->target,
                    destinationElement, destinationMip, 0, 0, 0, 1, 1, MipSize(from->width, sourceMip),
                    MipSize(from->height, sourceMip), 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y,
                                      int width, int height, TextureID destination, int destinationElement,
                                      int destinationMip, int destinationX, int destinationY)
{
    const TextureInfoGLES* from = nullptr;
    const TextureInfoGLES* to = nullptr;
    if (!CopyRecords(source, destination, from, to))
        return;
    m_Api.CopyImage(from->name, from->target, sourceElement, sourceMip, x, y, 0, to->name, to->target,
                    destinationElement, destinationMip, destinationX, destinationY, 0, 1, 1, width, height,
                    1);
}
