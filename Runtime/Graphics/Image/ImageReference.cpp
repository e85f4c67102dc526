#include "Runtime/Graphics/Image/ImageReference.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>


namespace
{
enum class ChannelKind
{
    Bytes,
    Floats,
    Whole,
};

ChannelKind GetChannelKind(TextureFormat format)
{
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 8:
    case 14:
    case 21:
    case 62:
    case 63:
    case 1000:
        return ChannelKind::Bytes;
    case 6:
    case 18:
    case 19:
    case 20:
    case 23:
        return ChannelKind::Floats;
    default:
        return ChannelKind::Whole;
    }
}

bool CanBlit(const ImageReference& destination, const ImageReference& source)
{
    return destination.IsValid() && source.IsValid() && destination.GetFormat() == source.GetFormat();
}

// Bilinear weights of destination coordinate d along an axis of sourceSize texels.
void SampleAxis(int d, int destinationSize, int sourceSize, int& i0, int& i1, float& t)
{
    const float position = (static_cast<float>(d) + 0.5f) * static_cast<float>(sourceSize) /
                               static_cast<float>(destinationSize) -
                           0.5f;
    const float clamped = std::clamp(position, 0.0f, static_cast<float>(sourceSize - 1));
    i0 = static_cast<int>(clamped);
    i1 = std::min(i0 + 1, sourceSize - 1);
    t = clamped - static_cast<float>(i0);
}
} // namespace

int ImageBytesPerPixel(TextureFormat format)
{
    if (format == 1000)
        return 4;
    if (format == 1002)
        return 2;
    return TextureFormatBytesPerPixel(format);
}

bool IsImageReferenceFormat(TextureFormat format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == 62 || format == 63 ||
           format == 1000 || format == 1002;
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    if (IsValidImage(width, height, format))
        m_Data = static_cast<std::uint8_t*>(data);
}

ImageReference::ImageReference(int width, int height, TextureFormat format)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(ClampedRowBytes(width, format))
{
}

int ClampedRowBytes(int width, TextureFormat format)
{
    const std::int64_t rowBytes = static_cast<std::int64_t>(width) * ImageBytesPerPixel(format);
    return rowBytes >= 0 && rowBytes <= INT_MAX ? static_cast<int>(rowBytes) : 0;
}

bool IsValidImage(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && IsImageReferenceFormat(format);
}

void CopyImagePadded(const ImageReference& destination, const ImageReference& source)
{
    if (!destination.IsValid() || !source.IsValid())
        return;
    source.BlitInto(destination, kImageBlitCopy);
    const int bpp = ImageBytesPerPixel(destination.GetFormat());
    const int width = std::min(destination.GetWidth(), source.GetWidth());
    const int height = std::min(destination.GetHeight(), source.GetHeight());
    for (int y = 0; y < destination.GetHeight(); ++y)
    {
        std::uint8_t* row = destination.GetRowPtr(y);
        if (y >= height)
            std::memcpy(row, destination.GetRowPtr(height - 1), static_cast<std::size_t>(width) * bpp);
        for (int x = width; x < destination.GetWidth(); ++x)
            std::memcpy(row + static_cast<std::size_t>(x) * bpp, row + static_cast<std::size_t>(width - 1) * bpp, bpp);
    }
}

void ScaleImage(const ImageReference& destination, const ImageReference& source)
{
    if (!CanBlit(destination, source))
        return;
    const TextureFormat format = source.GetFormat();
    const int bpp = ImageBytesPerPixel(format);
    const ChannelKind kind = GetChannelKind(format);
    for (int y = 0; y < destination.GetHeight(); ++y)
    {
        int y0, y1;
        float ty;
        SampleAxis(y, destination.GetHeight(), source.GetHeight(), y0, y1, ty);
        const std::uint8_t* upper = source.GetRowPtr(y0);
        const std::uint8_t* lower = source.GetRowPtr(y1);
        std::uint8_t* out = destination.GetRowPtr(y);
        for (int x = 0; x < destination.GetWidth(); ++x)
        {
            int x0, x1;
            float tx;
            SampleAxis(x, destination.GetWidth(), source.GetWidth(), x0, x1, tx);
            std::uint8_t* pixel = out + static_cast<std::size_t>(x) * bpp;
            if (kind == ChannelKind::Whole)
            {
                const int nearestX = tx < 0.5f ? x0 : x1;
                const std::uint8_t* row = ty < 0.5f ? upper : lower;
                std::memcpy(pixel, row + static_cast<std::size_t>(nearestX) * bpp, bpp);
                continue;
            }
            const std::size_t o0 = static_cast<std::size_t>(x0) * bpp;
            const std::size_t o1 = static_cast<std::size_t>(x1) * bpp;
            if (kind == ChannelKind::Bytes)
            {
                for (int c = 0; c < bpp; ++c)
                {
                    const float top = upper[o0 + c] + (upper[o1 + c] - upper[o0 + c]) * tx;
                    const float bottom = lower[o0 + c] + (lower[o1 + c] - lower[o0 + c]) * tx;
                    pixel[c] = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * ty));
                }
                continue;
            }
            for (int c = 0; c < bpp / 4; ++c)
            {
                float v[4];
                std::memcpy(&v[0], upper + o0 + 4 * c, 4);
                std::memcpy(&v[1], upper + o1 + 4 * c, 4);
                std::memcpy(&v[2], lower + o0 + 4 * c, 4);
                std::memcpy(&v[3], lower + o1 + 4 * c, 4);
                const float top = v[0] + (v[1] - v[0]) * tx;
                const float bottom = v[2] + (v[3] - v[2]) * tx;
                const float result = top + (bottom - top) * ty;
                std::memcpy(pixel + 4 * c, &result, 4);
            }
        }
    }
}
