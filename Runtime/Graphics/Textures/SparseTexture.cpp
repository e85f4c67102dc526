#include "Runtime/Graphics/Textures/SparseTexture.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/GraphicsFormat.h"
#include "Runtime/Graphics/Textures/TexturePixelBlock.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kSparseTextureClassID = 171;
constexpr int kMaxSparseTextureSide = 16384;

void RegisterSparseTextureFactoryEntry(void*)
{
    RegisterSparseTextureFactory();
}

void RemoveSparseTextureFactoryEntry(void*)
{
    AttachCoreClassFactory(kSparseTextureClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_SparseTextureFactoryEntry(&RegisterSparseTextureFactoryEntry,
                                                                &RemoveSparseTextureFactoryEntry);

bool SparseTexturesSupported()
{
    return GetGraphicsCaps()->sparseTexturesAvailable != 0;
}

std::int64_t TileCount(int size, int tile)
{
    return tile > 0 ? (static_cast<std::int64_t>(size) + tile - 1) / tile : 0;
}
} // namespace

SparseTexture::SparseTexture(MemLabelIdentifier label) : Texture(label) {}

SparseTexture::~SparseTexture()
{
    DeleteDeviceTexture();
}

void SparseTexture::DeleteDeviceTexture()
{
    if (!m_Initialized)
        return;
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        device->DeleteTexture(m_TexID);
    m_Initialized = false;
}

void SparseTexture::CleanupBeforeDelete()
{
    DeleteDeviceTexture();
    Texture::CleanupBeforeDelete();
}

void SparseTexture::UnloadFromGfxDevice(bool /*forceUnloadAll*/)
{
    DeleteDeviceTexture();
}

bool SparseTexture::ExtractImage(const ImageReference& /*destination*/, int /*blitMode*/, bool /*pickMipBySize*/,
                                 int /*image*/) const
{
    return false;
}

bool SparseTexture::Create(int width, int height, TextureFormat format, int mipCount, int colorSpace)
{
    if (!IsKnownTextureFormat(format))
    {
        ErrorString("Invalid texture format for SparseTexture");
        return false;
    }
    if (!SparseTexturesSupported())
    {
        ErrorString("Sparse textures are not supported");
        return false;
    }
    if (width < 1 || width > kMaxSparseTextureSide || height < 1 || height > kMaxSparseTextureSide)
    {
        ErrorString("SparseTexture has out of range width / height");
        return false;
    }
    if (!GetGraphicsCaps()->sampledFormatTable[format])
    {
        ErrorString("SparseTexture format is not supported on this platform");
        return false;
    }
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return false;
    const int full = CalculateMipMapCount3D(width, height, 1);
    if (mipCount == -1)
        mipCount = full;
    mipCount = mipCount <= 0 ? 1 : std::min(mipCount, full);
    // A texture made again gives its old device texture up first.
    DeleteDeviceTexture();
    m_MipCount = mipCount;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_ColorSpace = colorSpace;
    m_Initialized = true;
    const int deviceFormat = GetDeviceTextureFormat(format, GetActiveColorSpace() == 1 && colorSpace == 1 ? 1 : 0);
    const SparseTextureInfo tiles = device->CreateSparseTexture(m_TexID, width, height, deviceFormat, mipCount);
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    // A device answering no tile size is held to single pixels, so tile counts stay defined.
    m_TileWidth = std::max(tiles.tileWidth, 1);
    m_TileHeight = std::max(tiles.tileHeight, 1);
    return true;
}

void SparseTexture::GetTileSize(int mip, int& width, int& height) const
{
    width = std::min(m_TileWidth, MipLevelSize(m_Width, mip));
    height = std::min(m_TileHeight, MipLevelSize(m_Height, mip));
}

bool SparseTexture::ValidateTile(int tileX, int tileY, int mip) const
{
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level for sparse texture tile upload", GetInstanceID());
        return false;
    }
    if (tileX < 0 || tileX >= TileCount(m_Width, m_TileWidth))
    {
        ErrorStringObject("Invalid tile X index for sparse texture tile upload", GetInstanceID());
        return false;
    }
    if (tileY < 0 || tileY >= TileCount(m_Height, m_TileHeight))
    {
        ErrorStringObject("Invalid tile Y index for sparse texture tile upload", GetInstanceID());
        return false;
    }
    return true;
}

