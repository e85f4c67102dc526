#include "Runtime/Math/Random.h"

#include <cstring>
#include <ctime>

namespace
{
const std::uint32_t kSeedMultiplier = 1812433253u;
const std::uint32_t kGeneratorSeedSpacing = 367u;

// 1 / 8388607 rounded up to the float above it (bit pattern 0x34000001), so that a full 23-bit
// mantissa maps to exactly 1.
const float kFloatScale = 1.1920930376e-7f;

void SeedWords(std::uint32_t seed, std::uint32_t& x, std::uint32_t& y, std::uint32_t& z, std::uint32_t& w)
{
    x = seed;
    y = x * kSeedMultiplier + 1u;
    z = y * kSeedMultiplier + 1u;
    w = z * kSeedMultiplier + 1u;
}

inline std::uint32_t Step(std::uint32_t& x, std::uint32_t& y, std::uint32_t& z, std::uint32_t& w)
{
    std::uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}
} // namespace

void Rand::SetSeed(std::uint32_t seed)
{
    SeedWords(seed, m_State[0], m_State[1], m_State[2], m_State[3]);
}

std::uint32_t Rand::Get()
{
    return Step(m_State[0], m_State[1], m_State[2], m_State[3]);
}

float Rand::GetFloat()
{
    return static_cast<float>(Get() & 0x7FFFFFu) * kFloatScale;
}

float Rand::Range(float a, float b)
{
    float f = GetFloat();
    return a * f + b * (1.0f - f);
}

int Rand::Range(int min, int max)
{
    if (min == max)
        return min;
    // Unsigned arithmetic: the span of any two ints fits in 32 bits, and the sum wraps back into
    // range without signed overflow.
    std::uint32_t umin = static_cast<std::uint32_t>(min);
    std::uint32_t umax = static_cast<std::uint32_t>(max);
    if (min < max)
        return static_cast<int>(umin + Get() % (umax - umin));
    return static_cast<int>(umin - Get() % (umin - umax));
}

void Rand::SetState(const std::uint32_t state[4])
{
    std::memcpy(m_State, state, sizeof(m_State));
}

void Rand4::SetSeed(std::uint32_t seed)
{
    for (std::uint32_t j = 0; j < 4; ++j)
        SeedWords(seed + kGeneratorSeedSpacing * j, m_State[j], m_State[4 + j], m_State[8 + j],
                  m_State[12 + j]);
}

void Rand4::Get(std::uint32_t out[4])
{
    for (int j = 0; j < 4; ++j)
        out[j] = Step(m_State[j], m_State[4 + j], m_State[8 + j], m_State[12 + j]);
}

namespace
{
Rand s_ScriptingRand(static_cast<std::uint32_t>(std::time(nullptr)));
}

Rand& GetScriptingRand()
{
    return s_ScriptingRand;
}
