// The single blit entry of images: offsets and modes 0-2 go to the whole-image and offset
// blitters; mode 3 converts into a working format the resampler handles only where a side is not
// already in it, and skips resampling when the sizes agree.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageResampler.h"

namespace
{
constexpr TextureFormat kResizeCandidates[] = {1, 3, 8, 4, 14, 5, 23, 6, 20};

struct ResizeChannels
{
    int channels;
    int alphaChannel;
};

ResizeChannels GetResizeChannels(TextureFormat format)
{
    switch (format)
    {
    case 1:
        return {1, 0};
    case 3:
    case 8:
    case 23:
        return {3, -1};
    case 4:
    case 14:
    case 20:
        return {4, 3};
    case 5:
    case 6:
        return {4, 0};
    default:
        return {0, -1};
    }
}

bool IsHighRangeResizeFormat(TextureFormat format)
{
    return format == 6 || (format >= 15 && format <= 20) || format == 22 || format == 23 || format == 24;
}

ResampleFilter ChooseResizeFilter(int sourceSize, int destinationSize, TextureFormat format)
{
    if (destinationSize >= sourceSize)
        return kResampleFilterCubicBSpline;
    return IsHighRangeResizeFormat(format) ? kResampleFilterPositiveMitchell : kResampleFilterMitchell;
}

void* AllocateResizeMemory(std::size_t size, void*)
{
    return MOXEL_MALLOC_NULL(kMemTempAlloc, size);
}

void FreeResizeMemory(void* pointer, void*)
{
    FreeWithLabel(pointer, kMemTempAlloc);
}

void ResizeInWorkingFormat(const ImageReference& destination, const ImageReference& source, TextureFormat working,
                           int colorSpace)
{
    const bool sourceReady = source.GetFormat() == working;
    const bool destinationReady = destination.GetFormat() == working;
    Image convertedSource;
    if (!sourceReady)
    {
        convertedSource.ReformatImage(source.GetWidth(), source.GetHeight(), working, true);
        convertedSource.BlitImage(0, 0, source, 0, kImageBlitCopy, false);
    }
    Image resized;
    if (!destinationReady)
        resized.ReformatImage(destination.GetWidth(), destination.GetHeight(), working, true);
    const ImageReference& from = sourceReady ? source : convertedSource;
    const ImageReference& to = destinationReady ? destination : resized;
    if (!from.IsValid() || !to.IsValid() || !ResizeImageHighQuality(from, to, colorSpace))
        return;
    if (!destinationReady)
        destination.BlitImage(0, 0, resized, 0, kImageBlitCopy, false);
}
} // namespace

TextureFormat ChooseHighQualityResizeFormat(TextureFormat source, TextureFormat destination)
{
    const bool sourceOnly = HasAlphaTextureFormat(source) && !HasAlphaTextureFormat(destination);
    for (TextureFormat candidate : kResizeCandidates)
        if (candidate == source || (!sourceOnly && candidate == destination))
            return candidate;
    if (source == 2 || destination == 2)
        return 5;
    if (source == 13 || destination == 13)
        return 4;
    if (source == 7 || destination == 7)
        return 3;
    return 0;
}

bool ResizeImageHighQuality(const ImageReference& source, const ImageReference& destination, int colorSpace)
{
    const TextureFormat format = source.GetFormat();
    const ResizeChannels layout = GetResizeChannels(format);
    if (layout.channels == 0 || destination.GetFormat() != format || !source.IsValid() || !destination.IsValid())
        return false;
    const bool isFloat = format == 6 || format == 20 || format == 23;
    const ResampleAllocator allocator{&AllocateResizeMemory, &FreeResizeMemory, nullptr};
    return ResampleImage(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
                         destination.GetImageData(), destination.GetWidth(), destination.GetHeight(),
                         destination.GetRowBytes(), isFloat ? kResampleFloat : kResampleUInt8, layout.channels,
                         layout.alphaChannel, kResampleAlphaPremultiplied, kResampleEdgeClamp, kResampleEdgeClamp,
                         ChooseResizeFilter(source.GetWidth(), destination.GetWidth(), format),
                         ChooseResizeFilter(source.GetHeight(), destination.GetHeight(), format),
                         colorSpace == 0 ? kResampleLinear : kResampleSRGB, &allocator) != 0;
}

ImageReference ImageReference::FlippedView() const
{
    if (m_Data == nullptr)
        return *this;
    return ImageReference(m_Width, m_Height, -m_RowBytes, m_Format, GetRowPtr(m_Height - 1));
}

void ImageReference::BlitImage(int x, int y, const ImageReference& source, int colorSpace, int mode,
                               bool flipY) const
{
    if (m_Data == nullptr || !source.IsValid())
        return;
    const ImageReference from = flipY ? source.FlippedView() : source;
    if (x != 0 || y != 0)
    {
        from.BlitIntoAt(*this, x, y);
        return;
    }
    if (mode < kImageBlitCopy || mode > kImageBlitHighQualityResize)
        return;
    if (mode != kImageBlitHighQualityResize)
    {
        from.BlitInto(*this, mode);
        return;
    }
    const TextureFormat working = ChooseHighQualityResizeFormat(source.GetFormat(), m_Format);
    if (source.GetWidth() == m_Width && source.GetHeight() == m_Height)
        source.BlitInto(*this, kImageBlitCopy);
    else if (working == 0)
        return;
    else
        ResizeInWorkingFormat(*this, source, working, colorSpace);
    if (flipY)
        FlipImageY();
}

void BlitImage(const ImageReference& destination, const ImageReference& source, int mode)
{
    destination.BlitImage(0, 0, source, 0, mode, false);
}

void BlitImageAt(const ImageReference& destination, int x, int y, const ImageReference& source)
{
    destination.BlitImage(x, y, source, 0, kImageBlitCopy, false);
}
