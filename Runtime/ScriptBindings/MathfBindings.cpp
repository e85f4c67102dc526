#include "Runtime/ScriptBindings/MathfBindings.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/PerlinNoise.h"
#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"

namespace
{
float PerlinNoise(float x, float y)
{
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}

// The powers of two work on the argument's 32 bits as an unsigned number, wrapping.
std::uint32_t NextPowerOfTwoBits(std::uint32_t v)
{
    std::uint32_t n = v - 1u;
    n |= n >> 16;
    n |= n >> 8;
    n |= n >> 4;
    n |= n >> 2;
    n |= n >> 1;
    return n + 1u;
}

int Mathf_NextPowerOfTwo(int value)
{
    return static_cast<int>(NextPowerOfTwoBits(static_cast<std::uint32_t>(value)));
}

// Ties go to the larger power.
int Mathf_ClosestPowerOfTwo(int value)
{
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    const std::uint32_t next = NextPowerOfTwoBits(v);
    const std::uint32_t previous = next >> 1;
    return static_cast<int>(v - previous < next - v ? previous : next);
}

bool Mathf_IsPowerOfTwo(int value)
{
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    return (v & (v - 1u)) == 0;
}

std::uint16_t Mathf_FloatToHalf(float value)
{
    return FloatToHalf(value);
}

float Mathf_HalfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    const std::uint32_t magnitude = half & 0x7fffu;
    const std::uint32_t shifted = magnitude << 13;
    const std::uint32_t exponent = (half >> 10) & 31u;
    std::uint32_t bits;
    float value;
    if (magnitude == 0)
        bits = sign;
    else if (exponent == 0)
    {
        // A denormal: its mantissa times 2^-24, made exact by subtracting the implied one.
        bits = shifted + 0x38800000u;
        std::memcpy(&value, &bits, sizeof(value));
        value -= 6.103515625e-05f; // 2^-14
        std::memcpy(&bits, &value, sizeof(bits));
        bits |= sign;
    }
    else if (exponent == 31)
        bits = sign | (shifted + 0x70000000u);
    else
        bits = sign | (shifted + 0x38000000u);
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

float Mathf_GammaToLinearSpace(float v)
{
    return GammaToLinearSpace(v);
}

float Mathf_LinearToGammaSpace(float v)
{
    return LinearToGammaSpace(v);
}

void Mathf_CorrelatedColorTemperatureToRGB(float kelvin, ColorRGBAf* out)
{
    *out = CorrelatedColorTemperatureToRGB(kelvin);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::ClosestPowerOfTwo", Mathf_ClosestPowerOfTwo),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::NextPowerOfTwo", Mathf_NextPowerOfTwo),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::IsPowerOfTwo", Mathf_IsPowerOfTwo),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::FloatToHalf", Mathf_FloatToHalf),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::HalfToFloat", Mathf_HalfToFloat),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::GammaToLinearSpace", Mathf_GammaToLinearSpace),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::LinearToGammaSpace", Mathf_LinearToGammaSpace),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::PerlinNoise", PerlinNoise),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Mathf::INTERNAL_CALL_CorrelatedColorTemperatureToRGB",
                            Mathf_CorrelatedColorTemperatureToRGB),
};
} // namespace

void RegisterMathfBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
