#include "Runtime/Graphics/Image/FloatImageBlit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/HalfFloat.h"

namespace
{
// A half or float layout: the component index of R, G, B and A, -1 for a channel it lacks.
template <bool kHalf, int kR, int kG, int kB, int kA>
struct FloatLayout
{
    using Component = std::conditional_t<kHalf, std::uint16_t, float>;
    static constexpr bool kIsHalf = kHalf;
    static constexpr int kPositions[4] = {kR, kG, kB, kA};
    static constexpr int kComponents = (kR >= 0) + (kG >= 0) + (kB >= 0) + (kA >= 0);
    static constexpr int kBytes = kComponents * static_cast<int>(sizeof(Component));
};

using RFloat = FloatLayout<false, 0, -1, -1, -1>;
using RGFloat = FloatLayout<false, 0, 1, -1, -1>;
using RGBFloat = FloatLayout<false, 0, 1, 2, -1>;
using RGBAFloat = FloatLayout<false, 0, 1, 2, 3>;
using ARGBFloat = FloatLayout<false, 1, 2, 3, 0>;
using RHalf = FloatLayout<true, 0, -1, -1, -1>;
using RGHalf = FloatLayout<true, 0, 1, -1, -1>;
using RGBAHalf = FloatLayout<true, 0, 1, 2, 3>;

constexpr TextureFormat kFloatSlotFormats[8] = {18, 19, 23, 20, 6, 15, 16, 17};

int GetFloatFormatIndex(TextureFormat format)
{
    for (int slot = 0; slot < 8; ++slot)
        if (kFloatSlotFormats[slot] == format)
            return slot;
    return -1;
}

template <class T>
T LoadComponent(const std::uint8_t* pixel, int index)
{
    T value;
    std::memcpy(&value, pixel + index * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void StoreComponent(std::uint8_t* pixel, int index, T value)
{
    std::memcpy(pixel + index * sizeof(T), &value, sizeof(T));
}

template <class Layout>
float LoadAsFloat(const std::uint8_t* pixel, int index)
{
    if constexpr (Layout::kIsHalf)
        return HalfToFloat(LoadComponent<std::uint16_t>(pixel, index));
    else
        return LoadComponent<float>(pixel, index);
}

template <class Layout>
void StoreFromFloat(std::uint8_t* pixel, int index, float value)
{
    if constexpr (Layout::kIsHalf)
        StoreComponent<std::uint16_t>(pixel, index, FloatToHalf(value));
    else
        StoreComponent<float>(pixel, index, value);
}

std::uint8_t FloatToByte(float value)
{
    if (!(value >= 0.0f))
        return 0;
    return static_cast<std::uint8_t>(std::min(value, 1.0f) * 255.0f + 0.5f);
}

constexpr float kByteToFloat = 1.0f / 255.0f;
// "ARGB 32 bit" byte of R, G, B and A.
constexpr int kARGB32Positions[4] = {1, 2, 3, 0};

template <class Source, class Destination>
void FloatToFloatKernel(const RowKernelArgs& args)
{
    const std::uint8_t* source = static_cast<const std::uint8_t*>(args.source);
    std::uint8_t* destination = static_cast<std::uint8_t*>(args.destination);
    for (std::uint64_t i = 0; i < args.count; ++i)
    {
        for (int channel = 0; channel < 4; ++channel)
        {
            const int to = Destination::kPositions[channel];
            if (to < 0)
                continue;
            const int from = Source::kPositions[channel];
            if constexpr (Source::kIsHalf && Destination::kIsHalf)
            {
                // Half to half stays bit for bit.
                StoreComponent<std::uint16_t>(destination, to,
                                              from < 0 ? std::uint16_t(0x3C00)
                                                       : LoadComponent<std::uint16_t>(source, from));
            }
            else
            {
                StoreFromFloat<Destination>(destination, to, from < 0 ? 1.0f : LoadAsFloat<Source>(source, from));
            }
        }
        source += Source::kBytes;
        destination += Destination::kBytes;
    }
}

template <class Destination>
void ARGB32ToFloatKernel(const RowKernelArgs& args)
{
    const std::uint8_t* source = static_cast<const std::uint8_t*>(args.source);
    std::uint8_t* destination = static_cast<std::uint8_t*>(args.destination);
    for (std::uint64_t i = 0; i < args.count; ++i)
    {
        for (int channel = 0; channel < 4; ++channel)
        {
            const int to = Destination::kPositions[channel];
            if (to >= 0)
                StoreFromFloat<Destination>(destination, to, source[kARGB32Positions[channel]] * kByteToFloat);
        }
        source += 4;
        destination += Destination::kBytes;
    }
}

template <class Source>
void FloatToARGB32Kernel(const RowKernelArgs& args)
{
    const std::uint8_t* source = static_cast<const std::uint8_t*>(args.source);
    std::uint8_t* destination = static_cast<std::uint8_t*>(args.destination);
    for (std::uint64_t i = 0; i < args.count; ++i)
    {
        for (int channel = 0; channel < 4; ++channel)
        {
            const int from = Source::kPositions[channel];
            destination[kARGB32Positions[channel]] = from < 0 ? 255 : FloatToByte(LoadAsFloat<Source>(source, from));
        }
        source += Source::kBytes;
        destination += 4;
    }
}

// Filters every component alike; the right-hand neighbour is clamped to the row's last pixel.
template <class Layout>
void FloatBilinearKernel(const RowKernelArgs& args)
{
    const std::uint8_t* upper = static_cast<const std::uint8_t*>(args.source);
    const std::uint8_t* lower = static_cast<const std::uint8_t*>(args.secondSource);
    std::uint8_t* destination = static_cast<std::uint8_t*>(args.destination);
    const float fy = args.yWeight.weight;
    std::uint32_t x = args.xPosition;
    for (std::uint64_t i = 0; i < args.count; ++i)
    {
        const std::size_t x0 = std::min(x >> 16, args.lastSourcePixel);
        const std::size_t x1 = std::min<std::size_t>(x0 + 1, args.lastSourcePixel);
        const float fx = static_cast<float>(x & 0xFFFF) * (1.0f / 65536.0f);
        for (int c = 0; c < Layout::kComponents; ++c)
        {
            const float u0 = LoadAsFloat<Layout>(upper + x0 * Layout::kBytes, c);
            const float u1 = LoadAsFloat<Layout>(upper + x1 * Layout::kBytes, c);
            const float l0 = LoadAsFloat<Layout>(lower + x0 * Layout::kBytes, c);
            const float l1 = LoadAsFloat<Layout>(lower + x1 * Layout::kBytes, c);
            const float value = (u0 * (1.0f - fx) + u1 * fx) * (1.0f - fy) + (l0 * (1.0f - fx) + l1 * fx) * fy;
            StoreFromFloat<Layout>(destination, c, value);
        }
        destination += Layout::kBytes;
        x += args.xStep;
    }
}

template <class Source>
struct FloatConverterRow
{
    static constexpr ImageRowKernel kRow[8] = {
        std::is_same_v<Source, RFloat> ? nullptr : &FloatToFloatKernel<Source, RFloat>,
        std::is_same_v<Source, RGFloat> ? nullptr : &FloatToFloatKernel<Source, RGFloat>,
        std::is_same_v<Source, RGBFloat> ? nullptr : &FloatToFloatKernel<Source, RGBFloat>,
        std::is_same_v<Source, RGBAFloat> ? nullptr : &FloatToFloatKernel<Source, RGBAFloat>,
        std::is_same_v<Source, ARGBFloat> ? nullptr : &FloatToFloatKernel<Source, ARGBFloat>,
        std::is_same_v<Source, RHalf> ? nullptr : &FloatToFloatKernel<Source, RHalf>,
        std::is_same_v<Source, RGHalf> ? nullptr : &FloatToFloatKernel<Source, RGHalf>,
        std::is_same_v<Source, RGBAHalf> ? nullptr : &FloatToFloatKernel<Source, RGBAHalf>,
    };
};

const ImageRowKernel* const kFloatPixelConverters[8] = {
    FloatConverterRow<RFloat>::kRow,    FloatConverterRow<RGFloat>::kRow,   FloatConverterRow<RGBFloat>::kRow,
    FloatConverterRow<RGBAFloat>::kRow, FloatConverterRow<ARGBFloat>::kRow, FloatConverterRow<RHalf>::kRow,
    FloatConverterRow<RGHalf>::kRow,    FloatConverterRow<RGBAHalf>::kRow,
};

const ImageRowKernel kARGB32ToFloatKernels[8] = {
    &ARGB32ToFloatKernel<RFloat>,    &ARGB32ToFloatKernel<RGFloat>, &ARGB32ToFloatKernel<RGBFloat>,
    &ARGB32ToFloatKernel<RGBAFloat>, &ARGB32ToFloatKernel<ARGBFloat>, &ARGB32ToFloatKernel<RHalf>,
    &ARGB32ToFloatKernel<RGHalf>,    &ARGB32ToFloatKernel<RGBAHalf>,
};

const ImageRowKernel kFloatToARGB32Kernels[8] = {
    &FloatToARGB32Kernel<RFloat>,    &FloatToARGB32Kernel<RGFloat>, &FloatToARGB32Kernel<RGBFloat>,
    &FloatToARGB32Kernel<RGBAFloat>, &FloatToARGB32Kernel<ARGBFloat>, &FloatToARGB32Kernel<RHalf>,
    &FloatToARGB32Kernel<RGHalf>,    &FloatToARGB32Kernel<RGBAHalf>,
};

// RGBA and ARGB floats share one kernel: every component filters alike.
const ImageRowKernel kFloatBilinearScaleKernels[8] = {
    &FloatBilinearKernel<RFloat>,    &FloatBilinearKernel<RGFloat>,   &FloatBilinearKernel<RGBFloat>,
    &FloatBilinearKernel<RGBAFloat>, &FloatBilinearKernel<RGBAFloat>, &FloatBilinearKernel<RHalf>,
    &FloatBilinearKernel<RGHalf>,    &FloatBilinearKernel<RGBAHalf>,
};

// Source and destination of the same half or float format.
void BilinearScaleFloatImage(const ImageReference& source, const ImageReference& destination)
{
    const ImageRowKernel kernel = kFloatBilinearScaleKernels[GetFloatFormatIndex(source.GetFormat())];
    const ImageAxisStep x = GetImageAxisStep(2, source.GetWidth(), destination.GetWidth());
    const ImageAxisStep y = GetImageAxisStep(2, source.GetHeight(), destination.GetHeight());
    const int lastRow = source.GetHeight() - 1;
    RowKernelArgs args{};
    args.count = static_cast<std::uint64_t>(destination.GetWidth());
    args.xPosition = x.start;
    args.xStep = x.step;
    args.lastSourcePixel = static_cast<std::uint32_t>(source.GetWidth() - 1);
    for (int row = 0; row < destination.GetHeight(); ++row)
    {
        const std::uint32_t position = y.start + static_cast<std::uint32_t>(row) * y.step;
        const int upper = std::min(static_cast<int>(position >> 16), lastRow);
        args.source = source.GetRowPtr(upper);
        args.secondSource = source.GetRowPtr(std::min(upper + 1, lastRow));
        args.yWeight.weight = static_cast<float>(position & 0xFFFF) * (1.0f / 65536.0f);
        args.destination = destination.GetRowPtr(row);
        kernel(args);
    }
}

// An image of one call's lifetime, tightly packed.
class TemporaryImage
{
public:
    TemporaryImage(int width, int height, TextureFormat format)
    {
        const int rowBytes = width * ImageBytesPerPixel(format);
        m_Data = MOXEL_MALLOC_NULL(kMemTempAlloc, static_cast<std::size_t>(rowBytes) * height);
        m_Image = ImageReference(width, height, rowBytes, format, m_Data);
    }
    ~TemporaryImage() { FreeWithLabel(m_Data, kMemTempAlloc); }
    TemporaryImage(const TemporaryImage&) = delete;
    TemporaryImage& operator=(const TemporaryImage&) = delete;
    const ImageReference& Get() const { return m_Image; }

private:
    void* m_Data = nullptr;
    ImageReference m_Image;
};

void BlitIntegerToFloat(const ImageReference& source, const ImageReference& destination, bool scale)
{
    ImageRowConverter converter;
    if (!InitConverterToFloat(converter, source.GetFormat(), destination.GetFormat()))
    {
        ReportUnsupportedImageConversion(source.GetFormat(), destination.GetFormat());
        return;
    }
    if (!scale)
    {
        ConvertImageRows(destination, source, converter);
        return;
    }
    TemporaryImage widened(source.GetWidth(), source.GetHeight(), destination.GetFormat());
    if (!widened.Get().IsValid())
        return;
    ConvertImageRows(widened.Get(), source, converter);
    BilinearScaleFloatImage(widened.Get(), destination);
}

void BlitFloatToInteger(const ImageReference& source, const ImageReference& destination, bool scale)
{
    ImageRowConverter converter;
    if (!InitConverterFromFloat(converter, source.GetFormat(), destination.GetFormat()))
    {
        ReportUnsupportedImageConversion(source.GetFormat(), destination.GetFormat());
        return;
    }
    if (!scale)
    {
        ConvertImageRows(destination, source, converter);
        return;
    }
    TemporaryImage filtered(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
    if (!filtered.Get().IsValid())
        return;
    BilinearScaleFloatImage(source, filtered.Get());
    ConvertImageRows(destination, filtered.Get(), converter);
}

void BlitFloatToFloat(const ImageReference& source, const ImageReference& destination, bool scale)
{
    if (scale)
    {
        if (source.GetFormat() == destination.GetFormat())
            BilinearScaleFloatImage(source, destination);
        else
            ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    ImageRowConverter converter;
    const int from = GetFloatFormatIndex(source.GetFormat());
    const int to = GetFloatFormatIndex(destination.GetFormat());
    if (converter.InitStages(kFloatPixelConverters[from][to], nullptr, 0))
        ConvertImageRows(destination, source, converter);
}
} // namespace

bool InitConverterToFloat(ImageRowConverter& converter, TextureFormat source, TextureFormat destination)
{
    const int to = GetFloatFormatIndex(destination);
    if (to < 0)
        return false;
    if (source == kTexFormatARGB32)
        return converter.InitStages(kARGB32ToFloatKernels[to], nullptr, 0);
    return converter.InitStages(GetImageRowKernel(source, kTexFormatARGB32, kImageRowKernelConvert),
                                kARGB32ToFloatKernels[to], ImageBytesPerPixel(kTexFormatARGB32));
}

bool InitConverterFromFloat(ImageRowConverter& converter, TextureFormat source, TextureFormat destination)
{
    const int from = GetFloatFormatIndex(source);
    if (from < 0)
        return false;
    if (destination == kTexFormatARGB32)
        return converter.InitStages(kFloatToARGB32Kernels[from], nullptr, 0);
    return converter.InitStages(kFloatToARGB32Kernels[from],
                                GetImageRowKernel(kTexFormatARGB32, destination, kImageRowKernelConvert),
                                ImageBytesPerPixel(kTexFormatARGB32));
}

void BlitFloatImage(const ImageReference& source, const ImageReference& destination, int mode)
{
    const bool sizesDiffer =
        source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight();
    const bool scale = sizesDiffer && (mode == 1 || mode == 2);
    const bool sourceIsFloat = IsHalfFloatTextureFormat(source.GetFormat()) || IsFloatTextureFormat(source.GetFormat());
    const bool destinationIsFloat =
        IsHalfFloatTextureFormat(destination.GetFormat()) || IsFloatTextureFormat(destination.GetFormat());
    if (sourceIsFloat && destinationIsFloat)
        BlitFloatToFloat(source, destination, scale);
    else if (sourceIsFloat)
        BlitFloatToInteger(source, destination, scale);
    else
        BlitIntegerToFloat(source, destination, scale);
}
