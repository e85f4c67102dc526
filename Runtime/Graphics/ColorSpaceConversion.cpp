#include "Runtime/Graphics/ColorSpaceConversion.h"

#include <cmath>

namespace
{
// 2^2.2 and 5^2.2: the encodings' ranges of 2 and 5 seen in linear space.
constexpr float kRangeTwoLinear = 4.594794f;
constexpr float kRangeFiveLinear = 34.493244f;
} // namespace

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666669f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}

Vector4f GetTextureHDRDecodeValues(int usageMode, bool linear)
{
    switch (usageMode)
    {
    case 1:
    case 7:
        return linear ? Vector4f(kRangeTwoLinear, 1.0f, 0.0f, 0.0f) : Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
    case 2:
    case 5:
        return linear ? Vector4f(kRangeFiveLinear, 2.2f, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
    case 4:
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

Vector4f GetTextureHDRDecodeValuesWithIntensity(int usageMode, bool linear, bool intensityInGamma,
                                                float intensity)
{
    const float scaled = intensityInGamma ? GammaToLinearSpace(intensity) : intensity;
    switch (usageMode)
    {
    case 0:
        return Vector4f(scaled, 1.0f, 0.0f, 0.0f);
    case 1:
    case 7:
        return Vector4f(linear ? GammaToLinearSpace(2.0f * intensity) : 2.0f * intensity, 1.0f, 0.0f, 0.0f);
    case 2:
    case 5:
        return linear ? Vector4f(kRangeFiveLinear * GammaToLinearSpace(intensity), 2.2f, 0.0f, 1.0f)
                      : Vector4f(5.0f * scaled, 1.0f, 0.0f, 1.0f);
    case 4:
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}
