#include "Runtime/Graphics/Textures/Texture2DArray.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImagePixelAccess.h"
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
constexpr ClassID kTexture2DArrayClassID = 187;
constexpr int kMaxStoredTextureSize = 16384;

void RegisterTexture2DArrayFactoryEntry(void*)
{
    RegisterTexture2DArrayFactory();
}

void RemoveTexture2DArrayFactoryEntry(void*)
{
    AttachCoreClassFactory(kTexture2DArrayClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_Texture2DArrayFactoryEntry(&RegisterTexture2DArrayFactoryEntry,
                                                                 &RemoveTexture2DArrayFactoryEntry);

void ReportObject(int instanceID, const core::string& message)
{
    ErrorStringObject(message.c_str(), instanceID);
}
} // namespace

Texture2DArray::Texture2DArray(MemLabelIdentifier label) : PixelBlockTexture(label) {}

void Texture2DArray::UploadPixels()
{
    UploadToDevice();
}

Texture2DArray::~Texture2DArray()
{
    ReleaseStorage();
}

void Texture2DArray::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

void Texture2DArray::ReleaseStorage()
{
    FreePixels();
    m_SliceSize = 0;
    DeleteDeviceTexture();
}

bool Texture2DArray::HoldsAllElements() const
{
    if (m_Data == nullptr || m_Width <= 0 || m_Height <= 0 || m_Depth <= 0)
        return false;
    const std::uint64_t chain = CalculateMipChainSize(m_Width, m_Height, m_Format, m_MipCount);
    return m_SliceSize >= chain && m_DataSize / static_cast<std::uint64_t>(m_Depth) >= m_SliceSize;
}

bool Texture2DArray::CanUpload() const
{
    return GetGraphicsCaps()->has2DArrayTextures && HoldsAllElements() && m_SliceSize != 0;
}

bool Texture2DArray::AllocateStorage(int width, int height, int depth, TextureFormat format, bool mipmaps)
{
    const GraphicsCaps& caps = *GetGraphicsCaps();
    const int id = GetInstanceID();
    if (!caps.has2DArrayTextures)
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", id);
        return false;
    }
    if (!IsKnownTextureFormat(format))
    {
        ReportObject(id, FormatString("Invalid texture format (%i) for Texture2DArray", format));
        return false;
    }
    const int maximum = caps.textureSizeLimit;
    if (width <= 0 || width > maximum)
    {
        ReportObject(id, FormatString("Texture2DArray has out of range width (got %i max supported %i)", width,
                                      maximum));
        return false;
    }
    if (height <= 0 || height > maximum)
    {
        ReportObject(id, FormatString("Texture2DArray has out of range height (got %i max supported %i)", height,
                                      maximum));
        return false;
    }
    if (depth <= 0 || depth > caps.arraySliceLimit)
    {
        ReportObject(id, FormatString("Texture2DArray has out of range depth (got %i max supported %i)", depth,
                                      caps.arraySliceLimit));
        return false;
    }
    const int mips = mipmaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    const std::uint64_t sliceSize = CalculateMipChainSize(width, height, format, mips);
    const std::uint64_t total = sliceSize * static_cast<std::uint64_t>(depth);
    if (total > static_cast<std::uint64_t>(INT_MAX))
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    std::uint8_t* pixels = AllocateTexturePixels(total);
    if (pixels == nullptr)
        return false;
    std::memset(pixels, 0xFF, static_cast<std::size_t>(total));
    // The sizes change together with the pixels, so a refused call leaves a consistent texture.
    ReleaseStorage();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mips;
    m_Data = pixels;
    m_DataSize = total;
    m_SliceSize = sliceSize;
    m_TexelSize = Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    return true;
}

bool Texture2DArray::ValidateElementAndMip(int element, int mip) const
{
    const int id = GetInstanceID();
    if (element < 0 || element >= GetSliceCount())
    {
        ReportObject(id, FormatString("Invalid Texture2DArray array element (has %i elements, got index %i)",
                                      GetSliceCount(), element));
        return false;
    }
    if (mip < 0 || mip >= CountMipmaps())
    {
        ReportObject(id, FormatString("Invalid Texture2DArray mip level (has %i mips, got mip %i)", CountMipmaps(),
                                      mip));
        return false;
    }
    return true;
}

