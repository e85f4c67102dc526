#include "Runtime/Graphics/Textures/Cubemap.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Graphics/Image/ImagePixelAccess.h"
#include "Runtime/Graphics/Image/MipMapGeneration.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/CubemapGeometry.h"
#include "Runtime/Graphics/Textures/CubemapUpload.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr ClassID kCubemapClassID = 89;
constexpr int kWrapClamp = 1;
constexpr int kClampAddressing = 1;

void RegisterCubemapFactoryEntry(void*)
{
    RegisterCubemapFactory();
}

void RemoveCubemapFactoryEntry(void*)
{
    AttachCoreClassFactory(kCubemapClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_CubemapFactoryEntry(&RegisterCubemapFactoryEntry, &RemoveCubemapFactoryEntry);

bool IsPowerOfTwoSize(int value)
{
    return (value & (value - 1)) == 0;
}
} // namespace

Cubemap::Cubemap(MemLabelIdentifier label) : Texture2D(label), m_SourceTextures(kMemDynamicArray)
{
    m_SourceTextures.resize(kFaceCount, PPtr<Texture2D>());
}

void Cubemap::Reset()
{
    Super::Reset();
    m_SourceTextures.clear();
    m_SourceTextures.resize(kFaceCount, PPtr<Texture2D>());
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, std::int32_t flags, int, int mipCount,
                          std::intptr_t nativeTexture)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height))
    {
        const int support = GetGraphicsCaps()->nonPowerOfTwoTextures;
        const bool allowed = mipCount > 1 ? support == 2 : support > 0;
        if (!allowed)
        {
            ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
            return false;
        }
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    if (!Super::InitTexture(width, width, format, flags, kFaceCount, mipCount, nativeTexture))
        return false;
    m_TextureDimension = kTexDimCube;
    return true;
}

void Cubemap::RebuildMipmaps()
{
    if (m_MipCount <= 1)
        return;
    const TextureFormat format = GetEffectiveFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_ImageData == nullptr || m_ImageData->GetImageCount() != kFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    SharedTextureData* data = GetWritableImageData();
    // Every face's last level must lie inside the block (a stored size may be short of its chain).
    if (data == nullptr || data->GetLevelData(kFaceCount - 1, data->GetMipCount() - 1) == nullptr)
        return;
    for (int face = 0; face < kFaceCount; ++face)
        CreateMipMapLevels(data->GetData() + data->GetImageSize() * static_cast<std::uint64_t>(face),
                           data->GetWidth(), data->GetWidth(), 1, data->GetFormat(), data->GetMipCount());
}

void Cubemap::UploadImageData()
{
    // A cube of the wrong shape stops here: the device would read six faces the data does not hold.
    if (GetGLWidth() != GetGLHeight() || m_ImageData == nullptr || m_ImageData->GetImageCount() != kFaceCount)
    {
        ErrorString("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
        return;
    }
    if (m_ImageData->GetData() == nullptr)
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    SharedTextureData* data = GetWritableImageData();
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (data == nullptr || device == nullptr)
        return;
    data->AddRef();
    const TextureFormat format = data->GetFormat();
    const std::uint64_t faceSize = data->GetImageSize();
    const bool crunched = IsCrunchedTextureFormat(format);
    const bool uploaded =
        UploadCubemapImageData(m_TexID, data->GetData(), faceSize * kFaceCount, faceSize, data->GetWidth(),
                               data->GetHeight(), data->GetMipCount(), format, crunched ? 0u : 1u,
                               GetColorSpaceForDevice(), *device);
    device->ReleaseSharedTextureData(data);
    if (!uploaded)
    {
        ErrorStringObject("Decrunching failed.", GetInstanceID());
        return;
    }
    RegisterTextureID(m_TexID, this);
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kWrapClamp;
    ApplySettings();
    m_Uploaded = true;
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        SetImageData(nullptr);
}

void Cubemap::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    request.format = m_TextureFormat;
    FileSystem* fileSystem = GetFileSystem();
    request.streamPath =
        fileSystem != nullptr ? fileSystem->ToAbsolute(m_StreamData.path.c_str()) : m_StreamData.path;
    request.streamOffset = m_StreamData.offset;
    const std::uint64_t faceSize = static_cast<std::uint64_t>(std::max(0, m_CompleteImageSize));
    request.imageDataSize = faceSize * static_cast<std::uint64_t>(std::max(0, m_ImageCount));
    request.faceDataSize = faceSize;
    request.imageCount = 1;
    request.width = m_Width;
    request.height = m_Height;
    const std::uint32_t wrapBits = (0x3Fu << 25);
    request.samplerWord = (request.samplerWord & ~wrapBits) | (kWrapClamp << 25) | (kWrapClamp << 27) |
                          (kWrapClamp << 29);
    request.flags = static_cast<std::uint8_t>(
        request.flags & ~(kAsyncUploadHasMipMaps | kAsyncUploadDerivedImages | kAsyncUploadSecondaryTexture));
    if (HasMipMap())
        request.flags |= kAsyncUploadHasMipMaps;
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kWrapClamp;
    m_Uploaded = true;
}

