#pragma once
// Texture pixel formats by their stored numbers and everything the engine asks of one: whether it
// is a texture format at all, its display and family names, bytes per pixel, the size granularity
// and smallest mip level of block formats, the classes it belongs to (alpha, compressed, crunched,
// half float, float, high range), its alpha variant, the device graphics format it uploads as, and
// the byte sizes of one level and of a mip chain. Also the classes of render-texture formats and
// the names of the texture colour spaces. One constant table answers for the texture formats 0-63;
// numbers past it (the internal image formats 1000-1002 aside) get the answers of format 0. Pure
// functions, safe on any thread.

#include <cstdint>

#include "Runtime/Graphics/Textures/GraphicsFormat.h"

using TextureFormat = std::int32_t;
using RenderTextureFormat = std::int32_t;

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
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatETC_RGB4 = 34,
    kTexFormatETC_RGB4_3DS = 60,
    kTexFormatETC_RGBA8_3DS = 61,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    // Image-buffer formats of the pixel conversions, never texture formats.
    kTexFormatRGBA32Native = 1000,
    kTexFormatAlpha8Native = 1001,
    kTexFormatARGB1555 = 1002,
};

// Texture formats are numbered below this; the table has a row for each of 0 to 63.
constexpr int kTextureFormatTableSize = 64;

// True for 1-36 and 41-63.
bool IsKnownTextureFormat(TextureFormat format);
// DXT, BC4-BC7, crunched, PVRTC, ETC, ATC, EAC, ETC2 and ASTC: 10-12, 24-36, 41-59 (not the 3DS
// ETC formats 60 and 61).
bool IsCompressedTextureFormat(TextureFormat format);
bool IsCrunchedTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsAlpha8TextureFormat(TextureFormat format);
bool IsHalfFloatTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
// More than 8 bits per channel: the half and float formats, 22 and BC6H.
bool IsHighRangeTextureFormat(TextureFormat format);
// The format of the same family with alpha; the format itself when it has one or none exists.
TextureFormat AlphaVariantOfTextureFormat(TextureFormat format);

// "Unsupported" for numbers without a display name.
const char* GetTextureFormatName(TextureFormat format);
// "Uncompressed" for every format outside a compressed family.
const char* GetTextureFormatFamilyName(TextureFormat format);
// "Linear" for 0, "sRGB" for 1, "Unsupported" otherwise.
const char* GetColorSpaceName(int colorSpace);

// 0 for block-compressed and unknown formats; the image-buffer formats 1000-1002 have 4, 1 and 2.
int TextureFormatBytesPerPixel(TextureFormat format);
// width x bytes per pixel.
int TextureFormatRowBytes(int width, TextureFormat format);
// Zeroed bytes image buffers keep after their pixels.
int ImageAllocationGuardBytes(TextureFormat format);
// 4 for the 4x4 block families and the crunched formats, 1 otherwise (PVRTC and ASTC included):
// texture sizes are rounded up to a multiple of it.
int TextureFormatSizeGranularity(TextureFormat format);
// The smallest mip level of the format, width and height (PVRTC 2 bits: 16 x 8).
int TextureFormatMinimumMipSize(TextureFormat format);
int TextureFormatMinimumMipWidth(TextureFormat format);
int TextureFormatMinimumMipHeight(TextureFormat format);
// Bytes guarded behind the last image of a texture's pixel block: one pixel, none for block formats.
int TextureDataGuardBytes(TextureFormat format);

// Whether pixels read back from a render target may land in a texture of this format on the
// device of the given renderer: RGB24, RGBA32, ARGB32, ARGBFloat, RGBAHalf and RGBAFloat
// everywhere, Alpha8 only on the OpenGL ES renderers (8, 11) and 16.
bool CanReadPixelsIntoFormat(TextureFormat format, int renderer);
// The device graphics format a texture of this format uploads as; with sRGB the sRGB member of
// its pair where it has one. 0 for formats without a device format.
GraphicsFormat GetTextureGraphicsFormat(TextureFormat format, bool sRGB);

// Render-texture formats: depth (1) and shadow map (3); half float (2, 13, 15); float (11, 12, 14);
// high range (2, 11-15, 22).
bool IsDepthRTFormat(RenderTextureFormat format);
bool IsHalfFloatRTFormat(RenderTextureFormat format);
bool IsFloatRTFormat(RenderTextureFormat format);
bool IsHighRangeRTFormat(RenderTextureFormat format);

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
// The block layout of a block format (the compressed ones and the 3DS ETC formats); false for
// uncompressed and crunched formats.
bool GetTextureBlockLayout(TextureFormat format, TextureBlockLayout& layout);

// Bytes of one level of width x height; 0 for non-positive sizes and for crunched data (whose size
// comes with the data). Block formats count whole blocks over at least their minimum size, so a
// level always holds what a decoder or the device reads for it.
std::uint64_t CalculateImageSize(int width, int height, TextureFormat format);
// Bytes of the levels before `level` (level 0 largest, each halved with a minimum of 1); 0 for a
// non-positive width or height.
std::uint64_t CalculateMipChainSize(int width, int height, TextureFormat format, int level);
