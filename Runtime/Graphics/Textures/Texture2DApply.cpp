// What scripts do to a whole texture: apply (with mip rebuilding), resize, and compression into
// DXT blocks on the CPU.

#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/DXTCompression.h"
#include "Runtime/Graphics/Image/MipMapGeneration.h"
#include "Runtime/Graphics/Textures/PixelLayout.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
int LevelSize(int size, int level)
{
    return level < 31 ? std::max(1, size >> level) : 1;
}

bool HasAlphaInPixels(TextureFormat format)
{
    return HasOwnTexturePixelLayout(format) && GetTexturePixelLayout(format).alpha.first != 0;
}
} // namespace

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_DataDiscarded = true;
    }
    if (!IsCompressedTextureFormat(GetEffectiveFormat()) && updateMipmaps)
        RebuildMipmaps();
    UploadImageData();
}

void Texture2D::RebuildMipmaps()
{
    if ((m_CreationFlags & kTextureCreateMipmaps) == 0 && !HasMipMap())
        return;
    if (m_ImageData == nullptr)
        return;
    if (IsCompressedTextureFormat(m_ImageData->GetFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    SharedTextureData* data = GetWritableImageData();
    if (data == nullptr)
        return;
    // Each level halves the one above it bilinearly, which for a halving averages 2 x 2 pixels. The
    // last level must lie inside the block (a stored image size may be short of its chain).
    const int levels = data->GetMipCount();
    if (data->GetLevelData(data->GetImageCount() - 1, levels - 1) == nullptr)
        return;
    for (int image = 0; image < data->GetImageCount(); ++image)
        CreateMipMapLevels(data->GetData() + data->GetImageSize() * static_cast<std::uint64_t>(image),
                           data->GetWidth(), data->GetHeight(), 1, data->GetFormat(), levels);
}

bool Texture2D::Resize(int width, int height, TextureFormat format, std::int32_t flags)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, flags, 1, -1, 0);
}

void Texture2D::Compress(bool highQuality)
{
    if (!m_IsReadable)
    {
        ErrorStringObject(FormatString("Texture '%s' is not readable, Compress will not work. You can make the "
                                       "texture readable in the Texture Import Settings.",
                                       GetName())
                              .c_str(),
                          GetInstanceID());
        return;
    }
    const TextureFormat oldFormat = GetEffectiveFormat();
    if (!GetGraphicsCaps()->sampledFormatTable[12] || IsCompressedTextureFormat(oldFormat))
        return;
    const int width = GetDataWidth();
    const int height = GetDataHeight();
    const bool mips = HasMipMap();
    const int levels = mips ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
    const std::uint64_t scratchBytes = CalculateMipChainSize(width, height, kTexFormatRGBA32, levels);
    if (scratchBytes == 0)
        return;
    std::uint8_t* scratch =
        static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, static_cast<std::size_t>(scratchBytes)));
    if (scratch == nullptr)
        return;
    for (int level = 0; level < levels; ++level)
    {
        const ImageReference view(LevelSize(width, level), LevelSize(height, level), LevelSize(width, level) * 4,
                                  kTexFormatRGBA32, scratch + CalculateMipChainSize(width, height, kTexFormatRGBA32, level));
        if (m_ImageData == nullptr)
            ErrorStringObject("Texture is not accessible.", GetInstanceID());
        else
            m_ImageData->ExtractImage(view, kImageBlitCopy, true, 0);
    }
    const bool dxt5 = HasAlphaInPixels(oldFormat);
    const TextureFormat target = dxt5 ? kTexFormatDXT5 : kTexFormatDXT1;
    if (!InitTexture(width, height, target, mips ? kTextureCreateMipmaps : 0, 1, -1, 0))
    {
        ErrorString("Unable to create destination texture");
        FreeWithLabel(scratch, kMemTempAlloc);
        return;
    }
    SharedTextureData* data = GetWritableImageData();
    for (int level = 0; data != nullptr && data->GetData() != nullptr && level < levels && level < data->GetMipCount();
         ++level)
    {
        std::uint8_t* destination = data->GetData() + CalculateMipChainSize(width, height, target, level);
        CompressDXTBlocks(LevelSize(width, level), LevelSize(height, level),
                          scratch + CalculateMipChainSize(width, height, kTexFormatRGBA32, level), destination, dxt5,
                          highQuality);
    }
    FreeWithLabel(scratch, kMemTempAlloc);
    UploadImageData();
}
