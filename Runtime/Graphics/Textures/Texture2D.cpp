#include "Runtime/Graphics/Textures/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Textures/PixelLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kTexture2DClassID = 28;
constexpr int kMaxTextureSize = 16384;
constexpr const char* kNotReadableMessage =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
    "texture readable in the Texture Import Settings.";

void RegisterTexture2DFactoryEntry(void*)
{
    RegisterTexture2DFactory();
}

void RemoveTexture2DFactoryEntry(void*)
{
    SetSharedTextureDataRelease(nullptr);
    AttachCoreClassFactory(kTexture2DClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_Texture2DFactoryEntry(&RegisterTexture2DFactoryEntry,
                                                            &RemoveTexture2DFactoryEntry);

bool IsPowerOfTwoSize(int value)
{
    return (value & (value - 1)) == 0;
}

// Where each channel of an integer pixel format lies in its little-endian pixel word: bit width
// and lowest bit; width 0 marks an absent channel.
struct PixelLayout
{
    int bytes;
    int bits[4]; // r, g, b, a
    int shift[4];
};

// The CPU reads decode integer layouts only: block-compressed, float and half pixels are refused.
bool GetPixelLayout(TextureFormat format, PixelLayout& layout)
{
    if (!HasOwnTexturePixelLayout(format))
        return false;
    const TexturePixelLayout& row = GetTexturePixelLayout(format);
    if (!row.isInteger)
        return false;
    const PixelLayoutChannel* channels[4] = {&row.red, &row.green, &row.blue, &row.alpha};
    layout.bytes = row.bytesPerPixel;
    for (int c = 0; c < 4; ++c)
    {
        layout.bits[c] = channels[c]->first;
        layout.shift[c] = channels[c]->second;
    }
    return true;
}

// Absent colour channels of an alpha-only format read as white, of other formats as 0; an absent
// alpha reads as opaque.
ColorRGBA32 DecodePixel(const std::uint8_t* pixel, const PixelLayout& layout)
{
    std::uint32_t word = 0;
    for (int i = 0; i < layout.bytes; ++i)
        word |= static_cast<std::uint32_t>(pixel[i]) << (8 * i);
    const bool alphaOnly = layout.bits[0] == 0 && layout.bits[1] == 0 && layout.bits[2] == 0;
    std::uint8_t channels[4];
    for (int c = 0; c < 4; ++c)
    {
        const int bits = layout.bits[c];
        if (bits == 0)
        {
            channels[c] = (c == 3 || alphaOnly) ? 255 : 0;
            continue;
        }
        const std::uint32_t maximum = (1u << bits) - 1u;
        const std::uint32_t value = (word >> layout.shift[c]) & maximum;
        channels[c] = static_cast<std::uint8_t>((value * 255u + maximum / 2) / maximum);
    }
    return ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
}

int LevelSize(int size, int level)
{
    return level < 31 ? std::max(1, size >> level) : 1;
}
} // namespace

namespace
{
int NextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value && power <= INT_MAX / 2)
        power *= 2;
    return power < value ? value : power;
}
} // namespace

bool IsNonPowerOfTwoAllowed(bool hasMips)
{
    const int support = GetGraphicsCaps()->nonPowerOfTwoTextures;
    return hasMips ? support == 2 : support > 0;
}

int GetGLTextureSize(int size, bool hasMips, TextureFormat format)
{
    const int granularity = TextureFormatSizeGranularity(format);
    if (size > INT_MAX - (granularity - 1))
        return size;
    const int rounded = (size + (granularity - 1)) & -granularity;
    return IsNonPowerOfTwoAllowed(hasMips) ? rounded : NextPowerOfTwo(rounded);
}

Texture2D::Texture2D(MemLabelIdentifier label) : Texture(label)
{
    if (GfxDevice* device = GetRealGfxDevice())
        m_SecondTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    SetImageData(nullptr);
    Unload();
}

