// Integer blits convert each pixel at most once: the source rows feeding the kernel are converted
// into a two-row cache keyed by source row, and output rows are converted through one staging
// row, so only one side converts whenever the working format is one of the two.

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image/FloatImageBlit.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/ImageRowConverter.h"

namespace
{
bool IsHalfOrFloat(TextureFormat format)
{
    return IsHalfFloatTextureFormat(format) || IsFloatTextureFormat(format);
}

void CopyOverlap(const ImageReference& source, const ImageReference& destination)
{
    const std::size_t bytes =
        static_cast<std::size_t>(std::min(source.GetWidth(), destination.GetWidth())) *
        ImageBytesPerPixel(source.GetFormat());
    const int height = std::min(source.GetHeight(), destination.GetHeight());
    for (int y = 0; y < height; ++y)
        std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
}

constexpr TextureFormat kBilinearWorkingFormats[] = {5, 1000, 14, 4, 3, 8, 7, 2, 13, 1};

TextureFormat ChooseWorkingFormat(TextureFormat source, TextureFormat destination, int mode, int sourceWidth,
                                  int destinationWidth)
{
    if (source == destination)
        return source;
    if (mode == kImageBlitPointScale)
        return destinationWidth < sourceWidth ? source : destination;
    for (TextureFormat format : kBilinearWorkingFormats)
        if (format == source || format == destination)
            return format;
    return kTexFormatNone;
}

// Converted source rows, two of them keyed by the source row they hold.
class SourceRowCache
{
public:
    SourceRowCache(const ImageReference& source, ImageRowConverter& converter, std::uint8_t* a, std::uint8_t* b)
        : m_Source(source), m_Converter(converter), m_Rows{a, b}
    {
    }

    const std::uint8_t* Upper(int row)
    {
        if (m_Keys[0] == row)
            return m_Rows[0];
        if (m_Keys[1] == row)
        {
            std::swap(m_Rows[0], m_Rows[1]);
            std::swap(m_Keys[0], m_Keys[1]);
            return m_Rows[0];
        }
        Fill(0, row);
        return m_Rows[0];
    }

    const std::uint8_t* Lower(int row)
    {
        if (m_Keys[1] != row)
            Fill(1, row);
        return m_Rows[1];
    }

private:
    void Fill(int entry, int row)
    {
        m_Converter.ConvertRow(m_Rows[entry], m_Source.GetRowPtr(row), m_Source.GetWidth());
        m_Keys[entry] = row;
    }