bool Cubemap::SmoothLevel(int level, int size, int width, float* const (&work)[kFaceCount])
{
    ImageReference views[kFaceCount];
    for (int face = 0; face < kFaceCount; ++face)
    {
        if (m_ImageData == nullptr || !m_ImageData->GetImageReference(views[face], face, level))
        {
            ErrorStringObject("Can't draw into cubemap", GetInstanceID());
            return false;
        }
    }
    const bool sRGB = m_ColorSpace == 1;
    CubeFaceImage cube[kFaceCount];
    for (int face = 0; face < kFaceCount; ++face)
    {
        cube[face] = CubeFaceImage{size, size, 4, work[face]};
        const ImageReference& view = views[face];
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const ColorRGBAf c = GetImagePixel(view.GetImageData(), view.GetWidth(), view.GetHeight(),
                                                   view.GetFormat(), kClampAddressing, kClampAddressing, x, y);
                float* texel = work[face] + (static_cast<std::size_t>(y) * size + x) * 4;
                texel[0] = sRGB ? GammaToLinearSpace(c.r) : c.r;
                texel[1] = sRGB ? GammaToLinearSpace(c.g) : c.g;
                texel[2] = sRGB ? GammaToLinearSpace(c.b) : c.b;
                texel[3] = c.a;
            }
        }
    }
    CubemapEdgeFixup(cube, kCubemapFixupSmoothPull, width);
    for (int face = 0; face < kFaceCount; ++face)
    {
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const float* texel = work[face] + (static_cast<std::size_t>(y) * size + x) * 4;
                const ColorRGBAf c(sRGB ? LinearToGammaSpace(texel[0]) : texel[0],
                                   sRGB ? LinearToGammaSpace(texel[1]) : texel[1],
                                   sRGB ? LinearToGammaSpace(texel[2]) : texel[2], texel[3]);
                SetImagePixel(views[face], x, y, kClampAddressing, kClampAddressing, c);
            }
        }
    }
    return true;
}

void Cubemap::SmoothEdges(int width)
{
    GetWritableImageData();
    if (m_MipCount <= 1 || width == 0 || m_ImageData == nullptr)
        return;
    const int size = m_ImageData->GetWidth();
    const std::uint64_t bytes = static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(size) * 4 * sizeof(float);
    float* work[kFaceCount] = {};
    bool allocated = true;
    for (float*& face : work)
    {
        face = static_cast<float*>(AllocateWithLabel(bytes, 16, kMemDefault, kAllocNullOnFailure, __FILE__, __LINE__));
        allocated = allocated && face != nullptr;
    }
    if (allocated)
    {
        int levelSize = size;
        for (int level = 0; level < m_MipCount; ++level)
        {
            SmoothLevel(level, levelSize, width, work);
            levelSize = std::max(1, levelSize / 2);
        }
    }
    else
        ErrorStringObject("Unable to allocate enough memory to process 'Fixup Edge Seemless' operation",
                          GetInstanceID());
    for (float* face : work)
        if (face != nullptr)
            FreeWithLabel(face, kMemDefault);
}

template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

bool RegisterCubemapFactory()
{
    return AttachCoreClassFactory(kCubemapClassID, &ProduceClassObject<Cubemap>,
                                  static_cast<std::int32_t>(sizeof(Cubemap)));
}
