#include "Runtime/Graphics/Image/ImagePixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/PixelCodecs.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kBlockSize = 4;
constexpr const char* kSizeNotPositiveMessage = "Width and height must be positive";
constexpr const char* kNonDecodableMessage = "Cannot access pixel data of compressed texture formats which cannot "
                                             "be partially decompressed (such as Crunch).";

std::size_t PixelOffset(int x, int y, int width, TextureFormat format)
{
    const std::size_t bpp = static_cast<std::size_t>(ImageBytesPerPixel(format));
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * bpp;
}

bool IsClamp(int wrap)
{
    return wrap != 0;
}

// Negative values round towards minus infinity by stepping just under one first.
int FloorToInt(float value)
{
    return value >= 0.0f ? static_cast<int>(value) : static_cast<int>(value - 0.99999994f);
}

std::uint8_t ToByte(float c)
{
    return static_cast<std::uint8_t>(QuantizeUnit(c, 255));
}

ColorRGBAf DecodedPixelAsFloat(const DecodedBlockRegion& region, int px, int py)
{
    const std::size_t index = static_cast<std::size_t>(px - region.originX) +
                              static_cast<std::size_t>(region.rowLength) * static_cast<std::size_t>(py - region.originY);
    if (region.isFloat)
        return static_cast<const ColorRGBAf*>(region.pixels)[index];
    const ColorRGBA32 c = static_cast<const ColorRGBA32*>(region.pixels)[index];
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

ColorRGBA32 DecodedPixelAsBytes(const DecodedBlockRegion& region, int px, int py)
{
    const std::size_t index = static_cast<std::size_t>(px - region.originX) +
                              static_cast<std::size_t>(region.rowLength) * static_cast<std::size_t>(py - region.originY);
    if (!region.isFloat)
        return static_cast<const ColorRGBA32*>(region.pixels)[index];
    const ColorRGBAf c = static_cast<const ColorRGBAf*>(region.pixels)[index];
    return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

// The rectangle checks of the readers; the last applicable out-of-bounds line is the one logged.
bool CheckReadRectangle(int width, int height, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
    {
        ErrorString(kSizeNotPositiveMessage);
        return false;
    }
    core::string message;
    if (x < 0)
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
    if (static_cast<std::int64_t>(x) + w > width)
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, w, width);
    if (static_cast<std::int64_t>(y) + h > height)
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, h, height);
    if (message.empty())
        return true;
    ErrorString(message.c_str());
    return false;
}

// Formats the rectangle readers decode pixel by pixel.
bool IsRectangleReadFormat(TextureFormat format)
{
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 14:
    case 17:
    case 20:
    case 22:
        return true;
    default:
        return false;
    }
}

bool IsRectangleWriteFormat(TextureFormat format)
{
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 22:
        return true;
    default:
        return false;
    }
}

template <class Color, class FromRegion, class FromPixel>
bool ReadRectangle(const std::uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h,
                   Color* out, FromRegion fromRegion, FromPixel fromPixel)
{
    if (!CheckReadRectangle(width, height, x, y, w, h))
        return false;
    if (IsPartiallyDecodableBlockFormat(format))
    {
        DecodedBlockRegion region;
        DecodeBlocksForRegion(data, width, height, format, x, y, w, h, region);
        if (region.pixels == nullptr)
            return false;
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                out[static_cast<std::size_t>(row) * w + column] = fromRegion(region, x + column, y + row);
        return true;
    }
    if (IsNonDecodableCompressedFormat(format))
    {
        ErrorString(kNonDecodableMessage);
        return false;
    }
    if (!IsRectangleReadFormat(format) || data == nullptr)
    {
        ErrorString(kPixelDecoderUnsupportedMessage);
        return false;
    }
    const std::size_t bpp = static_cast<std::size_t>(ImageBytesPerPixel(format));
    for (int row = 0; row < h; ++row)
    {
        const std::uint8_t* source = data + PixelOffset(x, y + row, width, format);
        Color* target = out + static_cast<std::size_t>(row) * w;
        for (int column = 0; column < w; ++column)
            target[column] = fromPixel(source + column * bpp, format);
    }
    return true;
}
// One pixel at wrapped coordinates: from the decoded blocks around it, or through the codec.
template <class Color, class FromRegion, class FromPixel>
Color ReadWrappedPixel(const std::uint8_t* data, int width, int height, TextureFormat format, int wrapU, int wrapV,
                       int x, int y, FromRegion fromRegion, FromPixel fromPixel, Color white)
{
    WrapPixelCoordinate(x, width, IsClamp(wrapU));
    WrapPixelCoordinate(y, height, IsClamp(wrapV));
    if (IsPartiallyDecodableBlockFormat(format) && width > 0 && height > 0)
    {
        DecodedBlockRegion region;
        DecodeBlocksForRegion(data, width, height, format, x, y, 1, 1, region);
        if (region.pixels != nullptr)
            return fromRegion(region, x, y);
    }
    else if (!IsNonDecodableCompressedFormat(format) && IsImageReferenceFormat(format) && width > 0 && height > 0 &&
             data != nullptr)
        return fromPixel(data + PixelOffset(x, y, width, format), format);
    ErrorString(kPixelDecoderUnsupportedMessage);
    return white;
}
} // namespace