void Texture2D::CleanupBeforeDelete()
{
    Unload();
    UnregisterTextureID(m_SecondTexID);
    if (m_SecondTexID != 0)
    {
        if (GfxDevice* device = GetRealGfxDevice())
            device->FreeTextureID(m_SecondTexID);
    }
    m_SecondTexID = 0;
    Super::CleanupBeforeDelete();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

int Texture2D::CountMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

MemLabelIdentifier Texture2D::GetImageDataLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

void Texture2D::SetImageData(SharedTextureData* data)
{
    if (m_ImageData != nullptr)
        m_ImageData->Release();
    m_ImageData = data;
}

SharedTextureData* Texture2D::GetWritableImageData()
{
    if (m_ImageData != nullptr && m_ImageData->GetRefCount() != 1)
    {
        SharedTextureData* copy = m_ImageData->Clone();
        if (copy == nullptr)
            return nullptr;
        SetImageData(copy);
    }
    return m_ImageData;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, std::int32_t flags, int imageCount,
                            int mipCount, std::intptr_t nativeTexture)
{
    if (height < 0 || width > kMaxTextureSize || width < 0 || height > kMaxTextureSize)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsKnownTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    // Formats the device may lack: the half and float formats beside the four-float one, and the
    // two-channel 16-bit formats.
    if (format >= 15 && format <= 22 && !GetGraphicsCaps()->sampledFormatTable[format])
    {
        ErrorStringObject(FormatString("TextureFormat %d is not supported on this platform", format).c_str(),
                          GetInstanceID());
        return false;
    }
    if (imageCount < 0)
        return false;
    const bool mipmaps = (flags & kTextureCreateMipmaps) != 0;
    const int glWidth = GetGLTextureSize(width, mipmaps, format);
    const int glHeight = GetGLTextureSize(height, mipmaps, format);
    const int fullChain = CalculateMipMapCount3D(GetGLTextureSize(width, true, format),
                                                 GetGLTextureSize(height, true, format), 1);
    if (mipCount == -1)
        mipCount = mipmaps ? fullChain : 1;
    // A count beyond the chain, or any count above 1 without mip maps (the data would hold one
    // level only), stores 1.
    const int storedMipCount = mipCount > 0 && mipCount <= fullChain && mipmaps ? mipCount : 1;

    std::uint64_t imageSize = 0;
    if (!IsCrunchedTextureFormat(format))
    {
        if (mipmaps)
            imageSize = CalculateMipChainSize(width, height, format, storedMipCount);
        else
            imageSize = CalculateImageSize(width, height, format);
    }
    const std::uint64_t total = imageSize * static_cast<std::uint64_t>(imageCount);
    if (imageSize > UINT32_MAX || total > UINT32_MAX ||
        total + static_cast<std::uint64_t>(TextureDataGuardBytes(format)) > UINT32_MAX)
        return false;

    if (nativeTexture != 0)
    {
        if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
            device->RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
        flags |= kTextureCreateNoData;
    }
    SharedTextureData* data = nullptr;
    if ((flags & kTextureCreateNoData) == 0)
    {
        data = SharedTextureData::Create(GetImageDataLabel(), width, height, format, imageSize, imageCount,
                                         storedMipCount, true, (flags & kTextureCreateNoFill) == 0);
        if (data == nullptr)
            return false;
    }
    SetImageData(data);
    if ((flags & kTextureCreateKeepDeviceTexture) == 0)
        Unload();
    m_TextureDimension = 2;
    m_CreationFlags = flags;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = static_cast<std::int32_t>(imageSize);
    m_ImageCount = imageCount;
    m_GLWidth = glWidth;
    m_GLHeight = glHeight;
    m_MipCount = storedMipCount;
    m_TexelSize = Vector2f(1.0f / static_cast<float>(glWidth), 1.0f / static_cast<float>(glHeight));
    m_PowerOfTwo = IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height);
    return true;
}

bool Texture2D::CheckPixelAccess() const
{
    if (m_ImageData != nullptr)
    {
        if (m_ImageData->GetWidth() != 0 && m_ImageData->GetHeight() != 0)
            return true;
        LogMessageOnce(FormatString("Texture '%s' is degenerate (dimensions %dx%d)", GetName(),
                                    m_ImageData->GetWidth(), m_ImageData->GetHeight()),
                       kLogModeError, GetInstanceID());
        return false;
    }
    if (m_IsReadable)
        LogMessageOnce(FormatString("Texture '%s' has no data", GetName()), kLogModeError, GetInstanceID());
    else
        LogMessageOnce(FormatString(kNotReadableMessage, GetName()), kLogModeError, GetInstanceID());
    return false;
}

