#include "Runtime/Graphics/Image/ImageRowConverter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

ImageRowConverter::~ImageRowConverter()
{
    FreeWithLabel(m_ScratchRow, kMemTempAlloc);
}

bool ImageRowConverter::Init(TextureFormat source, TextureFormat destination)
{
    if (ImageRowKernel direct = GetImageRowKernel(source, destination, kImageRowKernelConvert))
        return InitStages(direct, nullptr, 0);
    return InitStages(GetImageRowKernel(source, kTexFormatARGB32, kImageRowKernelConvert),
                      GetImageRowKernel(kTexFormatARGB32, destination, kImageRowKernelConvert),
                      ImageBytesPerPixel(kTexFormatARGB32));
}

bool ImageRowConverter::InitStages(ImageRowKernel first, ImageRowKernel second, int intermediateBytesPerPixel)
{
    m_TwoStage = intermediateBytesPerPixel > 0;
    if (first == nullptr || (m_TwoStage && second == nullptr))
    {
        m_FirstKernel = m_SecondKernel = nullptr;
        return false;
    }
    m_FirstKernel = first;
    m_SecondKernel = second;
    m_IntermediateBytesPerPixel = m_TwoStage ? intermediateBytesPerPixel : 4;
    return true;
}

void ImageRowConverter::ConvertRow(void* destination, const void* source, int count)
{
    if (m_FirstKernel == nullptr || count <= 0)
        return;
    RowKernelArgs args{};
    args.count = static_cast<std::uint64_t>(count);
    if (!m_TwoStage)
    {
        args.destination = destination;
        args.source = source;
        m_FirstKernel(args);
        return;
    }
    if (m_ScratchCapacity < count)
    {
        FreeWithLabel(m_ScratchRow, kMemTempAlloc);
        const std::size_t bytes = (static_cast<std::size_t>(count) + 1) * m_IntermediateBytesPerPixel;
        m_ScratchRow = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, bytes));
        m_ScratchCapacity = 0;
        if (m_ScratchRow == nullptr)
            return;
        std::memset(m_ScratchRow + bytes - m_IntermediateBytesPerPixel, 0, m_IntermediateBytesPerPixel);
        m_ScratchCapacity = count;
    }
    args.destination = m_ScratchRow;
    args.source = source;
    m_FirstKernel(args);
    args.destination = destination;
    args.source = m_ScratchRow;
    m_SecondKernel(args);
}

void ConvertImageRows(const ImageReference& destination, const ImageReference& source, ImageRowConverter& converter)
{
    if (!converter.IsInitialized() || !destination.IsValid() || !source.IsValid())
        return;
    const int width = std::min(destination.GetWidth(), source.GetWidth());
    const int height = std::min(destination.GetHeight(), source.GetHeight());
    for (int y = 0; y < height; ++y)
        converter.ConvertRow(destination.GetRowPtr(y), source.GetRowPtr(y), width);
}

void ReportUnsupportedImageConversion(TextureFormat source, TextureFormat destination)
{
    ErrorString(FormatString("Converting images from format %d to format %d is not supported", source,
                             destination)
                    .c_str());
}
