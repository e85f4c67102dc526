#include "Runtime/Graphics/Textures/PixelLayout.h"

namespace
{
constexpr PixelLayoutChannel kAbsent = {0, 0, 0};

constexpr TexturePixelLayout Integer(std::int32_t bytes, PixelLayoutChannel a, PixelLayoutChannel r,
                                     PixelLayoutChannel g, PixelLayoutChannel b)
{
    return TexturePixelLayout{1, 0, 0, bytes, {0, 0, 0}, a, r, g, b};
}

constexpr TexturePixelLayout Floats(bool half, std::int32_t bytes, PixelLayoutChannel a, PixelLayoutChannel r,
                                    PixelLayoutChannel g, PixelLayoutChannel b)
{
    return TexturePixelLayout{0,
                              half ? std::uint8_t(0) : std::uint8_t(1),
                              half ? std::uint8_t(1) : std::uint8_t(0),
                              bytes,
                              {0, 0, 0},
                              a,
                              r,
                              g,
                              b};
}

// Component i of a float or half pixel.
constexpr PixelLayoutChannel Component(std::int32_t index)
{
    return PixelLayoutChannel{1, index, 1 << index};
}

const TexturePixelLayout kRows[kTexturePixelLayoutCount] = {
    Integer(1, {8, 0, 0xFF}, kAbsent, kAbsent, kAbsent),
    Integer(2, kAbsent, {8, 8, 0xFF00}, {8, 0, 0xFF}, kAbsent),
    Integer(2, kAbsent, {5, 11, 0xF800}, {6, 5, 0x7E0}, {5, 0, 0x1F}),
    Integer(2, {1, 15, 0x8000}, {5, 10, 0x7C00}, {5, 5, 0x3E0}, {5, 0, 0x1F}),
    Integer(2, {4, 12, 0xF000}, {4, 8, 0xF00}, {4, 4, 0xF0}, {4, 0, 0xF}),
    Integer(2, {4, 0, 0xF}, {4, 12, 0xF000}, {4, 8, 0xF00}, {4, 4, 0xF0}),
    Integer(3, kAbsent, {8, 0, 0xFF}, {8, 8, 0xFF00}, {8, 16, 0xFF0000}),
    Integer(3, kAbsent, {8, 16, 0xFF0000}, {8, 8, 0xFF00}, {8, 0, 0xFF}),
    Integer(4, {8, 24, static_cast<std::int32_t>(0xFF000000u)}, {8, 0, 0xFF}, {8, 8, 0xFF00},
            {8, 16, 0xFF0000}),
    Integer(4, {8, 0, 0xFF}, {8, 24, static_cast<std::int32_t>(0xFF000000u)}, {8, 16, 0xFF0000},
            {8, 8, 0xFF00}),
    Integer(4, {8, 0, 0xFF}, {8, 8, 0xFF00}, {8, 16, 0xFF0000},
            {8, 24, static_cast<std::int32_t>(0xFF000000u)}),
    Integer(4, {8, 24, static_cast<std::int32_t>(0xFF000000u)}, {8, 16, 0xFF0000}, {8, 8, 0xFF00},
            {8, 0, 0xFF}),
    Floats(true, 2, kAbsent, Component(0), kAbsent, kAbsent),
    Floats(true, 4, kAbsent, Component(0), Component(1), kAbsent),
    Floats(true, 8, Component(3), Component(0), Component(1), Component(2)),
    Floats(false, 4, kAbsent, Component(0), kAbsent, kAbsent),
    Floats(false, 8, kAbsent, Component(0), Component(1), kAbsent),
    Floats(false, 12, kAbsent, Component(0), Component(1), Component(2)),
    Floats(false, 16, Component(3), Component(0), Component(1), Component(2)),
    Floats(false, 16, Component(0), Component(1), Component(2), Component(3)),
    Integer(1, kAbsent, {8, 0, 0xFF}, kAbsent, kAbsent),
};

constexpr int kRGBA32Row = 8;

// The row of a format that has one of its own, else -1.
int RowOf(TextureFormat format)
{
    switch (format)
    {
    case 1:
        return 0;
    case 21:
    case 62:
        return 1;
    case 7:
        return 2;
    case 1002:
        return 3;
    case 2:
        return 4;
    case 13:
        return 5;
    case 3:
        return 6;
    case 8:
        return 7;
    case 4:
        return 8;
    case 1000:
        return 9;
    case 5:
        return 10;
    case 14:
        return 11;
    case 15:
        return 12;
    case 16:
        return 13;
    case 17:
        return 14;
    case 18:
        return 15;
    case 19:
        return 16;
    case 23:
        return 17;
    case 20:
        return 18;
    case 6:
        return 19;
    case 63:
        return 20;
    default:
        return -1;
    }
}
} // namespace

const TexturePixelLayout& GetTexturePixelLayout(TextureFormat format)
{
    const int row = RowOf(format);
    return kRows[row >= 0 ? row : kRGBA32Row];
}

bool HasOwnTexturePixelLayout(TextureFormat format)
{
    return RowOf(format) >= 0;
}