bool SparseTexture::CanUpdateTile(int tileX, int tileY, int mip) const
{
    if (!SparseTexturesSupported())
        return false;
    if (!m_Initialized)
    {
        ErrorString("Uploading sparse texture tile before the texture is initialized!");
        return false;
    }
    return ValidateTile(tileX, tileY, mip);
}

void SparseTexture::UpdateTileRaw(int tileX, int tileY, int mip, const std::uint8_t* data, std::uint64_t size)
{
    if (CanUpdateTile(tileX, tileY, mip))
        UploadTile(tileX, tileY, mip, data, size);
}

void SparseTexture::UpdateTile(int tileX, int tileY, int mip, const ColorRGBA32* colors, int count)
{
    if (!CanUpdateTile(tileX, tileY, mip))
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorString("Can't upload color data into a compressed sparse texture");
        return;
    }
    if (colors == nullptr)
    {
        if (CanUpdateTile(tileX, tileY, mip))
            UploadTile(tileX, tileY, mip, nullptr, 0);
        return;
    }
    int tileWidth = 0, tileHeight = 0;
    GetTileSize(mip, tileWidth, tileHeight);
    if (count < 0 || static_cast<std::int64_t>(count) < static_cast<std::int64_t>(tileWidth) * tileHeight)
    {
        ErrorString("Not enough data passed for sparse texture tile upload");
        return;
    }
    if (m_Format == kTexFormatRGBA32)
    {
        if (CanUpdateTile(tileX, tileY, mip))
            UploadTile(tileX, tileY, mip, colors, static_cast<std::uint64_t>(count) * 4);
        return;
    }
    const int rowBytes = TextureFormatRowBytes(tileWidth, m_Format);
    const std::size_t bufferSize = static_cast<std::size_t>(std::max(rowBytes, 0)) * tileHeight;
    auto* buffer =
        static_cast<std::uint8_t*>(MOXEL_MALLOC_ALIGNED(kMemTempAlloc, std::max<std::size_t>(bufferSize, 1), 1));
    const ImageReference source(tileWidth, tileHeight, tileWidth * 4, kTexFormatRGBA32,
                                const_cast<ColorRGBA32*>(colors));
    const ImageReference destination(tileWidth, tileHeight, rowBytes, m_Format, buffer);
    BlitImage(destination, source, kImageBlitCopy);
    if (CanUpdateTile(tileX, tileY, mip))
        UploadTile(tileX, tileY, mip, buffer, bufferSize);
    MOXEL_FREE(kMemTempAlloc, buffer);
}

void SparseTexture::UploadTile(int tileX, int tileY, int mip, const void* data, std::uint64_t size)
{
    int tileWidth = 0, tileHeight = 0;
    GetTileSize(mip, tileWidth, tileHeight);
    const std::uint64_t tileBytes = CalculateImageSize(tileWidth, tileHeight, m_Format);
    if (data != nullptr && size < tileBytes)
    {
        ErrorString("Not enough data passed for sparse texture tile upload");
        return;
    }
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    device->UploadSparseTextureTile(m_TexID, tileX, tileY, mip, static_cast<const std::uint8_t*>(data),
                                    static_cast<std::size_t>(static_cast<std::uint32_t>(size)),
                                    static_cast<int>(tileBytes / static_cast<std::uint64_t>(tileHeight)));
}

template <class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_MipCount, "m_MipCount");
        std::int32_t format = m_Format;
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        if constexpr (TransferFunction::IsReading())
            m_Format = static_cast<TextureFormat>(format);
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)

bool RegisterSparseTextureFactory()
{
    return AttachCoreClassFactory(kSparseTextureClassID, &ProduceClassObject<SparseTexture>,
                                  static_cast<std::int32_t>(sizeof(SparseTexture)));
}