bool Texture2DArray::CheckPixelCall(const void* colors, int count, int element, int mip) const
{
    if (colors == nullptr || count == 0)
        return false;
    if (!HoldsAllElements())
    {
        ErrorStringObject("Texture2DArray has no data", GetInstanceID());
        return false;
    }
    return ValidateElementAndMip(element, mip);
}

std::uint8_t* Texture2DArray::LevelAddress(int element, int mip) const
{
    return m_Data + static_cast<std::uint64_t>(element) * m_SliceSize +
           CalculateMipChainSize(m_Width, m_Height, m_Format, mip);
}

void Texture2DArray::SetPixels(int colorCount, const ColorRGBAf* colors, int element, int mip)
{
    if (!CheckPixelCall(colors, colorCount, element, mip))
        return;
    const int w = MipLevelSize(m_Width, mip);
    const int h = MipLevelSize(m_Height, mip);
    SetImagePixels(LevelAddress(element, mip), w, h, m_Format, 0, 0, w, h, colorCount, colors);
}

void Texture2DArray::SetPixels32(int colorCount, const ColorRGBA32* colors, int element, int mip)
{
    if (!CheckPixelCall(colors, colorCount, element, mip))
        return;
    const int w = MipLevelSize(m_Width, mip);
    const int h = MipLevelSize(m_Height, mip);
    if (static_cast<std::int64_t>(colorCount) != static_cast<std::int64_t>(w) * h)
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", GetInstanceID());
        return;
    }
    const ImageReference level(w, h, TextureFormatRowBytes(w, m_Format), m_Format, LevelAddress(element, mip));
    BlitPixelLevel(ColorArrayView(colors, w, h, kTexFormatRGBA32), level, GetInstanceID());
}

namespace
{
bool CheckBufferSize(const char* call, int bufferCount, int w, int h, int instanceID)
{
    if (static_cast<std::int64_t>(bufferCount) >= static_cast<std::int64_t>(w) * h)
        return true;
    ReportObject(instanceID,
                 FormatString("%s called with insufficient pixel buffer size (%d), must be at least %dx%d", call,
                              bufferCount, w, h));
    return false;
}
} // namespace

bool Texture2DArray::GetPixels(int bufferCount, ColorRGBAf* colors, int element, int mip) const
{
    if (!CheckPixelCall(colors, bufferCount, element, mip))
        return false;
    const int w = MipLevelSize(m_Width, mip);
    const int h = MipLevelSize(m_Height, mip);
    if (!CheckBufferSize("GetPixels", bufferCount, w, h, GetInstanceID()))
        return false;
    GetImagePixels(LevelAddress(element, mip), w, h, m_Format, 0, 0, w, h, colors);
    return true;
}

bool Texture2DArray::GetPixels32(int bufferCount, ColorRGBA32* colors, int element, int mip) const
{
    if (!CheckPixelCall(colors, bufferCount, element, mip))
        return false;
    const int w = MipLevelSize(m_Width, mip);
    const int h = MipLevelSize(m_Height, mip);
    if (!CheckBufferSize("GetPixels32", bufferCount, w, h, GetInstanceID()))
        return false;
    GetImagePixels32(LevelAddress(element, mip), w, h, m_Format, 0, 0, w, h, colors);
    return true;
}

void Texture2DArray::RebuildMipMaps()
{
    if (m_MipCount == 1 || !HoldsAllElements())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed 2DArray textures is not supported", GetInstanceID());
        return;
    }
    for (int element = 0; element < m_Depth; ++element)
        CreateMipMapLevels(LevelAddress(element, 0), m_Width, m_Height, 1, m_Format, m_MipCount);
}

void Texture2DArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMaps();
    if (CanUpload())
        UploadToDevice();
}

void Texture2DArray::UploadToDevice()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    const int format = GetDeviceTextureFormat(m_Format, GetColorSpaceForDevice());
    device->UploadTexture2DArray(m_TexID, m_Data, static_cast<std::size_t>(m_SliceSize), m_Width, m_Height,
                                 m_Depth, format, m_MipCount, 0);
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

void Texture2DArray::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    FillStreamSource(request, m_Format);
    request.sliceDataSize = m_SliceSize;
    request.depth = GetSliceCount();
    if (IsCrunchedTextureFormat(m_Format))
        request.imageDataSize = m_StreamData.size;
    else
        request.imageDataSize = m_SliceSize * static_cast<std::uint64_t>(request.depth);
}

