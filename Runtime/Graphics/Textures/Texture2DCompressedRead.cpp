// Reading 32-bit colours from block-compressed levels: a level smaller than the format's decoding
// size still yields that whole size, and levels that are not whole blocks decode through a scratch
// image rounded up to blocks, so the caller's array is never written past the pixels it was asked
// for.

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct ReleaseOnExit
{
    SharedTextureData* data;
    ~ReleaseOnExit()
    {
        if (data != nullptr)
            data->Release();
    }
};

struct FreeOnExit
{
    void* pointer;
    ~FreeOnExit() { FreeWithLabel(pointer, kMemTempAlloc); }
};
} // namespace

bool Texture2D::GetCompressedPixels32(int level, ColorRGBA32* colors, int count) const
{
    const SharedTextureData* source = m_ImageData;
    ReleaseOnExit unpacked{nullptr};
    const TextureFormat stored = m_ImageData->GetFormat();
    if (IsCrunchedTextureFormat(stored))
    {
        unpacked.data = SharedTextureData::Create(kMemTempAlloc, 0, 0, stored, 0, 0, 1, false, false);
        if (unpacked.data == nullptr || !unpacked.data->Decrunch(*m_ImageData))
            return false;
        source = unpacked.data;
    }
    const TextureFormat format = source->GetFormat();
    const int minimum = TextureFormatMinimumMipSize(format);
    const int shift = std::min(level, 30);
    const int width = std::max(minimum, level >= 0 ? source->GetWidth() >> shift : 0);
    const int height = std::max(minimum, level >= 0 ? source->GetHeight() >> shift : 0);
    if (count < 0 || static_cast<std::int64_t>(count) < static_cast<std::int64_t>(width) * height)
    {
        ErrorString(FormatString("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                                 count, width, height)
                        .c_str());
        return false;
    }
    const std::uint8_t* blocks = source->GetLevelData(0, level);
    if (blocks == nullptr)
        return false;
    // The decoders write whole 4 x 4 blocks.
    const int blockSize = std::max(minimum, 4);
    if (width % blockSize == 0 && height % blockSize == 0)
        return DecompressTextureFallback(format, kTexFormatRGBA32, width, height, blocks, width, colors);
    const int scratchWidth = (width + blockSize - 1) / blockSize * blockSize;
    const int scratchHeight = (height + blockSize - 1) / blockSize * blockSize;
    FreeOnExit scratch{MOXEL_MALLOC_NULL(kMemTempAlloc, static_cast<std::size_t>(scratchWidth) * scratchHeight * 4)};
    if (scratch.pointer == nullptr ||
        !DecompressTextureFallback(format, kTexFormatRGBA32, width, height, blocks, scratchWidth, scratch.pointer))
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(colors + static_cast<std::size_t>(y) * width,
                    static_cast<const std::uint8_t*>(scratch.pointer) + static_cast<std::size_t>(y) * scratchWidth * 4,
                    static_cast<std::size_t>(width) * 4);
    return true;
}
