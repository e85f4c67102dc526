#include "Runtime/Graphics/Textures/CubemapArray.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/MipMapGeneration.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/TexturePixelBlock.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr ClassID kCubemapArrayClassID = 188;
constexpr int kMaxStoredTextureSize = 16384;

void RegisterCubemapArrayFactoryEntry(void*)
{
    RegisterCubemapArrayFactory();
}

void RemoveCubemapArrayFactoryEntry(void*)
{
    AttachCoreClassFactory(kCubemapArrayClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_CubemapArrayFactoryEntry(&RegisterCubemapArrayFactoryEntry,
                                                               &RemoveCubemapArrayFactoryEntry);

ImageReference ColorsView(const void* colors, int size, TextureFormat format)
{
    return ColorArrayView(colors, size, size, format);
}
} // namespace

CubemapArray::CubemapArray(MemLabelIdentifier label) : PixelBlockTexture(label) {}

void CubemapArray::UploadPixels()
{
    Upload();
}

CubemapArray::~CubemapArray()
{
    ReleasePixels();
}

void CubemapArray::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

void CubemapArray::ReleasePixels()
{
    FreePixels();
    m_FaceSize = 0;
    DeleteDeviceTexture();
}

bool CubemapArray::HoldsAllFaces() const
{
    if (m_Data == nullptr || m_Width <= 0 || m_CubemapCount <= 0)
        return false;
    const std::uint64_t chain = CalculateMipChainSize(m_Width, m_Width, m_Format, m_MipCount);
    return m_FaceSize >= chain && static_cast<std::uint64_t>(m_DataSize) >=
                                      6ull * static_cast<std::uint64_t>(m_CubemapCount) * m_FaceSize;
}

bool CubemapArray::CanUpload() const
{
    return GetGraphicsCaps()->hasCubeArrayTextures && HoldsAllFaces() && m_FaceSize != 0;
}

bool CubemapArray::InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipmaps)
{
    const GraphicsCaps& caps = *GetGraphicsCaps();
    const int id = GetInstanceID();
    if (!caps.hasCubeArrayTextures)
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", id);
        return false;
    }
    if (!IsKnownTextureFormat(format))
    {
        ErrorStringObject(FormatString("Invalid texture format (%i) for TextureCubeArray", format).c_str(),
                          id);
        return false;
    }
    const int maximum = caps.textureSizeLimit;
    if (width <= 0 || width > maximum)
    {
        ErrorStringObject(
            FormatString("TextureCubeArray has out of range width (got %i max supported %i)", width, maximum)
                .c_str(),
            id);
        return false;
    }
    if (height <= 0 || height > maximum)
    {
        ErrorStringObject(FormatString("TextureCubeArray has out of range height (got %i max supported %i)",
                                       height, maximum)
                              .c_str(),
                          id);
        return false;
    }
    if (cubemapCount <= 0 || 6ll * cubemapCount > caps.arraySliceLimit)
    {
        ErrorStringObject(
            FormatString("TextureCubeArray has out of range cubemap count (got %i max supported %i)",
                         cubemapCount, caps.arraySliceLimit / 6)
                .c_str(),
            id);
        return false;
    }
    const int mips = mipmaps ? CalculateMipMapCount3D(width, width, 1) : 1;
    const std::uint64_t faceSize = CalculateMipChainSize(width, width, format, mips);
    const std::uint64_t total = 6ull * static_cast<std::uint64_t>(cubemapCount) * faceSize;
    if (total > static_cast<std::uint64_t>(INT_MAX))
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    std::uint8_t* pixels = AllocateTexturePixels(total);
    if (pixels == nullptr)
    {
        ErrorStringObject("TextureCubeArray pixels could not be allocated", id);
        return false;
    }
    std::memset(pixels, 0xFF, static_cast<std::size_t>(total));
    ReleasePixels();
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mips;
    m_Data = pixels;
    m_DataSize = static_cast<std::uint32_t>(total);
    m_FaceSize = static_cast<std::uint32_t>(faceSize);
    m_TexelSize = Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(width));
    return true;
}

bool CubemapArray::CheckPixelCall(const void* colors, int count, int face, int cubemap, int mip) const
{
    if (colors == nullptr || count == 0)
        return false;
    const int id = GetInstanceID();
    if (!HoldsAllFaces())
    {
        ErrorStringObject("CubemapArray has no data", id);
        return false;
    }
    if (static_cast<unsigned>(face) >= 6u)
    {
        ErrorStringObject(FormatString("Invalid CubemapArray face %i", face).c_str(), id);
        return false;
    }
    if (cubemap < 0 || cubemap >= GetCubemapCount())
    {
        ErrorStringObject(FormatString("Invalid CubemapArray array element (has %i elements, got index %i)",
                                       GetCubemapCount(), cubemap)
                              .c_str(),
                          id);
        return false;
    }
    if (mip < 0 || mip >= CountMipmaps())
    {
        ErrorStringObject(
            FormatString("Invalid CubemapArray mip level (has %i mips, got mip %i)", CountMipmaps(), mip)
                .c_str(),
            id);
        return false;
    }
    return true;
}

