#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/HalfFloat.h"

namespace
{
template <class T>
T Load(const std::uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T>
void Store(std::uint8_t* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

// The half nearest to x, ties to even; x lies within the normal half range or is 0.
std::uint16_t NearestHalf(double x)
{
    const std::uint16_t sign = x < 0 ? 0x8000 : 0;
    const double magnitude = std::fabs(x);
    if (magnitude == 0)
        return sign;
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    --exponent;
    double mantissa = std::nearbyint((std::ldexp(magnitude, -exponent) - 1.0) * 1024.0);
    if (mantissa >= 1024.0)
    {
        mantissa = 0;
        ++exponent;
    }
    return static_cast<std::uint16_t>(sign | ((exponent + 15) << 10) | static_cast<int>(mantissa));
}

// Halves of byte / 255 and of signed byte / 127, indexed by the byte as stored.
const std::array<std::uint16_t, 256>& UNorm8HalfTable()
{
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> values{};
        for (int b = 0; b < 256; ++b)
            values[b] = NearestHalf(b / 255.0);
        return values;
    }();
    return table;
}

const std::array<std::uint16_t, 256>& SNorm8HalfTable()
{
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> values{};
        for (int b = 0; b < 256; ++b)
            values[b] = NearestHalf(static_cast<std::int8_t>(b) / 127.0);
        return values;
    }();
    return table;
}

std::uint8_t FloatToUNorm8(float x)
{
    x = x > 0.0f ? x : 0.0f;
    x = x < 1.0f ? x : 1.0f;
    return static_cast<std::uint8_t>(x * 255.0f + 0.5f);
}

// Rounds x × 127 to the nearest step with halves upwards, by truncation below zero shifted by
// just under one.
std::int8_t FloatToSNorm8(float x)
{
    if (x < -1.0f)
        return -127;
    if (x > 1.0f)
        return 127;
    if (std::isnan(x))
        return 0;
    const float v = x * 127.0f + 0.5f;
    if (v >= 0.0f)
        return static_cast<std::int8_t>(v);
    const float shifted = v - 0.99999994f;
    return static_cast<std::int8_t>(shifted);
}

bool IsIntegerFormat(int format)
{
    return format >= kChannelFormatUInt8 && format <= kChannelFormatSInt32;
}

bool IsUNorm8Format(int format)
{
    return format == kChannelFormatColor || format == kChannelFormatUNorm8;
}

std::int64_t LoadInteger(const std::uint8_t* p, int format)
{
    switch (format)
    {
    case kChannelFormatUInt8: return Load<std::uint8_t>(p);
    case kChannelFormatSInt8: return Load<std::int8_t>(p);
    case kChannelFormatUInt16: return Load<std::uint16_t>(p);
    case kChannelFormatSInt16: return Load<std::int16_t>(p);
    case kChannelFormatUInt32: return Load<std::uint32_t>(p);
    default: return Load<std::int32_t>(p);
    }
}

void StoreInteger(std::uint8_t* p, int format, std::int64_t value)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    switch (GetVertexChannelFormatSize(format))
    {
    case 1: Store(p, static_cast<std::uint8_t>(bits)); break;
    case 2: Store(p, static_cast<std::uint16_t>(bits)); break;
    default: Store(p, static_cast<std::uint32_t>(bits)); break;
    }
}

// One component from source format to destination format.
using ComponentConverter = void (*)(const std::uint8_t* source, std::uint8_t* destination, int from, int to);

