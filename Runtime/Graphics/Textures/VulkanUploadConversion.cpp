#include "Runtime/Graphics/Textures/VulkanUploadConversion.h"

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Image/ImageRowConverter.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

bool ConvertPixelsForVulkanUpload(int sourceFormat, const void* source, int destinationFormat, void* destination,
                                  int width, int height)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return false;
    const TextureFormat from = static_cast<TextureFormat>(sourceFormat);
    const TextureFormat to = static_cast<TextureFormat>(destinationFormat);
    if (IsCompressedTextureFormat(from))
    {
        // The decoders write these formats only; anything else would be read as the wrong layout.
        const bool decodable = from == kTexFormatBC6H ? (to == kTexFormatRGBAHalf || to == kTexFormatRGBAFloat)
                                                      : to == kTexFormatRGBA32;
        return decodable && DecompressTextureFallback(from, to, width, height, source, width, destination);
    }
    ImageRowConverter converter;
    if (!converter.Init(from, to))
        return false;
    // Rows are packed on both sides.
    const std::size_t sourceRow = static_cast<std::size_t>(width) * TextureFormatBytesPerPixel(from);
    const std::size_t destinationRow = static_cast<std::size_t>(width) * TextureFormatBytesPerPixel(to);
    for (int y = 0; y < height; ++y)
        converter.ConvertRow(static_cast<std::uint8_t*>(destination) + destinationRow * static_cast<std::size_t>(y),
                             static_cast<const std::uint8_t*>(source) + sourceRow * static_cast<std::size_t>(y), width);
    return true;
}