ImageReference CubemapArray::LevelView(int face, int cubemap, int mip) const
{
    const std::uint64_t offset =
        (static_cast<std::uint64_t>(face) + 6ull * static_cast<std::uint64_t>(cubemap)) * m_FaceSize +
        CalculateMipChainSize(m_Width, m_Width, m_Format, mip);
    const int size = MipLevelSize(m_Width, mip);
    return ImageReference(size, size, size * TextureFormatBytesPerPixel(m_Format), m_Format, m_Data + offset);
}

void CubemapArray::SetPixels(int colorCount, const ColorRGBAf* colors, int face, int cubemap, int mip)
{
    if (!CheckPixelCall(colors, colorCount, face, cubemap, mip))
        return;
    const int size = MipLevelSize(m_Width, mip);
    if (colorCount < 0 || static_cast<std::int64_t>(colorCount) < static_cast<std::int64_t>(size) * size)
    {
        ErrorStringObject("Array size must be at least width*height", GetInstanceID());
        return;
    }
    BlitPixelLevel(ColorsView(colors, size, kTexFormatRGBAFloat), LevelView(face, cubemap, mip), GetInstanceID());
}

void CubemapArray::SetPixels32(int colorCount, const ColorRGBA32* colors, int face, int cubemap, int mip)
{
    if (!CheckPixelCall(colors, colorCount, face, cubemap, mip))
        return;
    const int size = MipLevelSize(m_Width, mip);
    if (static_cast<std::int64_t>(colorCount) != static_cast<std::int64_t>(size) * size)
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", GetInstanceID());
        return;
    }
    BlitPixelLevel(ColorsView(colors, size, kTexFormatRGBA32), LevelView(face, cubemap, mip), GetInstanceID());
}

bool CubemapArray::GetPixels(int bufferCount, ColorRGBAf* colors, int face, int cubemap, int mip) const
{
    if (!CheckPixelCall(colors, bufferCount, face, cubemap, mip))
        return false;
    const int size = MipLevelSize(m_Width, mip);
    if (static_cast<std::int64_t>(bufferCount) < static_cast<std::int64_t>(size) * size)
    {
        ErrorStringObject(
            FormatString("GetPixels called with insufficient pixel buffer size (%d), must be at "
                         "least %dx%d",
                         bufferCount, size, size)
                .c_str(),
            GetInstanceID());
        return false;
    }
    return BlitPixelLevel(LevelView(face, cubemap, mip), ColorsView(colors, size, kTexFormatRGBAFloat),
                     GetInstanceID());
}

bool CubemapArray::GetPixels32(int bufferCount, ColorRGBA32* colors, int face, int cubemap, int mip) const
{
    if (!CheckPixelCall(colors, bufferCount, face, cubemap, mip))
        return false;
    const int size = MipLevelSize(m_Width, mip);
    if (static_cast<std::int64_t>(bufferCount) < static_cast<std::int64_t>(size) * size)
    {
        ErrorStringObject(
            FormatString("GetPixels32 called with insufficient pixel buffer size (%d), must be at "
                         "least %dx%d",
                         bufferCount, size, size)
                .c_str(),
            GetInstanceID());
        return false;
    }
    return BlitPixelLevel(LevelView(face, cubemap, mip), ColorsView(colors, size, kTexFormatRGBA32),
                     GetInstanceID());
}

void CubemapArray::RebuildMipmaps()
{
    if (m_MipCount == 1 || !HoldsAllFaces())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed CubemapArray textures is not supported",
                          GetInstanceID());
        return;
    }
    // Every face holds its own chain, level after level.
    for (int slice = 0; slice < 6 * m_CubemapCount; ++slice)
        CreateMipMapLevels(m_Data + static_cast<std::uint64_t>(slice) * m_FaceSize, m_Width, m_Width, 1, m_Format,
                           m_MipCount);
}

void CubemapArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipmaps();
    if (CanUpload())
        Upload();
}

void CubemapArray::Upload()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    const int format = GetDeviceTextureFormat(m_Format, GetColorSpaceForDevice());
    device->UploadTextureCubeArray(m_TexID, m_Data, m_FaceSize, m_Width, m_CubemapCount, format, m_MipCount,
                                   0);
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

void CubemapArray::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    FillStreamSource(request, m_Format);
    request.sliceDataSize = m_FaceSize;
    request.cubeCount = m_CubemapCount;
    request.depth = GetSliceCount();
    if (IsCrunchedTextureFormat(m_Format))
        request.imageDataSize = m_StreamData.size;
    else
        request.imageDataSize = static_cast<std::uint64_t>(m_FaceSize) * static_cast<std::uint64_t>(request.depth);
}

bool CubemapArray::ExtractImage(const ImageReference& destination, int blitMode, bool, int) const
{
    if (!HoldsAllFaces())
        return false;
    ImageReference level = LevelView(0, 0, 0);
    if (!level.IsValid())
        return false;
    level.BlitInto(destination, blitMode);
    return true;
}

