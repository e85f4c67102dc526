#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Textures/SharedTextureData.h"

namespace
{
int CeilLog2(int value)
{
    int exponent = 0;
    while (exponent < 31 && (1 << exponent) < value)
        ++exponent;
    return exponent;
}

int LevelSize(int size, int level)
{
    return level < 31 ? std::max(1, size >> level) : 1;
}

// Blocks along one side of a level of a block-compressed format.
int BlocksAlong(int pixels, int blockEdge, int minimumPixels)
{
    return (std::max(pixels, minimumPixels) + blockEdge - 1) / blockEdge;
}

// A pixel buffer freed when the extraction ends.
struct ScratchPixels
{
    std::uint8_t* data = nullptr;
    ~ScratchPixels()
    {
        if (data != nullptr)
            FreeWithLabel(data, kMemTempAlloc);
    }
};
} // namespace

int ChooseMipLevelForSize(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    const int byWidth = std::max(0, CeilLog2(sourceWidth) - CeilLog2(destinationWidth));
    const int byHeight = CeilLog2(sourceHeight) - CeilLog2(destinationHeight);
    return std::max(byWidth, byHeight);
}

bool SharedTextureData::GetImageReference(ImageReference& view, int image, int level) const
{
    if (IsCompressedTextureFormat(m_Format))
        return false;
    const std::uint8_t* pixels = GetLevelData(image, level);
    if (pixels == nullptr)
        return false;
    const int width = LevelSize(m_Width, level);
    view = ImageReference(width, LevelSize(m_Height, level), TextureFormatRowBytes(width, m_Format), m_Format,
                          const_cast<std::uint8_t*>(pixels));
    return view.IsValid();
}

bool SharedTextureData::ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize,
                                     int image) const
{
    if (!IsCrunchedTextureFormat(m_Format))
        return ExtractLevel(destination, blitMode, pickMipBySize, image);
    SharedTextureData* unpacked = Create(kMemTempAlloc, 0, 0, m_Format, 0, 0, 1, false, false);
    if (unpacked == nullptr)
        return false;
    const bool extracted =
        unpacked->Decrunch(*this) && unpacked->ExtractLevel(destination, blitMode, pickMipBySize, image);
    unpacked->Release();
    return extracted;
}

bool SharedTextureData::ExtractLevel(const ImageReference& destination, int blitMode, bool pickMipBySize,
                                     int image) const
{
    if (m_Data == nullptr || m_Width <= 0 || m_Height <= 0 || !destination.IsValid())
        return false;
    int level = pickMipBySize
                    ? ChooseMipLevelForSize(m_Width, m_Height, destination.GetWidth(), destination.GetHeight())
                    : 0;
    level = std::clamp(level, 0, std::max(0, m_MipCount - 1));
    const std::uint8_t* levelData = GetLevelData(image, level);
    if (levelData == nullptr)
        return false;
    const int w = LevelSize(m_Width, level);
    const int h = LevelSize(m_Height, level);

    ImageReference source;
    ScratchPixels scratch;
    if (IsCompressedTextureFormat(m_Format))
    {
        // Decoded whole blocks at a time into a scratch image rounded up to the blocks.
        const int scratchWidth = (w + 3) & ~3;
        const int scratchHeight = (h + 3) & ~3;
        const std::uint64_t bytes = static_cast<std::uint64_t>(scratchWidth) * scratchHeight * 4;
        scratch.data = static_cast<std::uint8_t*>(
            AllocateWithLabel(bytes, 16, kMemTempAlloc, kAllocNullOnFailure, "", __LINE__));
        if (scratch.data == nullptr ||
            !DecompressTextureFallback(m_Format, kTexFormatRGBA32, w, h, levelData, scratchWidth, scratch.data))
            return false;
        source = ImageReference(w, h, scratchWidth * 4, kTexFormatRGBA32, scratch.data);
    }
    else
        source = ImageReference(w, h, w * TextureFormatBytesPerPixel(m_Format), m_Format,
                                const_cast<std::uint8_t*>(levelData));
    if (!source.IsValid() || (blitMode != 0 && source.GetFormat() != destination.GetFormat()))
        return false;
    if (blitMode == 0)
        CopyImagePadded(destination, source);
    else
        ScaleImage(destination, source);
    return true;
}

bool SharedTextureData::CopyImageTo(SharedTextureData& destination, int image, int level, bool padCompressed,
                                    bool scale) const
{
    if (m_Width == 0 || m_Height == 0 || destination.m_Data == nullptr)
        return false;
    const int dw = LevelSize(destination.m_Width, level);
    const int dh = LevelSize(destination.m_Height, level);
    TextureBlockLayout layout;
    if (padCompressed && IsCompressedTextureFormat(destination.m_Format))
    {
        // Crunched data has no blocks to pad: it is decoded, never copied block by block.
        if (!GetTextureBlockLayout(destination.m_Format, layout))
            return false;
        const std::uint64_t offset = destination.m_ImageSize * static_cast<std::uint64_t>(image) +
                                     CalculateMipChainSize(destination.m_Width, destination.m_Height,
                                                           destination.m_Format, level);
        if (offset + CalculateImageSize(dw, dh, destination.m_Format) > destination.GetDataSize() ||
            destination.m_Format != m_Format)
            return false;
        CopyCompressedPadded(destination.m_Data + offset, dw, dh, image, layout);
        return true;
    }
    ImageReference view;
    if (!destination.GetImageReference(view, image, level))
        return false;
    return ExtractImage(view, scale ? 2 : 0, true, image);
}

void SharedTextureData::CopyCompressedPadded(std::uint8_t* destination, int dw, int dh, int image,
                                             const TextureBlockLayout& layout) const
{
    // Counted as CalculateImageSize counts them, so the fill stays inside the level it was sized by.
    const int destinationBlocksX = BlocksAlong(dw, layout.width, layout.minimumWidth);
    const int destinationBlocksY = BlocksAlong(dh, layout.height, layout.minimumHeight);
    const std::size_t destinationRow = static_cast<std::size_t>(destinationBlocksX) * layout.bytes;
    std::memset(destination, 0, destinationRow * destinationBlocksY);
    const int level = std::clamp(ChooseMipLevelForSize(m_Width, m_Height, dw, dh), 0, std::max(0, m_MipCount - 1));
    const std::uint8_t* source = GetLevelData(image, level);
    if (source == nullptr)
        return;
    const int sourceBlocksX = BlocksAlong(LevelSize(m_Width, level), layout.width, layout.minimumWidth);
    const int sourceBlocksY = BlocksAlong(LevelSize(m_Height, level), layout.height, layout.minimumHeight);
    const int rows = std::min(sourceBlocksY, destinationBlocksY);
    const std::size_t copied = static_cast<std::size_t>(std::min(sourceBlocksX, destinationBlocksX)) * layout.bytes;
    for (int row = 0; row < rows; ++row)
        std::memcpy(destination + row * destinationRow,
                    source + static_cast<std::size_t>(row) * sourceBlocksX * layout.bytes, copied);
}
