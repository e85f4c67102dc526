#include "Runtime/Graphics/Image/ImageBufferUtilities.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/PixelLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorConversion.h"

namespace
{
// The channel fields of a 32-bit integer format; false for any other format.
bool GetPixelWordLayout(TextureFormat format, const TexturePixelLayout*& layout)
{
    if (!HasOwnTexturePixelLayout(format))
        return false;
    layout = &GetTexturePixelLayout(format);
    return layout->isInteger != 0 && layout->bytesPerPixel == 4;
}

template <class Function>
void ForEachPixelWord(int width, int height, std::uint32_t* pixels, int rowBytes, Function function)
{
    if (pixels == nullptr)
        return;
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* row = reinterpret_cast<std::uint8_t*>(pixels) + static_cast<std::intptr_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x)
        {
            std::uint32_t word;
            std::memcpy(&word, row + 4 * static_cast<std::size_t>(x), 4);
            word = function(word);
            std::memcpy(row + 4 * static_cast<std::size_t>(x), &word, 4);
        }
    }
}

std::uint32_t Mask(const PixelLayoutChannel& channel)
{
    return static_cast<std::uint32_t>(channel.third);
}
} // namespace

bool CopyCompressedImageBlocks(TextureFormat format, const std::uint8_t* src, int srcWidth, int srcHeight,
                               std::uint8_t* dst, int dstWidth, int dstHeight, bool zeroFill)
{
    TextureBlockLayout layout;
    if (!GetTextureBlockLayout(format, layout) || src == nullptr || dst == nullptr || srcWidth <= 0 ||
        srcHeight <= 0 || dstWidth < srcWidth || dstHeight < srcHeight)
        return false;
    const auto blocks = [](int pixels, int size) { return static_cast<std::size_t>((pixels + size - 1) / size); };
    const std::size_t sourceRow = blocks(srcWidth, layout.width) * layout.bytes;
    const std::size_t destinationRow = blocks(dstWidth, layout.width) * layout.bytes;
    const std::size_t rows = blocks(srcHeight, layout.height);
    for (std::size_t row = 0; row < rows; ++row)
    {
        std::uint8_t* target = dst + row * destinationRow;
        std::memcpy(target, src + row * sourceRow, sourceRow);
        if (zeroFill)
            std::memset(target + sourceRow, 0, destinationRow - sourceRow);
    }
    if (zeroFill)
        std::memset(dst + rows * destinationRow, 0, (blocks(dstHeight, layout.height) - rows) * destinationRow);
    return true;
}

bool ConvertDXT1ToDXT5Blocks(const std::uint8_t* src, int width, int height, std::uint8_t* dst, int dstWidth)
{
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0 || dstWidth < width)
        return false;
    const std::size_t blocksX = static_cast<std::size_t>((width + 3) / 4);
    const std::size_t blocksY = static_cast<std::size_t>((height + 3) / 4);
    const std::size_t destinationRow = static_cast<std::size_t>((dstWidth + 3) / 4) * 16;
    for (std::size_t by = 0; by < blocksY; ++by)
    {
        std::uint8_t* target = dst + by * destinationRow;
        for (std::size_t bx = 0; bx < blocksX; ++bx, target += 16, src += 8)
        {
            std::memset(target, 0xFF, 8);
            std::memcpy(target + 8, src, 8);
        }
    }
    return true;
}

void ConvertPixelArray(const void* src, TextureFormat srcFormat, void* dst, TextureFormat dstFormat, int count)
{
    if (count <= 0 || src == nullptr || dst == nullptr)
        return;
    if (srcFormat == dstFormat)
    {
        if (src != dst)
            std::memmove(dst, src, static_cast<std::size_t>(count) * ImageBytesPerPixel(srcFormat));
        return;
    }
    const ImageReference from(count, 1, 0, srcFormat, const_cast<void*>(src));
    const ImageReference to(count, 1, 0, dstFormat, dst);
    to.BlitImage(0, 0, from, 0, kImageBlitCopy, false);
}

void ConvertImageToRGBA32(const std::uint8_t* data, TextureFormat format, std::uint32_t* out, int width, int height,
                          int outRowBytes)
{
    if (data == nullptr || out == nullptr || width <= 0 || height <= 0)
        return;
    if (format == kTexFormatAlpha16)
    {
        for (int y = 0; y < height; ++y)
        {
            const std::uint8_t* row = data + static_cast<std::size_t>(y) * width * 2;
            std::uint8_t* target = reinterpret_cast<std::uint8_t*>(out) + static_cast<std::intptr_t>(y) * outRowBytes;
            for (int x = 0; x < width; ++x)
            {
                const std::uint8_t v = row[2 * x + 1];
                const std::uint8_t rgba[4] = {v, v, v, 255};
                std::memcpy(target + 4 * x, rgba, 4);
            }
        }
        return;
    }
    const ImageReference from(width, height, width * ImageBytesPerPixel(format), format,
                              const_cast<std::uint8_t*>(data));
    const ImageReference to(width, height, outRowBytes, kTexFormatRGBA32, out);
    to.BlitImage(0, 0, from, 0, kImageBlitCopy, false);
}

