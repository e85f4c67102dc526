#pragma once
// Pixel reads and writes on one image level (one mip of one face, slice or array element), as the
// texture classes' script calls make them: coordinates wrapped by the texture's wrap modes (0
// repeat, anything else clamp), rectangles checked with their messages, and block-compressed
// levels of the DXT and BC families decoded only over the blocks a read touches. Levels are rows
// of width x bytes per pixel starting at data. Failures log an error with no instance ID and leave
// the level and the output arrays as they were; single-pixel readers then give opaque white.
// Decode buffers come from the calling thread's temporary allocator.

#include <cstdint>

#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Math/Color.h"

class ImageReference;

// DXT1/3/5, BC4, BC5, BC6H and BC7.
bool IsPartiallyDecodableBlockFormat(TextureFormat format);
// Crunched DXT, PVRTC, ETC, ATC, EAC, ETC2 and ASTC: 28-36 and 41-59.
bool IsNonDecodableCompressedFormat(TextureFormat format);

// A coordinate outside [0, size) brought inside: clamped, or repeated modulo size.
void WrapPixelCoordinate(int& coord, int size, bool clamp);

// The whole blocks under a region of a block-compressed level, decoded. Pixel (px, py) of the
// level is at index (px - originX) + rowLength * (py - originY) of `pixels` (ColorRGBAf when
// isFloat, else ColorRGBA32). Freed by its destructor; pixels is null when decoding failed.
struct DecodedBlockRegion
{
    void* pixels = nullptr;
    int rowLength = 0;
    int originX = 0;
    int originY = 0;
    bool isFloat = false;

    DecodedBlockRegion() = default;
    DecodedBlockRegion(const DecodedBlockRegion&) = delete;
    DecodedBlockRegion& operator=(const DecodedBlockRegion&) = delete;
    ~DecodedBlockRegion();
};
// The region must lie inside the level and the format be partially decodable.
void DecodeBlocksForRegion(const std::uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                           int regionWidth, int regionHeight, DecodedBlockRegion& out);

ColorRGBAf GetImagePixel(const std::uint8_t* data, int width, int height, TextureFormat format, int wrapU, int wrapV,
                         int x, int y);
ColorRGBA32 GetImagePixel32(const std::uint8_t* data, int width, int height, TextureFormat format, int wrapU,
                            int wrapV, int x, int y);
// Bilinear between the four texels around (u x width, v x height), no half-texel offset.
ColorRGBAf GetImagePixelBilinear(const std::uint8_t* data, int width, int height, TextureFormat format, int wrapU,
                                 int wrapV, float u, float v);

// A blockWidth x blockHeight rectangle at (x, y), row by row into out.
bool GetImagePixels(const std::uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                    int blockWidth, int blockHeight, ColorRGBAf* out);
bool GetImagePixels32(const std::uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                      int blockWidth, int blockHeight, ColorRGBA32* out);

void SetImagePixel(const ImageReference& level, int x, int y, int wrapU, int wrapV, const ColorRGBAf& color);
// colorCount colours are available at colors; at least blockWidth x blockHeight are needed.
bool SetImagePixels(std::uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, int colorCount, const ColorRGBAf* colors);
