#include "Runtime/Math/HalfFloat.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/RuntimeInitializeAndCleanup.h"

namespace
{
FloatToHalfTable s_FloatToHalfTable;

void InitializeFloatToHalfTableCallback(void*)
{
    InitializeFloatToHalfTable();
}

RegisterRuntimeInitializeAndCleanup s_RegisterFloatToHalfTable(&InitializeFloatToHalfTableCallback, nullptr,
                                                               0);
} // namespace

const FloatToHalfTable& GetFloatToHalfTable()
{
    return s_FloatToHalfTable;
}

void InitializeFloatToHalfTable()
{
    for (int e = 0; e < 256; ++e)
    {
        const int i = e - 127;
        FloatToHalfTableEntry& entry = s_FloatToHalfTable.entries[e];
        if (i < -25)
        {
            entry = {0, 24};
        }
        else if (i < -14)
        {
            // Subnormal halves: the implicit leading one moves into the mantissa.
            entry = {static_cast<std::uint16_t>(1024 >> (-15 - i)), static_cast<std::uint8_t>(-i - 2)};
        }
        else if (i <= 15)
        {
            entry = {static_cast<std::uint16_t>((i + 15) << 11), 12};
        }
        else if (i <= 127)
        {
            entry = {0xf800, 24};
        }
        else
        {
            // Infinity and NaN keep their mantissa so that a NaN can be told apart.
            entry = {0xf800, 12};
        }
    }
}

std::uint16_t FloatToHalf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const std::uint32_t sign = bits >> 31;
    const std::uint32_t exponent = (bits >> 23) & 0xff;
    const std::uint32_t mantissa = bits & 0x7fffff;

    const FloatToHalfTableEntry& entry = s_FloatToHalfTable.entries[exponent];
    const std::uint32_t v = (mantissa >> entry.shift) | entry.base;
    if (exponent == 0xff && mantissa != 0)
        return static_cast<std::uint16_t>((sign << 15) | (v >> 1) | 0x100);
    return static_cast<std::uint16_t>((sign << 15) | ((v + 1) >> 1));
}

float HalfToFloat(std::uint16_t half)
{
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    float value;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa == 0 ? INFINITY : NAN;
    else
        value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (half & 0x8000) != 0 ? -value : value;
}
