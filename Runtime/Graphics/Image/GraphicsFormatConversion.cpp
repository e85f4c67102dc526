#include "Runtime/Graphics/Image/GraphicsFormatConversion.h"

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

void ConvertImages(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat,
                   void* destination, std::uint64_t destinationRowBytes, int width, int height, int count)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return;
    const auto sourceTexture = static_cast<TextureFormat>(GetEquivalentTextureFormat(sourceFormat));
    const auto destinationTexture = static_cast<TextureFormat>(GetEquivalentTextureFormat(destinationFormat));
    if (IsCompressedFormat(sourceFormat))
    {
        // The decoder measures destination rows in pixels.
        const int pixelBytes = GetBlockSize(destinationFormat);
        const int destinationWidth =
            pixelBytes > 0 ? static_cast<int>(destinationRowBytes / static_cast<std::uint64_t>(pixelBytes)) : width;
        DecompressTextureFallback(sourceTexture, destinationTexture, width, height, source, destinationWidth,
                                  destination);
        return;
    }
    const std::uint64_t sourceRowBytes = GetRowSize(width, sourceFormat);
    const std::uint64_t sourceStep = ComputeImageSize(width, height, sourceFormat);
    const std::uint64_t destinationStep = ComputeImageSize(width, height, destinationFormat);
    if (sourceRowBytes > 0x7fffffffu || destinationRowBytes > 0x7fffffffu)
        return;
    const auto* from = static_cast<const std::uint8_t*>(source);
    auto* to = static_cast<std::uint8_t*>(destination);
    for (int image = 0; image < count; ++image)
    {
        const ImageReference sourceView(width, height, static_cast<int>(sourceRowBytes), sourceTexture,
                                        const_cast<std::uint8_t*>(from));
        const ImageReference destinationView(width, height, static_cast<int>(destinationRowBytes),
                                             destinationTexture, to);
        BlitImage(destinationView, sourceView, kImageBlitCopy);
        from += sourceStep;
        to += destinationStep;
    }
}

void ConvertImagesPacked(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat,
                         void* destination, int width, int height, int count)
{
    ConvertImages(sourceFormat, source, destinationFormat, destination, GetRowSize(width, destinationFormat),
                  width, height, count);
}
