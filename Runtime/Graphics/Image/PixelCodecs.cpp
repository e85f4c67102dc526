#include "Runtime/Graphics/Image/PixelCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/HalfFloat.h"

const char* const kPixelDecoderUnsupportedMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
    "supported compressed formats.";
const char* const kPixelEncoderUnsupportedMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

namespace
{
constexpr float kInv255 = 1.0f / 255.0f;
constexpr float kInv15 = 1.0f / 15.0f;
constexpr float kInv31 = 1.0f / 31.0f;
constexpr float kInv63 = 1.0f / 63.0f;

std::uint16_t ReadWord(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void WriteWord(std::uint8_t* p, std::uint32_t word)
{
    p[0] = static_cast<std::uint8_t>(word);
    p[1] = static_cast<std::uint8_t>(word >> 8);
}

float ReadFloat(const std::uint8_t* p, int index)
{
    float v;
    std::memcpy(&v, p + 4 * index, 4);
    return v;
}

void WriteFloats(std::uint8_t* p, const float* values, int count)
{
    std::memcpy(p, values, 4 * static_cast<std::size_t>(count));
}

float ReadHalf(const std::uint8_t* p, int index)
{
    return HalfToFloat(ReadWord(p + 2 * index));
}

void WriteHalves(std::uint8_t* p, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        WriteWord(p + 2 * i, FloatToHalf(values[i]));
}

std::uint8_t Expand4(std::uint32_t v)
{
    return static_cast<std::uint8_t>((v & 15u) * 17u);
}

std::uint8_t Expand5(std::uint32_t v)
{
    v &= 31u;
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}

std::uint8_t Expand6(std::uint32_t v)
{
    v &= 63u;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

bool IsFloatDecodedFormat(TextureFormat format)
{
    return format == 6 || (format >= 15 && format <= 20) || format == 22 || format == 23;
}

// The 8-bit formats of the ColorRGBA32 decoder.
bool DecodeBytes(const std::uint8_t* p, TextureFormat format, ColorRGBA32& out)
{
    switch (format)
    {
    case 1:
        out = ColorRGBA32(255, 255, 255, p[0]);
        return true;
    case 2:
    {
        const std::uint32_t w = ReadWord(p);
        out = ColorRGBA32(Expand4(w >> 8), Expand4(w >> 4), Expand4(w), Expand4(w >> 12));
        return true;
    }
    case 3:
        out = ColorRGBA32(p[0], p[1], p[2], 255);
        return true;
    case 4:
        out = ColorRGBA32(p[0], p[1], p[2], p[3]);
        return true;
    case 5:
        out = ColorRGBA32(p[1], p[2], p[3], p[0]);
        return true;
    case 7:
    {
        const std::uint32_t w = ReadWord(p);
        out = ColorRGBA32(Expand5(w >> 11), Expand6(w >> 5), Expand5(w), 255);
        return true;
    }
    case 8:
        out = ColorRGBA32(p[2], p[1], p[0], 255);
        return true;
    case 13:
    {
        const std::uint32_t w = ReadWord(p);
        out = ColorRGBA32(Expand4(w >> 12), Expand4(w >> 8), Expand4(w >> 4), Expand4(w));
        return true;
    }
    case 14:
        out = ColorRGBA32(p[2], p[1], p[0], p[3]);
        return true;
    case 1000:
        out = ColorRGBA32(p[3], p[2], p[1], p[0]);
        return true;
    case 1001:
        out = ColorRGBA32(p[0], p[0], p[0], 255);
        return true;
    case 1002:
    {
        const std::uint32_t w = ReadWord(p);
        out = ColorRGBA32(Expand5(w >> 10), Expand5(w >> 5), Expand5(w), (w & 0x8000u) != 0 ? 255 : 0);
        return true;
    }
    default:
        return false;
    }
}

// The half, float and shared-exponent formats of the float decoder.
void DecodeWide(const std::uint8_t* p, TextureFormat format, ColorRGBAf& out)
{
    switch (format)
    {
    case 6:
        out = ColorRGBAf(ReadFloat(p, 1), ReadFloat(p, 2), ReadFloat(p, 3), ReadFloat(p, 0));
        return;
    case 15:
        out = ColorRGBAf(ReadHalf(p, 0), 1.0f, 1.0f, 1.0f);
        return;
    case 16:
        out = ColorRGBAf(ReadHalf(p, 0), ReadHalf(p, 1), 1.0f, 1.0f);
        return;
    case 17:
        out = ColorRGBAf(ReadHalf(p, 0), ReadHalf(p, 1), ReadHalf(p, 2), ReadHalf(p, 3));
        return;
    case 18:
        out = ColorRGBAf(ReadFloat(p, 0), 1.0f, 1.0f, 1.0f);
        return;
    case 19:
        out = ColorRGBAf(ReadFloat(p, 0), ReadFloat(p, 1), 1.0f, 1.0f);
        return;
    case 20:
        out = ColorRGBAf(ReadFloat(p, 0), ReadFloat(p, 1), ReadFloat(p, 2), ReadFloat(p, 3));
        return;
    case 22:
    {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        const float scale = std::ldexp(1.0f, static_cast<int>(w >> 27) - 24);
        out = ColorRGBAf(static_cast<float>(w & 511u) * scale, static_cast<float>((w >> 9) & 511u) * scale,
                         static_cast<float>((w >> 18) & 511u) * scale, 1.0f);
        return;
    }
    default: // 23
        out = ColorRGBAf(ReadFloat(p, 0), ReadFloat(p, 1), ReadFloat(p, 2), 1.0f);
        return;
    }
}

std::uint8_t Q255(float x)
{
    return static_cast<std::uint8_t>(QuantizeUnit(x, 255));
}

// Bytes in the byte order of the ColorRGBA32 encoder for the formats that store whole bytes.
void StoreBytes(std::uint8_t* p, TextureFormat format, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    switch (format)
    {
    case 3:
        p[0] = r, p[1] = g, p[2] = b;
        break;
    case 4:
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        break;
    case 5:
        p[0] = a, p[1] = r, p[2] = g, p[3] = b;
        break;
    case 8:
        p[0] = b, p[1] = g, p[2] = r;
        break;
    case 14:
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
        break;
    default: // 1000
        p[0] = a, p[1] = b, p[2] = g, p[3] = r;
        break;
    }
}

bool StoresWholeBytes(TextureFormat format)
{
    return format == 3 || format == 4 || format == 5 || format == 8 || format == 14 || format == 1000;
}

// The half and float formats: how many of r, g, b, a they store and whether as halves.
bool GetWideChannels(TextureFormat format, int& count, bool& half)
{
    half = format >= 15 && format <= 17;
    switch (format)
    {
    case 15:
    case 18:
        count = 1;
        return true;
    case 16:
    case 19:
        count = 2;
        return true;
    case 17:
    case 20:
        count = 4;
        return true;
    case 23:
        count = 3;
        return true;
    default:
        return false;
    }
}

void StoreWide(std::uint8_t* p, const float (&rgba)[4], int count, bool half)
{
    if (half)
        WriteHalves(p, rgba, count);
    else
        WriteFloats(p, rgba, count);
}
} // namespace

int QuantizeUnit(float x, int levels)
{
    // NaN compares false both ways and so counts as 0.
    const float clamped = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
    return static_cast<int>(clamped * static_cast<float>(levels) + 0.5f);
}

std::uint32_t PackRGB9E5(float r, float g, float b)
{
    constexpr int kMantissaBits = 9;
    constexpr int kBias = 15;
    const auto clampChannel = [](float v) { return v > 0.0f ? std::min(v, 65408.0f) : 0.0f; };
    const float rc = clampChannel(r);
    const float gc = clampChannel(g);
    const float bc = clampChannel(b);
    const float largest = std::max({rc, gc, bc});
    int exponent = std::max(-kBias - 1, largest > 0.0f ? static_cast<int>(std::floor(std::log2(largest))) : -kBias - 1) +
                   1 + kBias;
    double step = std::ldexp(1.0, exponent - kBias - kMantissaBits);
    if (static_cast<int>(std::floor(largest / step + 0.5)) == (1 << kMantissaBits))
    {
        ++exponent;
        step *= 2.0;
    }
    const auto mantissa = [step](float v) {
        return std::min(511u, static_cast<std::uint32_t>(std::floor(v / step + 0.5)));
    };
    return mantissa(rc) | (mantissa(gc) << 9) | (mantissa(bc) << 18) | (static_cast<std::uint32_t>(exponent) << 27);
}

bool DecodePixelRGBA32(const std::uint8_t* pixel, TextureFormat format, ColorRGBA32& out)
{
    if (IsFloatDecodedFormat(format))
    {
        ColorRGBAf c;
        DecodeWide(pixel, format, c);
        out = ColorRGBA32(Q255(c.r), Q255(c.g), Q255(c.b), Q255(c.a));
        return true;
    }
    if (DecodeBytes(pixel, format, out))
        return true;
    ErrorString(kPixelDecoderUnsupportedMessage);
    return false;
}

bool DecodePixelRGBAf(const std::uint8_t* pixel, TextureFormat format, ColorRGBAf& out)
{
    switch (format)
    {
    case 2:
    {
        const std::uint32_t w = ReadWord(pixel);
        out = ColorRGBAf(((w >> 8) & 15u) * kInv15, ((w >> 4) & 15u) * kInv15, (w & 15u) * kInv15,
                         ((w >> 12) & 15u) * kInv15);
        return true;
    }
    case 13:
    {
        const std::uint32_t w = ReadWord(pixel);
        out = ColorRGBAf(((w >> 12) & 15u) * kInv15, ((w >> 8) & 15u) * kInv15, ((w >> 4) & 15u) * kInv15,
                         (w & 15u) * kInv15);
        return true;
    }
    case 7:
    {
        const std::uint32_t w = ReadWord(pixel);
        out = ColorRGBAf(((w >> 11) & 31u) * kInv31, ((w >> 5) & 63u) * kInv63, (w & 31u) * kInv31, 1.0f);
        return true;
    }
    case 1002:
    {
        const std::uint32_t w = ReadWord(pixel);
        out = ColorRGBAf(((w >> 10) & 31u) * kInv31, ((w >> 5) & 31u) * kInv31, (w & 31u) * kInv31,
                         (w & 0x8000u) != 0 ? 1.0f : 0.0f);
        return true;
    }
    default:
        break;
    }
    if (IsFloatDecodedFormat(format))
    {
        DecodeWide(pixel, format, out);
        return true;
    }
    ColorRGBA32 bytes;
    if (!DecodeBytes(pixel, format, bytes))
    {
        ErrorString(kPixelDecoderUnsupportedMessage);
        return false;
    }
    out = ColorRGBAf(bytes.r * kInv255, bytes.g * kInv255, bytes.b * kInv255, bytes.a * kInv255);
    return true;
}

bool EncodePixelRGBA32(std::uint8_t* pixel, const ColorRGBA32& c, TextureFormat format)
{
    int count;
    bool half;
    if (GetWideChannels(format, count, half))
    {
        const float rgba[4] = {c.r * kInv255, c.g * kInv255, c.b * kInv255, c.a * kInv255};
        StoreWide(pixel, rgba, count, half);
        return true;
    }
    if (StoresWholeBytes(format))
    {
        StoreBytes(pixel, format, c.r, c.g, c.b, c.a);
        return true;
    }
    switch (format)
    {
    case 1:
        pixel[0] = c.a;
        return true;
    case 2:
        WriteWord(pixel, (c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
        return true;
    case 7:
        WriteWord(pixel, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
        return true;
    case 13:
        WriteWord(pixel, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4));
        return true;
    case 1001:
        pixel[0] = static_cast<std::uint8_t>(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
        return true;
    case 1002:
        WriteWord(pixel, (c.a >> 7) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
        return true;
    default:
        ErrorString(kPixelEncoderUnsupportedMessage);
        return false;
    }
}

bool EncodePixelRGBAf(std::uint8_t* pixel, const ColorRGBAf& c, TextureFormat format)
{
    int count;
    bool half;
    if (GetWideChannels(format, count, half))
    {
        const float rgba[4] = {c.r, c.g, c.b, c.a};
        StoreWide(pixel, rgba, count, half);
        return true;
    }
    if (StoresWholeBytes(format))
    {
        StoreBytes(pixel, format, Q255(c.r), Q255(c.g), Q255(c.b), Q255(c.a));
        return true;
    }
    const auto q = [](float x, int n) { return static_cast<std::uint32_t>(QuantizeUnit(x, n)); };
    switch (format)
    {
    case 1:
        pixel[0] = Q255(c.a);
        return true;
    case 2:
        WriteWord(pixel, q(c.a, 15) << 12 | q(c.r, 15) << 8 | q(c.g, 15) << 4 | q(c.b, 15));
        return true;
    case 6:
    {
        const float argb[4] = {c.a, c.r, c.g, c.b};
        WriteFloats(pixel, argb, 4);
        return true;
    }
    case 7:
        WriteWord(pixel, q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31));
        return true;
    case 13:
        WriteWord(pixel, q(c.r, 15) << 12 | q(c.g, 15) << 8 | q(c.b, 15) << 4 | q(c.a, 15));
        return true;
    case 22:
    {
        const std::uint32_t word = PackRGB9E5(c.r, c.g, c.b);
        std::memcpy(pixel, &word, 4);
        return true;
    }
    case 1001:
        pixel[0] = Q255(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
        return true;
    case 1002:
        WriteWord(pixel, q(c.a, 1) << 15 | q(c.r, 31) << 10 | q(c.g, 31) << 5 | q(c.b, 31));
        return true;
    default:
        ErrorString(kPixelEncoderUnsupportedMessage);
        return false;
    }
}

ColorRGBA32 ReadPixelRGBA32(const std::uint8_t* pixel, TextureFormat format)
{
    ColorRGBA32 out;
    return DecodePixelRGBA32(pixel, format, out) ? out : ColorRGBA32(255, 255, 255, 255);
}

ColorRGBAf ReadPixelRGBAf(const std::uint8_t* pixel, TextureFormat format)
{
    ColorRGBAf out;
    return DecodePixelRGBAf(pixel, format, out) ? out : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}