bool ValidatePremultiplyFormat(TextureFormat format)
{
    if (format == kTexFormatRGBA32 || format == kTexFormatARGB32)
        return true;
    ErrorString("Unsupported");
    return false;
}

void MultiplyColorByAlpha(int width, int height, std::uint32_t* pixels, int rowBytes, TextureFormat format,
                          int factor)
{
    const TexturePixelLayout* layout;
    if (!GetPixelWordLayout(format, layout))
        return;
    ForEachPixelWord(width, height, pixels, rowBytes, [layout, factor](std::uint32_t p) {
        const int s = factor * static_cast<int>((p & Mask(layout->alpha)) >> layout->alpha.second);
        return ScaleColorChannel(p, s, Mask(layout->red), layout->red.second) |
               ScaleColorChannel(p, s, Mask(layout->green), layout->green.second) |
               ScaleColorChannel(p, s, Mask(layout->blue), layout->blue.second) | Mask(layout->alpha);
    });
}

void SetAlphaChannel(int width, int height, std::uint32_t* pixels, int rowBytes, TextureFormat format,
                     std::uint8_t alpha)
{
    const TexturePixelLayout* layout;
    if (!GetPixelWordLayout(format, layout))
        return;
    const std::uint32_t mask = Mask(layout->alpha);
    const std::uint32_t bits = (static_cast<std::uint32_t>(alpha) << layout->alpha.second) & mask;
    ForEachPixelWord(width, height, pixels, rowBytes, [mask, bits](std::uint32_t p) { return (p & ~mask) | bits; });
}

void CopyRedToAlpha(int width, int height, std::uint32_t* pixels, int rowBytes, TextureFormat format)
{
    const TexturePixelLayout* layout;
    if (!GetPixelWordLayout(format, layout))
        return;
    ForEachPixelWord(width, height, pixels, rowBytes, [layout](std::uint32_t p) {
        const std::uint32_t red = (p & Mask(layout->red)) >> layout->red.second;
        return (p & ~Mask(layout->alpha)) | ((red << layout->alpha.second) & Mask(layout->alpha));
    });
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Data == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    const int left = std::clamp(x, 0, m_Width);
    const int top = std::clamp(y, 0, m_Height);
    const std::int64_t w =
        std::max<std::int64_t>(0, std::min<std::int64_t>(m_Width, static_cast<std::int64_t>(left) + width) - left);
    const std::int64_t h =
        std::max<std::int64_t>(0, std::min<std::int64_t>(m_Height, static_cast<std::int64_t>(top) + height) - top);
    return ImageReference(static_cast<int>(w), static_cast<int>(h), m_RowBytes, m_Format,
                          GetRowPtr(top) + static_cast<std::size_t>(left) * ImageBytesPerPixel(m_Format));
}

void ImageReference::PadImageBorder(int usedWidth, int usedHeight) const
{
    if (m_Data == nullptr || usedWidth < 1 || usedWidth > m_Width || usedHeight < 1 || usedHeight > m_Height)
        return;
    const std::size_t bpp = static_cast<std::size_t>(ImageBytesPerPixel(m_Format));
    const std::uint8_t* corner = GetRowPtr(usedHeight - 1) + (usedWidth - 1) * bpp;
    for (int y = 0; y < m_Height; ++y)
    {
        std::uint8_t* row = GetRowPtr(y);
        if (y >= usedHeight)
            std::memcpy(row, GetRowPtr(usedHeight - 1), usedWidth * bpp);
        const std::uint8_t* edge = y < usedHeight ? row + (usedWidth - 1) * bpp : corner;
        for (int x = usedWidth; x < m_Width; ++x)
            std::memcpy(row + x * bpp, edge, bpp);
    }
}

bool ImageReference::Equals(const ImageReference& other) const
{
    if (m_Width != other.m_Width || m_Height != other.m_Height || m_RowBytes != other.m_RowBytes ||
        m_Format != other.m_Format)
        return false;
    if (m_Data == nullptr || other.m_Data == nullptr)
        return m_Data == other.m_Data;
    const std::size_t rowBytes = static_cast<std::size_t>(m_Width) * ImageBytesPerPixel(m_Format);
    for (int y = 0; y < m_Height; ++y)
        if (std::memcmp(GetRowPtr(y), other.GetRowPtr(y), rowBytes) != 0)
            return false;
    return true;
}

bool ImageReference::NeedsReformat(int width, int height, TextureFormat format) const
{
    return width != m_Width || height != m_Height || format != m_Format;
}

void ImageReference::PremultiplyAlpha() const
{
    if (m_Data == nullptr || !ValidatePremultiplyFormat(m_Format))
        return;
    const int alpha = m_Format == kTexFormatRGBA32 ? 3 : 0;
    for (int y = 0; y < m_Height; ++y)
    {
        std::uint8_t* pixel = GetRowPtr(y);
        for (int x = 0; x < m_Width; ++x, pixel += 4)
            for (int c = 0; c < 4; ++c)
                if (c != alpha)
                    pixel[c] = static_cast<std::uint8_t>(pixel[c] * pixel[alpha] / 255);
    }
}