DecodedBlockRegion::~DecodedBlockRegion()
{
    FreeWithLabel(pixels, kMemTempAlloc);
}

bool IsPartiallyDecodableBlockFormat(TextureFormat format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 27);
}

bool IsNonDecodableCompressedFormat(TextureFormat format)
{
    return (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}

void WrapPixelCoordinate(int& coord, int size, bool clamp)
{
    if (coord >= 0 && coord < size)
        return;
    if (clamp)
    {
        coord = size <= 0 || coord < 0 ? 0 : std::min(coord, size - 1);
        return;
    }
    if (size <= 0)
    {
        coord = 0;
        return;
    }
    const int m = coord % size;
    coord = m < 0 ? m + size : m;
}

void DecodeBlocksForRegion(const std::uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                           int regionWidth, int regionHeight, DecodedBlockRegion& out)
{
    (void)height;
    FreeWithLabel(out.pixels, kMemTempAlloc);
    out.pixels = nullptr;
    if (data == nullptr)
        return;
    const int x0 = x / kBlockSize * kBlockSize;
    const int y0 = y / kBlockSize * kBlockSize;
    const int u = (x + regionWidth - x0 + kBlockSize - 1) / kBlockSize * kBlockSize;
    const int r = (y + regionHeight - y0 + kBlockSize - 1) / kBlockSize * kBlockSize;
    out.isFloat = format == kTexFormatBC6H;
    const TextureFormat decoded = out.isFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    out.pixels = MOXEL_MALLOC_NULL(kMemTempAlloc, static_cast<std::size_t>(CalculateImageSize(u, r, decoded)));
    if (out.pixels == nullptr)
        return;
    out.rowLength = u;
    out.originX = x0;
    out.originY = y0;
    const std::size_t stripBytes = static_cast<std::size_t>(u) * kBlockSize * (out.isFloat ? 16 : 4);
    const std::size_t columnOffset = static_cast<std::size_t>(CalculateImageSize(x0, kBlockSize, format));
    for (int row = y0; row < y0 + r; row += kBlockSize)
    {
        const std::uint8_t* strip =
            data + columnOffset + CalculateImageSize(std::max(kBlockSize, width), row, format);
        std::uint8_t* target =
            static_cast<std::uint8_t*>(out.pixels) + stripBytes * static_cast<std::size_t>((row - y0) / kBlockSize);
        DecompressTextureFallback(format, decoded, u, kBlockSize, strip, u, target);
    }
}

ColorRGBAf GetImagePixel(const std::uint8_t* data, int width, int height, TextureFormat format, int wrapU, int wrapV,
                         int x, int y)
{
    return ReadWrappedPixel(data, width, height, format, wrapU, wrapV, x, y, DecodedPixelAsFloat, ReadPixelRGBAf,
                            ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
}

ColorRGBA32 GetImagePixel32(const std::uint8_t* data, int width, int height, TextureFormat format, int wrapU,
                            int wrapV, int x, int y)
{
    return ReadWrappedPixel(data, width, height, format, wrapU, wrapV, x, y, DecodedPixelAsBytes, ReadPixelRGBA32,
                            ColorRGBA32(255, 255, 255, 255));
}

ColorRGBAf GetImagePixelBilinear(const std::uint8_t* data, int width, int height, TextureFormat format, int wrapU,
                                 int wrapV, float u, float v)
{
    const float fx = u * static_cast<float>(width);
    const float fy = v * static_cast<float>(height);
    const int x0 = FloorToInt(fx);
    const int y0 = FloorToInt(fy);
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    ColorRGBAf c[4]; // (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1)
    if (IsPartiallyDecodableBlockFormat(format))
    {
        const bool inside = x0 >= 0 && y0 >= 0 && static_cast<std::int64_t>(x0) + 1 < width &&
                            static_cast<std::int64_t>(y0) + 1 < height;
        if (!inside || !GetImagePixels(data, width, height, format, x0, y0, 2, 2, c))
        {
            for (int i = 0; i < 4; ++i)
                c[i] = GetImagePixel(data, width, height, format, wrapU, wrapV, x0 + (i & 1), y0 + (i >> 1));
        }
    }
    else if (IsNonDecodableCompressedFormat(format) || !IsImageReferenceFormat(format) || data == nullptr ||
             width <= 0 || height <= 0)
    {
        ErrorString(kPixelDecoderUnsupportedMessage);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else
    {
        int xs[2] = {x0, x0 == INT32_MAX ? x0 : x0 + 1};
        int ys[2] = {y0, y0 == INT32_MAX ? y0 : y0 + 1};
        for (int i = 0; i < 2; ++i)
        {
            WrapPixelCoordinate(xs[i], width, IsClamp(wrapU));
            WrapPixelCoordinate(ys[i], height, IsClamp(wrapV));
        }
        for (int i = 0; i < 4; ++i)
            c[i] = ReadPixelRGBAf(data + PixelOffset(xs[i & 1], ys[i >> 1], width, format), format);
    }
    const auto mix = [tx, ty](float c00, float c10, float c01, float c11) {
        return (c00 * (1.0f - tx) + c10 * tx) * (1.0f - ty) + (c01 * (1.0f - tx) + c11 * tx) * ty;
    };
    return ColorRGBAf(mix(c[0].r, c[1].r, c[2].r, c[3].r), mix(c[0].g, c[1].g, c[2].g, c[3].g),
                      mix(c[0].b, c[1].b, c[2].b, c[3].b), mix(c[0].a, c[1].a, c[2].a, c[3].a));
}

bool GetImagePixels(const std::uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                    int blockWidth, int blockHeight, ColorRGBAf* out)
{
    return ReadRectangle(data, width, height, format, x, y, blockWidth, blockHeight, out, DecodedPixelAsFloat,
                         ReadPixelRGBAf);
}

bool GetImagePixels32(const std::uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                      int blockWidth, int blockHeight, ColorRGBA32* out)
{
    return ReadRectangle(data, width, height, format, x, y, blockWidth, blockHeight, out, DecodedPixelAsBytes,
                         ReadPixelRGBA32);
}

void SetImagePixel(const ImageReference& level, int x, int y, int wrapU, int wrapV, const ColorRGBAf& color)
{
    if (!level.IsValid())
        return;
    WrapPixelCoordinate(x, level.GetWidth(), IsClamp(wrapU));
    WrapPixelCoordinate(y, level.GetHeight(), IsClamp(wrapV));
    EncodePixelRGBAf(level.GetRowPtr(y) + static_cast<std::size_t>(x) * ImageBytesPerPixel(level.GetFormat()), color,
                     level.GetFormat());
}

bool SetImagePixels(std::uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, int colorCount, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kPixelEncoderUnsupportedMessage);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString(kSizeNotPositiveMessage);
        return false;
    }
    const std::int64_t needed = static_cast<std::int64_t>(blockWidth) * blockHeight;
    if (needed > INT32_MAX || colorCount < needed || colors == nullptr)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || static_cast<std::int64_t>(x) + blockWidth > width ||
        static_cast<std::int64_t>(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    if (!IsRectangleWriteFormat(format) || data == nullptr)
    {
        ErrorString(kPixelEncoderUnsupportedMessage);
        return false;
    }
    const std::size_t bpp = static_cast<std::size_t>(ImageBytesPerPixel(format));
    for (int row = 0; row < blockHeight; ++row)
    {
        std::uint8_t* target = data + PixelOffset(x, y + row, width, format);
        const ColorRGBAf* source = colors + static_cast<std::size_t>(row) * blockWidth;
        for (int column = 0; column < blockWidth; ++column)
            EncodePixelRGBAf(target + column * bpp, source[column], format);
    }
    return true;
}
