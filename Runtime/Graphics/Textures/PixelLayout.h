#pragma once
// How the pixels of uncompressed texture formats are laid out, as image conversion reads them: one
// row per layout, each saying whether the pixel is integer, float or half data, its size, and
// where each of alpha, red, green and blue lies. For integer rows a channel is {bit count, shift,
// mask} of the pixel read as one little-endian integer of the row's size; for float and half rows
// {1 when present, component index, 1 << index}; an absent channel is all zero. Formats without a
// row of their own (the compressed ones among them) read the 4-byte RGBA row. Constant; any thread.

#include <cstdint>

#include "Runtime/Graphics/Textures/TextureFormat.h"

struct PixelLayoutChannel
{
    std::int32_t first;  // integer: bit count; float and half: 1 when present
    std::int32_t second; // integer: shift; float and half: component index
    std::int32_t third;  // integer: mask; float and half: 1 << index
};

struct TexturePixelLayout
{
    std::uint8_t isInteger;
    std::uint8_t isFloat;
    std::uint8_t isHalf;
    std::int32_t bytesPerPixel;
    std::int32_t reserved[3];
    PixelLayoutChannel alpha;
    PixelLayoutChannel red;
    PixelLayoutChannel green;
    PixelLayoutChannel blue;
};

constexpr int kTexturePixelLayoutCount = 21;

// The row of a format; the RGBA 32-bit row for a format without one.
const TexturePixelLayout& GetTexturePixelLayout(TextureFormat format);
// Whether the format has a row of its own.
bool HasOwnTexturePixelLayout(TextureFormat format);
