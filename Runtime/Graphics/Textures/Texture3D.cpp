#include "Runtime/Graphics/Textures/Texture3D.h"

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
#include "Runtime/Graphics/Textures/Texture2D.h"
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
constexpr ClassID kTexture3DClassID = 117;
// A constant of the class, not a device limit.
constexpr int kMaxVolumeSide = 2048;

void RegisterTexture3DFactoryEntry(void*)
{
    RegisterTexture3DFactory();
}

void RemoveTexture3DFactoryEntry(void*)
{
    AttachCoreClassFactory(kTexture3DClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_Texture3DFactoryEntry(&RegisterTexture3DFactoryEntry,
                                                            &RemoveTexture3DFactoryEntry);

void ReportObject(int instanceID, const core::string& message)
{
    ErrorStringObject(message.c_str(), instanceID);
}

bool IsPowerOfTwoSide(int x)
{
    return (x & (x - 1)) == 0 && x != 0;
}

std::uint64_t LevelBytes(int width, int height, int depth, TextureFormat format, int mip)
{
    return static_cast<std::uint64_t>(TextureFormatBytesPerPixel(format)) *
           static_cast<std::uint64_t>(MipLevelSize(width, mip)) * MipLevelSize(height, mip) *
           MipLevelSize(depth, mip);
}
} // namespace

std::uint64_t CalculateVolumeChainSize(int width, int height, int depth, TextureFormat format, int levelCount)
{
    std::uint64_t total = 0;
    for (int mip = 0; mip < levelCount; ++mip)
        total += LevelBytes(width, height, depth, format, mip);
    return total;
}

Texture3D::Texture3D(MemLabelIdentifier label) : PixelBlockTexture(label) {}

void Texture3D::UploadPixels()
{
    UploadToDevice();
}

Texture3D::~Texture3D()
{
    ReleaseStorage();
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

void Texture3D::ReleaseStorage()
{
    FreePixels();
    DeleteDeviceTexture();
}

bool Texture3D::HoldsAllLevels() const
{
    return m_Data != nullptr && m_Width > 0 && m_Height > 0 && m_Depth > 0 &&
           m_DataSize >= CalculateVolumeChainSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount);
}

bool Texture3D::CanUpload() const
{
    // A volume without its CPU copy has nothing to give the device.
    return GetGraphicsCaps()->has3DTextures && HoldsAllLevels();
}

bool Texture3D::AllocateStorage(int width, int height, int depth, TextureFormat format, bool mipmaps)
{
    const int id = GetInstanceID();
    const bool powerOfTwo = IsPowerOfTwoSide(width) && IsPowerOfTwoSide(height) && IsPowerOfTwoSide(depth);
    if (!powerOfTwo && !IsNonPowerOfTwoAllowed(mipmaps))
    {
        ReportObject(id, FormatString("NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth));
        return false;
    }
    if (!IsKnownTextureFormat(format))
    {
        ReportObject(id, FormatString("Invalid texture format (%d) for Texture3D", format));
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ReportObject(id, FormatString("Texture3D does not support compressed formats (format %d)", format));
        return false;
    }
    // Sides of 0 hold no pixels to sample or upload: refused with the range error.
    const auto outOfRange = [](int side) { return side <= 0 || side > kMaxVolumeSide; };
    if (outOfRange(width) || outOfRange(height) || outOfRange(depth))
    {
        ReportObject(id, FormatString("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)",
                                      width, height, depth, kMaxVolumeSide));
        return false;
    }
    const int mips = mipmaps ? CalculateMipMapCount3D(width, height, depth) : 1;
    const std::uint64_t total = CalculateVolumeChainSize(width, height, depth, format, mips);
    if (total > static_cast<std::uint64_t>(INT_MAX))
    {
        ReportObject(id, FormatString("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width,
                                      height, depth));
        return false;
    }
    // One pixel more than the levels take, as the stored form allocates.
    const std::uint64_t blockSize = total + static_cast<std::uint64_t>(TextureFormatBytesPerPixel(format));
    std::uint8_t* pixels = AllocateTexturePixels(blockSize);
    if (pixels == nullptr)
        return false;
    std::memset(pixels, 0xCD, static_cast<std::size_t>(blockSize));
    ReleaseStorage();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mips;
    m_Data = pixels;
    m_DataSize = total;
    m_TexelSize = Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    return true;
}

bool Texture3D::ValidateMip(const void* colors, int count, int mip) const
{
    if (colors == nullptr || count == 0)
        return false;
    if (!HoldsAllLevels())
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mip < 0 || mip >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    return true;
}

std::uint8_t* Texture3D::LevelAddress(int mip) const
{
    return m_Data + CalculateVolumeChainSize(m_Width, m_Height, m_Depth, m_Format, mip);
}

ImageReference Texture3D::LevelView(int mip) const
{
    const int w = MipLevelSize(m_Width, mip);
    const int h = MipLevelSize(m_Height, mip) * MipLevelSize(m_Depth, mip);
    return ImageReference(w, h, TextureFormatRowBytes(w, m_Format), m_Format, LevelAddress(mip));
}

namespace
{
std::int64_t LevelPixelCount(const ImageReference& level)
{
    return static_cast<std::int64_t>(level.GetWidth()) * level.GetHeight();
}

bool CheckBufferSize(const char* call, int bufferCount, const ImageReference& level, int instanceID)
{
    if (static_cast<std::int64_t>(bufferCount) >= LevelPixelCount(level))
        return true;
    ReportObject(instanceID, FormatString("%s called with insufficient pixel buffer size (%d), must be at least "
                                          "%dx%d",
                                          call, bufferCount, level.GetWidth(), level.GetHeight()));
    return false;
}
} // namespace

void Texture3D::SetPixels(int colorCount, const ColorRGBAf* colors, int mip)
{
    if (!ValidateMip(colors, colorCount, mip))
        return;
    const ImageReference level = LevelView(mip);
    SetImagePixels(LevelAddress(mip), level.GetWidth(), level.GetHeight(), m_Format, 0,
                   0, level.GetWidth(), level.GetHeight(), colorCount, colors);
}

void Texture3D::SetPixels32(int colorCount, const ColorRGBA32* colors, int mip)
{
    if (!ValidateMip(colors, colorCount, mip))
        return;
    const ImageReference level = LevelView(mip);
    if (static_cast<std::int64_t>(colorCount) != LevelPixelCount(level))
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", GetInstanceID());
        return;
    }
    BlitPixelLevel(ColorArrayView(colors, level.GetWidth(), level.GetHeight(), kTexFormatRGBA32), level,
                   GetInstanceID());
}

bool Texture3D::GetPixels(int bufferCount, ColorRGBAf* colors, int mip) const
{
    if (!ValidateMip(colors, bufferCount, mip))
        return false;
    const ImageReference level = LevelView(mip);
    if (!CheckBufferSize("GetPixels", bufferCount, level, GetInstanceID()))
        return false;
    return GetImagePixels(LevelAddress(mip), level.GetWidth(), level.GetHeight(),
                          m_Format, 0, 0, level.GetWidth(), level.GetHeight(), colors);
}

bool Texture3D::GetPixels32(int bufferCount, ColorRGBA32* colors, int mip) const
{
    if (!ValidateMip(colors, bufferCount, mip))
        return false;
    const ImageReference level = LevelView(mip);
    if (!CheckBufferSize("GetPixels32", bufferCount, level, GetInstanceID()))
        return false;
    return GetImagePixels32(LevelAddress(mip), level.GetWidth(),
                            level.GetHeight(), m_Format, 0, 0, level.GetWidth(), level.GetHeight(), colors);
}

void Texture3D::RebuildMipMaps()
{
    if (m_MipCount == 1 || !HoldsAllLevels())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    CreateMipMapLevels(m_Data, m_Width, m_Height, m_Depth, m_Format, m_MipCount);
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMaps();
    if (CanUpload())
        UploadToDevice();
}

void Texture3D::UploadToDevice()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr || !HoldsAllLevels())
        return;
    // Volumes are always sampled as linear data.
    const int format = GetDeviceTextureFormat(m_Format, 0);
    device->UploadTexture3D(m_TexID, m_Data, static_cast<std::size_t>(m_DataSize), m_Width, m_Height, m_Depth,
                            format, CountMipmaps(), 0);
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    if (!m_IsReadable)
    {
        FreeTexturePixels(m_Data);
        m_DataSize = 0;
    }
}