void FloatToHalfComponent(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    Store(d, FloatToHalf(Load<float>(s)));
}
void FloatToUNorm8Component(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    *d = FloatToUNorm8(Load<float>(s));
}
void FloatToSNorm8Component(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    Store(d, FloatToSNorm8(Load<float>(s)));
}
void HalfToFloatComponent(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    Store(d, HalfToFloat(Load<std::uint16_t>(s)));
}
void HalfToUNorm8Component(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    *d = FloatToUNorm8(HalfToFloat(Load<std::uint16_t>(s)));
}
void HalfToSNorm8Component(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    Store(d, FloatToSNorm8(HalfToFloat(Load<std::uint16_t>(s))));
}
void UNorm8ToFloatComponent(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    Store(d, static_cast<float>(*s) / 255.0f);
}
void UNorm8ToHalfComponent(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    Store(d, UNorm8HalfTable()[*s]);
}
void SNorm8ToFloatComponent(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    Store(d, static_cast<float>(Load<std::int8_t>(s)) * 0.007874016f);
}
void SNorm8ToHalfComponent(const std::uint8_t* s, std::uint8_t* d, int, int)
{
    Store(d, SNorm8HalfTable()[*s]);
}
void IntegerComponent(const std::uint8_t* s, std::uint8_t* d, int from, int to)
{
    StoreInteger(d, to, LoadInteger(s, from));
}

// The converter of two different formats, or null for a pair without one.
ComponentConverter FindConverter(int from, int to)
{
    if (from == kChannelFormatFloat)
    {
        if (to == kChannelFormatFloat16)
            return &FloatToHalfComponent;
        if (IsUNorm8Format(to))
            return &FloatToUNorm8Component;
        if (to == kChannelFormatSNorm8)
            return &FloatToSNorm8Component;
    }
    else if (from == kChannelFormatFloat16)
    {
        if (to == kChannelFormatFloat)
            return &HalfToFloatComponent;
        if (IsUNorm8Format(to))
            return &HalfToUNorm8Component;
        if (to == kChannelFormatSNorm8)
            return &HalfToSNorm8Component;
    }
    else if (IsUNorm8Format(from))
    {
        if (to == kChannelFormatFloat)
            return &UNorm8ToFloatComponent;
        if (to == kChannelFormatFloat16)
            return &UNorm8ToHalfComponent;
    }
    else if (from == kChannelFormatSNorm8)
    {
        if (to == kChannelFormatFloat)
            return &SNorm8ToFloatComponent;
        if (to == kChannelFormatFloat16)
            return &SNorm8ToHalfComponent;
    }
    else if (IsIntegerFormat(from) && IsIntegerFormat(to))
    {
        return &IntegerComponent;
    }
    return nullptr;
}

// A component past the source's: 1 for the w of a position, else 0, in the destination format.
void StoreDefaultComponent(std::uint8_t* d, int format, bool one)
{
    switch (format)
    {
    case kChannelFormatFloat: Store(d, one ? 1.0f : 0.0f); break;
    case kChannelFormatFloat16: Store(d, static_cast<std::uint16_t>(one ? 0x3C00 : 0)); break;
    case kChannelFormatColor:
    case kChannelFormatUNorm8: *d = one ? 255 : 0; break;
    case kChannelFormatSNorm8: *d = one ? 127 : 0; break;
    default: std::memset(d, 0, GetVertexChannelFormatSize(format)); break;
    }
}

void ReportUnsupported(const ChannelInfo& from, const ChannelInfo& to)
{
    char message[160];
    std::snprintf(message, sizeof(message),
                  "Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", from.format,
                  to.format, from.dimension, to.dimension);
    ErrorString(message);
}