namespace
{
// Whether stored sizes describe a cube array this build can hold: a face width within the
// creation limit, a known format, a count whose slices fit an int, and a mip count within the
// chain. Empty arrays (no width or no cube maps) are valid with one level.
bool StoredSizesAreValid(int width, int cubemapCount, TextureFormat format, int mipCount)
{
    if (width < 0 || cubemapCount < 0 || width > kMaxStoredTextureSize || cubemapCount > INT_MAX / 6)
        return false;
    if (width == 0 || cubemapCount == 0)
        return mipCount >= 0 && mipCount <= 1;
    return IsKnownTextureFormat(format) && mipCount >= 1 &&
           mipCount <= CalculateMipMapCount3D(width, width, 1);
}
} // namespace

template <class TransferFunction>
void CubemapArray::TransferRead(TransferFunction& transfer)
{
    std::int32_t width = 0;
    std::int32_t cubemapCount = 0;
    std::int32_t format = kTexFormatARGB32;
    std::int32_t mipCount = 1;
    std::uint32_t storedDataSize = 0;
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(cubemapCount, "m_CubemapCount", 0x10);
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount", 0x10);
    transfer.Transfer(storedDataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    const bool streamed = IsImageDataStreamed(transfer);
    std::int32_t byteCount = 0;
    transfer.TransferTypelessDataHeader(&byteCount, "image data", 1);
    ReleasePixels();

    const bool sizesValid = StoredSizesAreValid(width, cubemapCount, format, mipCount);
    if (!sizesValid)
    {
        ErrorStringObject(
            FormatString("CubemapArray '%s' was stored with invalid sizes (%d wide, %d cube maps, format "
                         "%d, %d mips) and is loaded empty",
                         GetName(), width, cubemapCount, format, mipCount)
                .c_str(),
            GetInstanceID());
        width = cubemapCount = 0;
        mipCount = 1;
    }
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    // The face size comes from the stored size; it must cover the chain of the sizes, and pixels
    // read inline must hold every face, or the calls that index faces would reach past them.
    const std::uint64_t faceSize = cubemapCount != 0 ? storedDataSize / (6ull * cubemapCount) : 0;
    const std::uint64_t chain =
        sizesValid && width > 0 ? CalculateMipChainSize(width, width, format, mipCount) : 0;
    const bool faceSizeValid = faceSize >= chain && faceSize <= UINT32_MAX;
    m_FaceSize = faceSizeValid ? static_cast<std::uint32_t>(faceSize) : 0;
    const std::uint64_t allFaces = 6ull * static_cast<std::uint64_t>(cubemapCount) * m_FaceSize;
    const bool bytesHoldFaces =
        byteCount > 0 && static_cast<std::uint64_t>(byteCount) >= allFaces && faceSizeValid;
    if (byteCount > 0 && !bytesHoldFaces)
        ErrorStringObject(
            FormatString("CubemapArray '%s' stores %d bytes of image data, which do not hold its %d cube "
                         "maps of %d x %d; its pixels are skipped",
                         GetName(), byteCount, cubemapCount, width, width)
                .c_str(),
            GetInstanceID());
    if ((byteCount != 0 || !streamed) && (byteCount == 0 || bytesHoldFaces))
    {
        // A readable array stored without pixels still gets its (empty) buffer.
        m_Data = AllocateTexturePixels(std::max<std::uint64_t>(static_cast<std::uint64_t>(byteCount), 1));
        m_DataSize = m_Data != nullptr ? static_cast<std::uint32_t>(byteCount) : 0;
    }
    if (width > 0)
        m_TexelSize = Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(width));
    transfer.TransferTypelessData(byteCount, m_DataSize != 0 ? m_Data : nullptr);
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
}

template <class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    else
    {
        transfer.SetVersion(1);
        if constexpr (TransferFunction::IsReading())
            TransferRead(transfer);
        else
        {
            transfer.Transfer(m_Width, "m_Width", 0x10);
            transfer.Transfer(m_CubemapCount, "m_CubemapCount", 0x10);
            transfer.Transfer(m_Format, "m_Format");
            transfer.Transfer(m_MipCount, "m_MipCount", 0x10);
            std::uint32_t dataSize = static_cast<std::uint32_t>(m_DataSize);
            transfer.Transfer(dataSize, "m_DataSize", 0x10);
            transfer.Transfer(m_TextureSettings, "m_TextureSettings");
            transfer.Transfer(m_ColorSpace, "m_ColorSpace");
            transfer.Transfer(m_IsReadable, "m_IsReadable");
            transfer.Align();
            std::int32_t byteCount = static_cast<std::int32_t>(m_DataSize);
            transfer.TransferTypelessDataHeader(&byteCount, "image data", 1);
            transfer.TransferTypelessData(byteCount, m_Data);
            transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
        }
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(CubemapArray)

bool RegisterCubemapArrayFactory()
{
    return AttachCoreClassFactory(kCubemapArrayClassID, &ProduceClassObject<CubemapArray>,
                                  static_cast<std::int32_t>(sizeof(CubemapArray)));
}
