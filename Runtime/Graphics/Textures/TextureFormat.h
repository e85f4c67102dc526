#pragma once
// Texture pixel formats by their stored numbers and the size rules that follow from them: which
// numbers are valid, which are block-compressed, bytes per pixel, the size granularity and minimum
// decoding size of block formats, and the byte sizes of one level and of a mip chain. Pure
// functions, safe on any thread.

#include <cstdint>

using TextureFormat = std::int32_t;

enum : TextureFormat
{
    kTexFormatNone = -1,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatDXT1 = 10,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
};

// Valid formats are 1-36 and 41-63.
bool IsValidTextureFormat(TextureFormat format);
// DXT, BC4-BC7, crunched, PVRTC, ETC, ATC, EAC, ETC2 and ASTC.
bool IsCompressedTextureFormat(TextureFormat format);
// How a block-compressed format stores its pixels: blocks of width x height pixels in `bytes`
// bytes each, over at least minimumWidth x minimumHeight pixels (PVRTC stores 16 x 8 or 8 x 8 at
// the least).
struct TextureBlockLayout
{
    int width;
    int height;
    int bytes;
    int minimumWidth;
    int minimumHeight;
};
// The block layout of a compressed format; false for uncompressed and crunched formats.
bool GetTextureBlockLayout(TextureFormat format, TextureBlockLayout& layout);
// 0 for block-compressed and unknown formats.
int TextureFormatBytesPerPixel(TextureFormat format);
// 4 for the 4x4 block families, 1 otherwise (PVRTC and ASTC included).
int GetTextureSizeGranularity(TextureFormat format);
// The smallest level a software decoder produces in each direction.
int GetMinimumTextureDecodingSize(TextureFormat format);
// Bytes guarded behind the last image of a pixel block: one pixel, none for block formats.
int TextureDataGuardBytes(TextureFormat format);

// Bytes of one level of width x height; 0 for non-positive sizes. Block formats count whole blocks.
std::uint64_t CalculateImageSize(int width, int height, TextureFormat format);
// Bytes of the levels before `level` (level 0 largest, each halved with a minimum of 1).
std::uint64_t CalculateMipChainSize(int width, int height, TextureFormat format, int level);
// Levels of the full chain of width x height x depth, down to 1 x 1 x 1.
int CalculateMipMapCount3D(int width, int height, int depth);
