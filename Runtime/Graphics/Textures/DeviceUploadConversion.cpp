#include "Runtime/Graphics/Textures/DeviceUploadConversion.h"

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Image/GraphicsFormatConversion.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/ImageRowConverter.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

bool ConvertPixelsForVulkanUpload(int sourceFormat, const void* source, int destinationFormat,
                                  void* destination, int width, int height)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return false;
    const TextureFormat from = static_cast<TextureFormat>(sourceFormat);
    const TextureFormat to = static_cast<TextureFormat>(destinationFormat);
    if (IsCompressedTextureFormat(from))
    {
        // The decoders write these formats only; anything else would be read as the wrong layout.
        const bool decodable = from == kTexFormatBC6H
                                   ? (to == kTexFormatRGBAHalf || to == kTexFormatRGBAFloat)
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
        converter.ConvertRow(
            static_cast<std::uint8_t*>(destination) + destinationRow * static_cast<std::size_t>(y),
            static_cast<const std::uint8_t*>(source) + sourceRow * static_cast<std::size_t>(y), width);
    return true;
}

bool ConvertPixelsForGLUpload(int sourceFormat, const void* source, int destinationFormat, void* destination,
                              int width, int height, int depth)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || depth <= 0 ||
        IsCompressedFormat(sourceFormat) || IsCompressedFormat(destinationFormat))
        return false;
    const auto from = static_cast<TextureFormat>(GetEquivalentTextureFormat(sourceFormat));
    const auto to = static_cast<TextureFormat>(GetEquivalentTextureFormat(destinationFormat));
    if (!IsImageReferenceFormat(from) || !IsImageReferenceFormat(to))
        return false;
    // Half and float images go through the float blits, which take every image format; integer
    // pairs only where a row kernel exists.
    const auto halfOrFloat = [](TextureFormat format)
    { return IsHalfFloatTextureFormat(format) || IsFloatTextureFormat(format); };
    ImageRowConverter converter;
    if (from != to && !halfOrFloat(from) && !halfOrFloat(to) && !converter.Init(from, to))
        return false;
    ConvertImagesPacked(sourceFormat, source, destinationFormat, destination, width, height, depth);
    return true;
}