void Texture3D::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    FillStreamSource(request, m_Format);
    request.depth = GetSliceCount();
    if (IsCrunchedTextureFormat(m_Format))
        request.imageDataSize = m_StreamData.size;
    else
        request.imageDataSize =
            CalculateVolumeChainSize(m_Width, m_Height, request.depth, m_Format, request.GetMipCount());
}

bool Texture3D::ExtractImage(const ImageReference& destination, int blitMode, bool, int) const
{
    if (!HoldsAllLevels())
        return false;
    const ImageReference layer(m_Width, m_Height, TextureFormatRowBytes(m_Width, m_Format), m_Format, m_Data);
    if (!layer.IsValid())
        return false;
    layer.BlitInto(destination, blitMode);
    return true;
}

namespace
{
// Whether stored sizes describe a volume this build can hold: sides within the class limit, a
// known uncompressed format and a mip count within the chain. Empty volumes have one level.
bool StoredSizesAreValid(int width, int height, int depth, TextureFormat format, int mipCount)
{
    const auto inRange = [](int side) { return side >= 0 && side <= kMaxVolumeSide; };
    if (!inRange(width) || !inRange(height) || !inRange(depth))
        return false;
    if (width == 0 || height == 0 || depth == 0)
        return mipCount >= 0 && mipCount <= 1;
    return IsKnownTextureFormat(format) && !IsCompressedTextureFormat(format) && mipCount >= 1 &&
           mipCount <= CalculateMipMapCount3D(width, height, depth);
}
} // namespace