void ConvertChannel(std::uint32_t vertexCount, int channel, const StreamInfo* sourceStreams,
                    const ChannelInfoArray& sourceChannels, const std::uint8_t* sourceBytes,
                    const StreamInfo* destinationStreams, const ChannelInfoArray& destinationChannels,
                    std::uint8_t* destinationBytes)
{
    const ChannelInfo& from = sourceChannels.channels[channel];
    const ChannelInfo& to = destinationChannels.channels[channel];
    if (from.dimension == 0 || to.dimension == 0)
        return;
    if (!IsVertexFormatConversionSupported(from.format, to.format))
    {
        ReportUnsupported(from, to);
        return;
    }
    const StreamInfo& fromStream = sourceStreams[from.stream];
    const StreamInfo& toStream = destinationStreams[to.stream];
    const std::uint8_t* src = sourceBytes + fromStream.offset + from.offset;
    std::uint8_t* dst = destinationBytes + toStream.offset + to.offset;
    const std::uint32_t common = from.dimension < to.dimension ? from.dimension : to.dimension;
    if (from.format == to.format)
    {
        const std::uint32_t copied = GetVertexChannelFormatSize(from.format) * common;
        const std::uint32_t zeroed = to.GetByteSize() - copied;
        for (std::uint32_t v = 0; v < vertexCount; ++v, src += fromStream.stride, dst += toStream.stride)
        {
            std::memcpy(dst, src, copied);
            if (zeroed != 0)
                std::memset(dst + copied, 0, zeroed);
        }
        return;
    }
    const ComponentConverter convert = FindConverter(from.format, to.format);
    const std::uint32_t fromSize = GetVertexChannelFormatSize(from.format);
    const std::uint32_t toSize = GetVertexChannelFormatSize(to.format);
    const bool integer = IsIntegerFormat(to.format);
    for (std::uint32_t v = 0; v < vertexCount; ++v, src += fromStream.stride, dst += toStream.stride)
    {
        for (std::uint32_t c = 0; c < common; ++c)
            convert(src + c * fromSize, dst + c * toSize, from.format, to.format);
        for (std::uint32_t c = common; c < to.dimension; ++c)
            StoreDefaultComponent(dst + c * toSize, to.format,
                                  !integer && c == 3 && channel == kShaderChannelVertex);
    }
}
} // namespace

bool IsVertexFormatConversionSupported(int from, int to)
{
    if (from < 0 || from >= kChannelFormatCount || to < 0 || to >= kChannelFormatCount)
        return false;
    return from == to || FindConverter(from, to) != nullptr;
}

void ConvertVertexFormat(std::uint32_t vertexCount, std::uint32_t channelMask, const StreamInfo* sourceStreams,
                         const ChannelInfoArray& sourceChannels, const std::uint8_t* sourceBytes,
                         const StreamInfo* destinationStreams, const ChannelInfoArray& destinationChannels,
                         std::uint8_t* destinationBytes)
{
    if (sourceBytes == nullptr || destinationBytes == nullptr)
        return;
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= channelMask; ++i)
    {
        if ((channelMask & (1u << i)) != 0)
            ConvertChannel(vertexCount, i, sourceStreams, sourceChannels, sourceBytes, destinationStreams,
                           destinationChannels, destinationBytes);
    }
}

bool RemapVertexDataChannels(const std::uint32_t* indices, std::uint32_t count, VertexData& vertexData)
{
    VertexData remapped(vertexData.GetMemoryLabel());
    if (!remapped.Resize(count, vertexData.GetChannelMask(), 0, vertexData.GetStreamChannelMasks(),
                         vertexData.GetChannelFormats()))
        return false;
    const std::uint8_t* oldBytes = vertexData.GetDataPtr();
    std::uint8_t* newBytes = remapped.GetDataPtr();
    for (int channel = 0; channel < kShaderChannelCount && oldBytes != nullptr && newBytes != nullptr; ++channel)
    {
        const ChannelInfo& info = vertexData.GetChannel(channel);
        if (info.dimension == 0)
            continue;
        const std::uint8_t* from = vertexData.GetChannelDataPtr(channel);
        std::uint8_t* to = remapped.GetChannelDataPtr(channel);
        const std::uint32_t fromStride = vertexData.GetChannelStride(channel);
        const std::uint32_t toStride = remapped.GetChannelStride(channel);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (indices[i] >= vertexData.GetVertexCount())
            {
                ErrorString("Index out of range in RemapVertexDataChannels()");
                continue;
            }
            std::memcpy(to + static_cast<std::uint64_t>(i) * toStride,
                        from + static_cast<std::uint64_t>(indices[i]) * fromStride, info.GetByteSize());
        }
    }
    vertexData.Swap(remapped);
    return true;
}