bool Texture2D::GetPixels32(int level, ColorRGBA32* colors, int count) const
{
    if (m_ImageData == nullptr)
        return false;
    const int width = m_ImageData->GetWidth();
    const int height = m_ImageData->GetHeight();
    if (width == 0 || height == 0)
    {
        ErrorStringObject(
            FormatString("GetPixels32 called on a degenerate image (dimensions %dx%d)", width, height)
                .c_str(),
            GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(m_ImageData->GetFormat()))
        return GetCompressedPixels32(level, colors, count);
    PixelLayout layout;
    if (!GetPixelLayout(m_ImageData->GetFormat(), layout))
        return false;
    const std::uint8_t* pixels = m_ImageData->GetLevelData(0, level);
    if (pixels == nullptr)
        return false;
    const int levelWidth = LevelSize(width, level);
    const int levelHeight = LevelSize(height, level);
    const std::uint64_t needed =
        static_cast<std::uint64_t>(levelWidth) * static_cast<std::uint64_t>(levelHeight);
    if (count < 0 || static_cast<std::uint64_t>(count) < needed)
    {
        ErrorStringObject(
            FormatString("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                         count, levelWidth, levelHeight)
                .c_str(),
            GetInstanceID());
        return false;
    }
    for (std::uint64_t i = 0; i < needed; ++i)
        colors[i] = DecodePixel(pixels + i * layout.bytes, layout);
    return true;
}

namespace
{
// Whether stored sizes describe pixels the texture can hold: sizes within the creation limits, a
// known format (or none with no sizes), a mip count within the chain, an image size that covers
// those levels and a total that fits 32 bits.
bool StoredSizesAreValid(int width, int height, int imageSize, TextureFormat format, int mipCount, int imageCount)
{
    if (width < 0 || height < 0 || width > kMaxTextureSize || height > kMaxTextureSize || imageSize < 0 ||
        imageCount < 0)
        return false;
    // An empty texture has at most its one empty level: a stored count of more would have readers
    // walk levels that do not exist.
    if (width == 0 && height == 0 && imageSize == 0)
        return mipCount >= 0 && mipCount <= 1;
    if (!IsKnownTextureFormat(format))
        return false;
    const int fullChain = CalculateMipMapCount3D(GetGLTextureSize(width, true, format),
                                                 GetGLTextureSize(height, true, format), 1);
    if (mipCount < 1 || mipCount > fullChain)
        return false;
    if (!IsCrunchedTextureFormat(format) &&
        static_cast<std::uint64_t>(imageSize) < CalculateMipChainSize(width, height, format, mipCount))
        return false;
    return static_cast<std::uint64_t>(imageSize) * static_cast<std::uint64_t>(imageCount) <= INT32_MAX;
}
} // namespace

bool Texture2D::RebuildAfterRead(int width, int height, int imageSize, TextureFormat format, int mipCount,
                                 int imageCount, bool allocatePixels)
{
    SetImageData(nullptr);
    Unload();
    if (!StoredSizesAreValid(width, height, imageSize, format, mipCount, imageCount))
    {
        ErrorStringObject(FormatString("Texture '%s' was stored with invalid sizes (%d x %d, format %d, %d mips, %d "
                                       "bytes, %d images) and is loaded empty",
                                       GetName(), width, height, format, mipCount, imageSize, imageCount)
                              .c_str(),
                          GetInstanceID());
        m_Width = m_Height = m_CompleteImageSize = m_ImageCount = 0;
        m_GLWidth = m_GLHeight = 0;
        m_MipCount = 1;
        return false;
    }
    SharedTextureData* data = SharedTextureData::Create(GetImageDataLabel(), width, height, format,
                                                        static_cast<std::uint64_t>(imageSize), imageCount,
                                                        mipCount, allocatePixels, false);
    SetImageData(data);
    return data != nullptr;
}

template <class TransferFunction>
void Texture2D::TransferWrite(TransferFunction& transfer)
{
    const SharedTextureData* data = m_ImageData;
    std::int32_t width = data != nullptr ? data->GetWidth() : 0;
    std::int32_t height = data != nullptr ? data->GetHeight() : 0;
    std::int32_t imageSize = data != nullptr ? static_cast<std::int32_t>(data->GetImageSize()) : 0;
    std::int32_t format = data != nullptr ? data->GetFormat() : 0;
    std::int32_t mipCount = data != nullptr ? data->GetMipCount() : 1;
    std::int32_t imageCount = data != nullptr ? data->GetImageCount() : 0;
    transfer.Transfer(width, "m_Width", kTextureSizeMetaFlags);
    transfer.Transfer(height, "m_Height", kTextureSizeMetaFlags);
    transfer.Transfer(imageSize, "m_CompleteImageSize", kTextureSizeMetaFlags);
    transfer.Transfer(format, "m_TextureFormat", kTextureFormatMetaFlags);
    transfer.Transfer(mipCount, "m_MipCount", kTextureSizeMetaFlags);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", kTextureSizeMetaFlags);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kTextureFormatMetaFlags);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    const std::uint64_t dataSize = data != nullptr ? data->GetDataSize() : 0;
    std::int32_t byteCount =
        dataSize <= static_cast<std::uint64_t>(INT32_MAX) ? static_cast<std::int32_t>(dataSize) : 0;
    if (dataSize != static_cast<std::uint64_t>(byteCount))
        ErrorStringObject("Texture pixel data is too large to be stored", GetInstanceID());
    transfer.TransferTypelessDataHeader(&byteCount, "image data", kTextureFormatMetaFlags);
    transfer.TransferTypelessData(byteCount, data != nullptr ? data->GetData() : nullptr);
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
}

template <class TransferFunction>
void Texture2D::TransferRead(TransferFunction& transfer)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t imageSize = 0;
    std::int32_t format = 0;
    std::int32_t mipCount = 1;
    std::int32_t imageCount = 0;
    transfer.Transfer(width, "m_Width", kTextureSizeMetaFlags);
    transfer.Transfer(height, "m_Height", kTextureSizeMetaFlags);
    transfer.Transfer(imageSize, "m_CompleteImageSize", kTextureSizeMetaFlags);
    transfer.Transfer(format, "m_TextureFormat", kTextureFormatMetaFlags);
    if (transfer.IsVersionAtMost(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        mipCount = mipMap ? CalculateMipMapCount3D(GetGLTextureSize(width, true, format),
                                                   GetGLTextureSize(height, true, format), 1)
                          : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", kTextureSizeMetaFlags);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", kTextureSizeMetaFlags);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kTextureFormatMetaFlags);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    std::int32_t byteCount = 0;
    transfer.TransferTypelessDataHeader(&byteCount, "image data", kTextureFormatMetaFlags);

    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_ImageCount = imageCount;
    m_GLWidth = GetGLTextureSize(width, mipCount > 1, format);
    m_GLHeight = GetGLTextureSize(height, mipCount > 1, format);
    m_MipCount = mipCount;
    // Pixels are kept only for stored data that fills the block its sizes describe, or (see the end)
    // for pixels asked of a resource file that holds them: the sizes come from the file, so a few
    // bytes could otherwise ask for a block of gigabytes. Otherwise the block keeps the sizes alone.
    const std::uint64_t blockSize = static_cast<std::uint64_t>(std::max(imageSize, 0)) *
                                    static_cast<std::uint64_t>(std::max(imageCount, 0));
    const bool storedPixelsFillBlock = byteCount > 0 && static_cast<std::uint64_t>(byteCount) == blockSize;
    RebuildAfterRead(width, height, imageSize, format, mipCount, imageCount, storedPixelsFillBlock);
    m_TexelSize = Vector2f(1.0f / static_cast<float>(m_GLWidth), 1.0f / static_cast<float>(m_GLHeight));
    m_PowerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);

    std::uint8_t* pixels = m_ImageData != nullptr ? m_ImageData->GetData() : nullptr;
    if (byteCount > 0 && pixels == nullptr && m_ImageData != nullptr)
    {
        // Data of another length than the block's is skipped rather than read into a block it
        // does not fit.
        ErrorStringObject(FormatString("Texture '%s' stores %d bytes of image data but its sizes hold %llu",
                                       GetName(), byteCount,
                                       static_cast<unsigned long long>(m_ImageData->GetDataSize()))
                              .c_str(),
                          GetInstanceID());
    }
    transfer.TransferTypelessData(byteCount, pixels);

    const bool swapped =
        std::is_same_v<TransferFunction, SwappedStreamReadTransfer> ||
        (std::is_same_v<TransferFunction, SafeReadTransfer> && transfer.NeedsFlag(kTransferSwapEndianess));
    if (swapped && pixels != nullptr)
    {
        if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
        {
            for (std::int32_t i = 0; i + 1 < byteCount; i += 2)
                std::swap(pixels[i], pixels[i + 1]);
        }
        else if (format == kTexFormatARGBFloat)
        {
            for (std::int32_t i = 0; i + 3 < byteCount; i += 4)
            {
                std::swap(pixels[i], pixels[i + 3]);
                std::swap(pixels[i + 1], pixels[i + 2]);
            }
        }
    }
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
    const bool pixelsAskedOfResource = byteCount == 0 && m_ImageData != nullptr && !IsImageDataStreamed(transfer) &&
                                       !m_StreamData.path.empty() && m_StreamData.size >= blockSize;
    if (pixelsAskedOfResource)
        RebuildAfterRead(width, height, imageSize, format, mipCount, imageCount, true);
}

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    else
    {
        // A block shared with a reader elsewhere is made private before it is read or written.
        if (m_ImageData != nullptr && m_ImageData->GetRefCount() != 1)
            GetWritableImageData();
        transfer.SetVersion(2);
        if constexpr (TransferFunction::IsReading())
            TransferRead(transfer);
        else
            TransferWrite(transfer);
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

// The byte-swapping writer is no object visitor: big-endian data is written through it directly.
template void Texture2D::Transfer(SwappedStreamWriteTransfer&);

bool RegisterTexture2DFactory()
{
    // Blocks handed to the device with an upload come back through this release.
    SetSharedTextureDataRelease([](SharedTextureData* data) { data->Release(); });
    return AttachCoreClassFactory(kTexture2DClassID, &ProduceClassObject<Texture2D>,
                                  static_cast<std::int32_t>(sizeof(Texture2D)));
}