template <class TransferFunction>
void Texture3D::TransferRead(TransferFunction& transfer)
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
    if (transfer.IsVersionAtMost(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        const bool sidesFit = width > 0 && height > 0 && depth > 0;
        mipCount = mipMap && sidesFit ? CalculateMipMapCount3D(width, height, depth) : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", 0x10);
    transfer.Align();
    transfer.Transfer(storedDataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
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
                     FormatString("Texture3D '%s' was stored with invalid sizes (%d x %d x %d, format %d, %d mips) "
                                  "and is loaded empty",
                                  GetName(), width, height, depth, format, mipCount));
        width = height = depth = 0;
        mipCount = 1;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    // Pixels read inline must hold every level, or the level views would reach past them.
    const std::uint64_t chain = CalculateVolumeChainSize(width, height, depth, format, width > 0 ? mipCount : 0);
    const bool bytesHoldLevels = sizesValid && byteCount > 0 && static_cast<std::uint64_t>(byteCount) >= chain;
    if (byteCount > 0 && !bytesHoldLevels && sizesValid)
        ReportObject(GetInstanceID(),
                     FormatString("Texture3D '%s' stores %d bytes of image data, which do not hold its %d x %d x "
                                  "%d levels; its pixels are skipped",
                                  GetName(), byteCount, width, height, depth));
    if ((byteCount != 0 || !streamed) && (byteCount == 0 || bytesHoldLevels))
    {
        const std::uint64_t extraPixel =
            IsKnownTextureFormat(format) ? static_cast<std::uint64_t>(TextureFormatBytesPerPixel(format)) : 0;
        m_Data = AllocateTexturePixels(static_cast<std::uint64_t>(byteCount) + std::max<std::uint64_t>(extraPixel, 1));
        m_DataSize = m_Data != nullptr ? static_cast<std::uint64_t>(byteCount) : 0;
    }
    if (width > 0 && height > 0)
        m_TexelSize = Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    transfer.TransferTypelessData(byteCount, m_DataSize != 0 ? m_Data : nullptr);
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
}

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    else
    {
        transfer.SetVersion(2);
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
            transfer.Align();
            transfer.Transfer(dataSize, "m_DataSize", 0x10);
            transfer.Transfer(m_TextureSettings, "m_TextureSettings");
            transfer.Transfer(m_IsReadable, "m_IsReadable");
            transfer.Align();
            std::int32_t byteCount = static_cast<std::int32_t>(m_DataSize);
            transfer.TransferTypelessDataHeader(&byteCount, "image data", 1);
            transfer.TransferTypelessData(byteCount, m_Data);
            transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
        }
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

bool RegisterTexture3DFactory()
{
    return AttachCoreClassFactory(kTexture3DClassID, &ProduceClassObject<Texture3D>,
                                  static_cast<std::int32_t>(sizeof(Texture3D)));
}