    const ImageReference& m_Source;
    ImageRowConverter& m_Converter;
    std::uint8_t* m_Rows[2];
    int m_Keys[2] = {-1, -1};
};

void ScaleIntegerImage(const ImageReference& source, const ImageReference& destination, int mode)
{
    const TextureFormat sourceFormat = source.GetFormat();
    const TextureFormat destinationFormat = destination.GetFormat();
    TextureFormat working =
        ChooseWorkingFormat(sourceFormat, destinationFormat, mode, source.GetWidth(), destination.GetWidth());
    const int kernelKind = mode == kImageBlitPointScale ? kImageRowKernelPointScale : kImageRowKernelBilinearScale;
    ImageRowKernel kernel = working == kTexFormatNone ? nullptr : GetImageRowKernel(working, working, kernelKind);
    if (kernel == nullptr)
    {
        working = kTexFormatARGB32;
        kernel = GetImageRowKernel(working, working, kernelKind);
    }

    ImageRowConverter sourceConverter;
    ImageRowConverter destinationConverter;
    const bool convertSource = sourceFormat != working;
    const bool convertDestination = destinationFormat != working;
    if ((convertSource && !sourceConverter.Init(sourceFormat, working)) ||
        (convertDestination && !destinationConverter.Init(working, destinationFormat)))
    {
        ReportUnsupportedImageConversion(sourceFormat, destinationFormat);
        return;
    }

    const int a = convertSource ? source.GetWidth() : 0;
    const int b = convertDestination ? destination.GetWidth() : 0;
    const std::size_t rowBytes = (static_cast<std::size_t>(std::max(a, b)) + 1) * ImageBytesPerPixel(working);
    const int sourceRows = convertSource ? (mode == kImageBlitPointScale ? 1 : 2) : 0;
    const int rowCount = sourceRows + (convertDestination ? 1 : 0);
    std::uint8_t* scratch = nullptr;
    if (rowCount > 0)
    {
        scratch = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, rowBytes * rowCount));
        if (scratch == nullptr)
            return;
    }
    SourceRowCache cache(source, sourceConverter, scratch, scratch + rowBytes);
    std::uint8_t* staging = scratch + rowBytes * sourceRows;

    const ImageAxisStep x = GetImageAxisStep(mode, source.GetWidth(), destination.GetWidth());
    const ImageAxisStep y = GetImageAxisStep(mode, source.GetHeight(), destination.GetHeight());
    RowKernelArgs args{};
    args.count = static_cast<std::uint64_t>(destination.GetWidth());
    args.xPosition = x.start;
    args.xStep = x.step;
    args.lastSourcePixel = static_cast<std::uint32_t>(source.GetWidth() - 1);
    const int lastRow = source.GetHeight() - 1;
    for (int row = 0; row < destination.GetHeight(); ++row)
    {
        const std::uint32_t position = y.start + static_cast<std::uint32_t>(row) * y.step;
        const int y0 = std::min(static_cast<int>(position >> 16), lastRow);
        const int y1 = std::min(y0 + 1, lastRow);
        if (convertSource)
        {
            args.source = cache.Upper(y0);
            args.secondSource = mode == kImageBlitPointScale ? args.source : cache.Lower(y1);
        }
        else
        {
            args.source = source.GetRowPtr(y0);
            args.secondSource = source.GetRowPtr(y1);
        }
        args.yWeight.fraction = position & 0xFFFF;
        args.destination = convertDestination ? staging : destination.GetRowPtr(row);
        kernel(args);
        if (convertDestination)
            destinationConverter.ConvertRow(destination.GetRowPtr(row), staging, destination.GetWidth());
    }
    FreeWithLabel(scratch, kMemTempAlloc);
}
} // namespace

void ImageReference::BlitInto(const ImageReference& destination, int mode) const
{
    if (!IsValid() || !destination.IsValid())
        return;
    const bool sizesDiffer = m_Width != destination.GetWidth() || m_Height != destination.GetHeight();
    const bool scale = sizesDiffer && (mode == kImageBlitPointScale || mode == kImageBlitBilinearScale);
    if (m_Format == destination.GetFormat() && !scale)
    {
        CopyOverlap(*this, destination);
        return;
    }
    if (IsHalfOrFloat(m_Format) || IsHalfOrFloat(destination.GetFormat()))
    {
        BlitFloatImage(*this, destination, mode);
        return;
    }
    if (!scale)
    {
        ImageRowConverter converter;
        if (converter.Init(m_Format, destination.GetFormat()))
            ConvertImageRows(destination, *this, converter);
        else
            ReportUnsupportedImageConversion(m_Format, destination.GetFormat());
        return;
    }
    ScaleIntegerImage(*this, destination, mode);
}

void ImageReference::BlitIntoAt(const ImageReference& destination, int x, int y) const
{
    if (!IsValid() || !destination.IsValid())
        return;
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const long long w = std::min<long long>(destination.GetWidth(), static_cast<long long>(x) + m_Width) - left;
    const long long h = std::min<long long>(destination.GetHeight(), static_cast<long long>(y) + m_Height) - top;
    if (w <= 0 || h <= 0)
        return;
    const int destinationPixel = ImageBytesPerPixel(destination.GetFormat());
    const int sourcePixel = ImageBytesPerPixel(m_Format);
    const ImageReference destinationView(static_cast<int>(w), static_cast<int>(h), destination.GetRowBytes(),
                                         destination.GetFormat(),
                                         destination.GetRowPtr(top) + static_cast<std::size_t>(left) * destinationPixel);
    const ImageReference sourceView(static_cast<int>(w), static_cast<int>(h), m_RowBytes, m_Format,
                                    GetRowPtr(top - y) + static_cast<std::size_t>(left - x) * sourcePixel);
    sourceView.BlitInto(destinationView, kImageBlitCopy);
}
