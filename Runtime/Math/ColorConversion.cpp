#include "Runtime/Math/ColorConversion.h"

#include <algorithm>
#include <cmath>

namespace
{
// NaN goes to 0, so that the byte conversions below never see it.
float Saturate(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

std::uint8_t UnitToByte(float x)
{
    return static_cast<std::uint8_t>(Saturate(x) * 255.0f + 0.5f);
}
} // namespace

ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin)
{
    const float t = std::clamp(kelvin, 1000.0f, 40000.0f) / 1000.0f;
    const float t2 = t * t;

    float r, g, b;
    if (t < 6.57f)
    {
        r = 1.0f;
        g = (414.271f * t - 399.809f + 111.543f * t2) / (164.143f * t + 2779.24f + 84.7356f * t2);
    }
    else
    {
        r = (0.216422f * t + 1.35651f + 0.000633715f * t2) / (0.918711f * t - 3.24223f);
        g = (734.616f * t + 1370.38f + 0.689955f * t2) / (1699.87f * t - 4625.69f);
    }
    if (t > 6.57f)
        b = 1.0f;
    else
        b = (348.963f - 523.53f * t + 183.62f * t2) / (2848.82f - 214.52f * t + 78.8614f * t2);

    return ColorRGBAf(Saturate(r), Saturate(g), Saturate(b), 1.0f);
}

ColorRGBA32 EncodeRGBM(const Vector3f& rgb, int range)
{
    const float inverseRange = 1.0f / static_cast<float>(range);
    const float c[3] = {rgb.x * inverseRange, rgb.y * inverseRange, rgb.z * inverseRange};

    float m = std::max(std::max(c[0], c[1]), std::max(c[2], 0.02f));
    m = std::ceil(m * 255.0f) / 255.0f;

    return ColorRGBA32(UnitToByte(c[0] / m), UnitToByte(c[1] / m), UnitToByte(c[2] / m), UnitToByte(m));
}

ColorRGBAf PremultipliedColorFromBytes(const ColorRGBA32& color, int scale)
{
    const float s = static_cast<float>(scale) * static_cast<float>(color.a) / 65025.0f;
    return ColorRGBAf(color.r * s, color.g * s, color.b * s, 1.0f);
}

std::uint32_t ScaleColorChannel(std::uint32_t pixel, int factor, std::uint32_t channelMask, int channelShift)
{
    const std::uint32_t channel = (pixel & channelMask) >> channelShift;
    const std::uint32_t scaled = static_cast<std::uint32_t>(factor) * channel / 510u;
    return std::min(scaled, 255u) << channelShift;
}