bool Texture2DArray::ExtractImage(const ImageReference& destination, int blitMode, bool, int) const
{
    if (!HoldsAllElements())
        return false;
    const ImageReference level(m_Width, m_Height, TextureFormatRowBytes(m_Width, m_Format), m_Format, m_Data);
    if (!level.IsValid())
        return false;
    level.BlitInto(destination, blitMode);
    return true;
}

namespace
{
// Whether stored sizes describe an array this build can hold: sides within the creation limit, a
// known format and a mip count within the chain. Empty arrays (a zero size) have one level.
bool StoredSizesAreValid(int width, int height, int depth, TextureFormat format, int mipCount)
{
    if (width < 0 || height < 0 || depth < 0 || width > kMaxStoredTextureSize || height > kMaxStoredTextureSize)
        return false;
    if (width == 0 || height == 0 || depth == 0)
        return mipCount >= 0 && mipCount <= 1;
    return IsKnownTextureFormat(format) && mipCount >= 1 && mipCount <= CalculateMipMapCount3D(width, height, 1);
}
} // namespace

template <class TransferFunction>
void Texture2DArray::TransferRead(TransferFunction& transfer)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t format = kTexFormatARGB32;
    std::int32_t mipCount = 1;
    std::uint32_t storedDataSize = 0;
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(height, "m_Height", 0x10);
    transfer.Transfer(depth, "m_Depth", 0x10);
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
    ReleaseStorage();

    const bool sizesValid = StoredSizesAreValid(width, height, depth, format, mipCount);
    if (!sizesValid)
    {
        ReportObject(GetInstanceID(),
                     FormatString("Texture2DArray '%s' was stored with invalid sizes (%d x %d x %d, format %d, "
                                  "%d mips) and is loaded empty",
                                  GetName(), width, height, depth, format, mipCount));
        width = height = depth = 0;
        mipCount = 1;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    // The slice size comes from the stored size; it must cover the chain of the sizes, and pixels
    // read inline must hold every element, or the calls that index elements would reach past them.
    const std::uint64_t sliceSize = depth != 0 ? storedDataSize / static_cast<std::uint64_t>(depth) : 0;
    const std::uint64_t chain =
        sizesValid && width > 0 && height > 0 ? CalculateMipChainSize(width, height, format, mipCount) : 0;
    const bool sliceSizeValid = sizesValid && sliceSize >= chain;
    m_SliceSize = sliceSizeValid ? sliceSize : 0;
    const std::uint64_t allElements = m_SliceSize * static_cast<std::uint64_t>(depth);
    const bool bytesHoldElements =
        byteCount > 0 && static_cast<std::uint64_t>(byteCount) >= allElements && sliceSizeValid;
    if (byteCount > 0 && !bytesHoldElements && sizesValid)
        ReportObject(GetInstanceID(),
                     FormatString("Texture2DArray '%s' stores %d bytes of image data, which do not hold its %d "
                                  "elements of %d x %d; its pixels are skipped",
                                  GetName(), byteCount, depth, width, height));
    if ((byteCount != 0 || !streamed) && (byteCount == 0 || bytesHoldElements))
    {
        // A readable array stored without pixels still gets its (empty) block.
        m_Data = AllocateTexturePixels(std::max<std::uint64_t>(static_cast<std::uint64_t>(byteCount), 1));
        m_DataSize = m_Data != nullptr ? static_cast<std::uint64_t>(byteCount) : 0;
    }
    if (width > 0 && height > 0)
        m_TexelSize = Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    transfer.TransferTypelessData(byteCount, m_DataSize != 0 ? m_Data : nullptr);
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
}

template <class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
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
            std::uint32_t dataSize = static_cast<std::uint32_t>(m_DataSize);
            transfer.Transfer(m_Width, "m_Width", 0x10);
            transfer.Transfer(m_Height, "m_Height", 0x10);
            transfer.Transfer(m_Depth, "m_Depth", 0x10);
            transfer.Transfer(m_Format, "m_Format");
            transfer.Transfer(m_MipCount, "m_MipCount", 0x10);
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

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)

bool RegisterTexture2DArrayFactory()
{
    return AttachCoreClassFactory(kTexture2DArrayClassID, &ProduceClassObject<Texture2DArray>,
                                  static_cast<std::int32_t>(sizeof(Texture2DArray)));
}
