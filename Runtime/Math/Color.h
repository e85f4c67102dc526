#pragma once
// Colours as plain value types: ColorRGBAf with float channels (linear or gamma, as the caller
// keeps it) and ColorRGBA32 with one byte per channel, red, green, blue, alpha in memory order.

#include <cstdint>

struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA)
    {
    }

    bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct ColorRGBA32
{
    std::uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(std::uint8_t inR, std::uint8_t inG, std::uint8_t inB, std::uint8_t inA)
        : r(inR), g(inG), b(inB), a(inA)
    {
    }

    bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
