#include "Runtime/Graphics/Image/Image.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
constexpr std::size_t kTrailingBytes = 16;

// rowBytes x height in bytes; 0 for sizes below 1 and when width x bytes per pixel does not fit
// the row-bytes field.
std::size_t PixelBytes(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<std::size_t>(ClampedRowBytes(width, format)) * static_cast<std::size_t>(height);
}
} // namespace

Image::Image(int width, int height, TextureFormat format)
{
    Allocate(width, height, format);
}

Image::Image(int width, int height, int sourceRowBytes, TextureFormat format, const void* sourceData)
{
    Allocate(width, height, format);
    if (sourceData != nullptr && m_Data != nullptr)
        BlitImage(0, 0, ImageReference(width, height, sourceRowBytes, format, const_cast<void*>(sourceData)), 0,
                  kImageBlitCopy, false);
}

Image::~Image()
{
    Free();
}

void Image::Free()
{
    FreeWithLabel(m_Data, kMemNewDelete);
    m_Data = nullptr;
}

void Image::Allocate(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = ClampedRowBytes(width, format);
    m_Data = nullptr;
    const std::size_t bytes = IsValidImage(width, height, format) ? PixelBytes(width, height, format) : 0;
    if (bytes == 0)
        return;
    m_Data = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemNewDelete, bytes + kTrailingBytes));
    if (m_Data != nullptr)
        std::memset(m_Data + bytes, 0, kTrailingBytes);
}

void Image::ReformatImage(int width, int height, TextureFormat format, bool exactSize)
{
    const std::int64_t oldSize =
        static_cast<std::int64_t>(m_RowBytes) * m_Height + ImageBytesPerPixel(m_Format);
    const std::int64_t newSize = static_cast<std::int64_t>(PixelBytes(width, height, format)) +
                                 ImageBytesPerPixel(format);
    const bool keep = exactSize ? oldSize == newSize : oldSize >= newSize;
    if (keep && m_Data != nullptr && IsValidImage(width, height, format) && PixelBytes(width, height, format) != 0)
    {
        m_Format = format;
        m_Width = width;
        m_Height = height;
        m_RowBytes = ClampedRowBytes(width, format);
        return;
    }
    Free();
    Allocate(width, height, format);
}

void Image::CopyFrom(const ImageReference& source, bool exactSize)
{
    if (&source == this)
        return;
    ReformatImage(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    BlitImage(0, 0, source, 0, kImageBlitCopy, false);
}

void Image::ReformatAndConvert(const ImageReference& source, int width, int height, TextureFormat format, int mode)
{
    Image converted(width, height, format);
    converted.BlitImage(0, 0, source, 0, mode, false);
    Free();
    m_Format = converted.m_Format;
    m_Width = converted.m_Width;
    m_Height = converted.m_Height;
    m_RowBytes = converted.m_RowBytes;
    m_Data = converted.m_Data;
    converted.m_Data = nullptr;
}

void Image::ReformatAndConvertIfNeeded(int width, int height, TextureFormat format, int mode)
{
    if (NeedsReformat(width, height, format))
        ReformatAndConvert(*this, width, height, format, mode);
}
