#include "Runtime/Graphics/Textures/TextureFormat.h"

#include <algorithm>

namespace
{
enum TextureFormatClass : std::uint8_t
{
    kAlpha = 1 << 0,
    kCompressed = 1 << 1,
    kCrunched = 1 << 2,
    kHalfFloat = 1 << 3,
    kFloat = 1 << 4,
    kHighRange = 1 << 5,
};

struct TextureFormatRow
{
    const char* name;
    const char* family;
    std::uint8_t bytesPerPixel;
    std::uint8_t sizeGranularity;
    std::uint8_t minimumMipWidth;
    std::uint8_t minimumMipHeight;
    std::uint8_t classes;            // TextureFormatClass bits
    std::uint8_t alphaVariant;       // 0: the format itself
};

// The rows of formats 0 and 37-40 are those of no format.
constexpr TextureFormatRow kTextureFormatRows[kTextureFormatTableSize] = {
    {"Unsupported", "Uncompressed", 0, 1, 1, 1, 0, 0},                                             // 0
    {"Alpha 8", "Uncompressed", 1, 1, 1, 1, kAlpha, 0},                                           // 1
    {"ARGB 16 bit", "Uncompressed", 2, 1, 1, 1, kAlpha, 0},                                       // 2
    {"RGB 24 bit", "Uncompressed", 3, 1, 1, 1, 0, 5},                                              // 3
    {"RGBA 32 bit", "Uncompressed", 4, 1, 1, 1, kAlpha, 0},                                        // 4
    {"ARGB 32 bit", "Uncompressed", 4, 1, 1, 1, kAlpha, 0},                                      // 5
    {"ARGB float", "Uncompressed", 16, 1, 1, 1, kAlpha | kFloat | kHighRange, 0},                 // 6
    {"RGB 16 bit", "Uncompressed", 2, 1, 1, 1, 0, 2},                                             // 7
    {"BGR 24 bit", "Uncompressed", 3, 1, 1, 1, 0, 5},                                            // 8
    {"Alpha 16 bit", "Uncompressed", 2, 1, 1, 1, kAlpha, 0},                                      // 9
    {"RGB Compressed DXT1", "DXT1", 0, 4, 4, 4, kCompressed, 12},                                // 10
    {"RGBA Compressed DXT3", "DXT3", 0, 4, 4, 4, kAlpha | kCompressed, 0},                       // 11
    {"RGBA Compressed DXT5", "DXT5", 0, 4, 4, 4, kAlpha | kCompressed, 0},                       // 12
    {"RGBA 16 bit", "Uncompressed", 2, 1, 1, 1, kAlpha, 0},                                       // 13
    {"BGRA 32 bit", "Uncompressed", 4, 1, 1, 1, kAlpha, 0},                                      // 14
    {"R Half", "Uncompressed", 2, 1, 1, 1, kHalfFloat | kHighRange, 0},                           // 15
    {"RG Half", "Uncompressed", 4, 1, 1, 1, kHalfFloat | kHighRange, 0},                          // 16
    {"RGBA Half", "Uncompressed", 8, 1, 1, 1, kAlpha | kHalfFloat | kHighRange, 0},               // 17
    {"R Float", "Uncompressed", 4, 1, 1, 1, kFloat | kHighRange, 0},                              // 18
    {"RG Float", "Uncompressed", 8, 1, 1, 1, kFloat | kHighRange, 0},                             // 19
    {"RGBA Float", "Uncompressed", 16, 1, 1, 1, kAlpha | kFloat | kHighRange, 0},                 // 20
    {"Unsupported", "Uncompressed", 2, 1, 1, 1, 0, 0},                                           // 21
    {"Unsupported", "Uncompressed", 4, 1, 1, 1, kHighRange, 0},                                   // 22
    {"Unsupported", "Uncompressed", 12, 1, 1, 1, kFloat | kHighRange, 0},                         // 23
    {"RGB HDR Compressed BC6H", "BC6H", 0, 4, 4, 4, kCompressed | kHighRange, 0},                 // 24
    {"RGB(A) Compressed BC7", "BC7", 0, 4, 4, 4, kAlpha | kCompressed, 0},                     // 25
    {"R Compressed BC4", "BC4", 0, 4, 4, 4, kCompressed, 0},                                      // 26
    {"RG Compressed BC5", "BC5", 0, 4, 4, 4, kCompressed, 0},                                     // 27
    {"RGB Crunched DXT1", "Crunch", 0, 4, 1, 1, kCompressed | kCrunched, 0},                     // 28
    {"RGBA Crunched DXT5", "Crunch", 0, 4, 1, 1, kAlpha | kCompressed | kCrunched, 0},           // 29
    {"RGB Compressed PVRTC 2 bits", "PVRTC", 0, 1, 16, 8, kCompressed, 31},                    // 30
    {"RGBA Compressed PVRTC 2 bits", "PVRTC", 0, 1, 16, 8, kAlpha | kCompressed, 0},           // 31
    {"RGB Compressed PVRTC 4 bits", "PVRTC", 0, 1, 8, 8, kCompressed, 33},                     // 32
    {"RGBA Compressed PVRTC 4 bits", "PVRTC", 0, 1, 8, 8, kAlpha | kCompressed, 0},            // 33
    {"RGB Compressed ETC 4 bits", "ETC1", 0, 4, 4, 4, kCompressed, 2},                         // 34
    {"RGB Compressed ATC 4 bits", "ATC", 0, 4, 4, 4, kCompressed, 36},                           // 35
    {"RGBA Compressed ATC 8 bits", "ATC", 0, 4, 4, 4, kAlpha | kCompressed, 0},                  // 36
    {"Unsupported", "Uncompressed", 0, 1, 1, 1, 0, 0},                                             // 37
    {"Unsupported", "Uncompressed", 0, 1, 1, 1, 0, 0},                                             // 38
    {"Unsupported", "Uncompressed", 0, 1, 1, 1, 0, 0},                                             // 39
    {"Unsupported", "Uncompressed", 0, 1, 1, 1, 0, 0},                                             // 40
    {"11-bit R Compressed EAC 4 bit", "EAC", 0, 4, 4, 4, kCompressed, 0},                        // 41
    {"11-bit signed R Compressed EAC 4 bit", "EAC", 0, 4, 4, 4, kCompressed, 0},                 // 42
    {"11-bit RG Compressed EAC 8 bit", "EAC", 0, 4, 4, 4, kCompressed, 0},                       // 43
    {"11-bit signed RG Compressed EAC 8 bit", "EAC", 0, 4, 4, 4, kCompressed, 0},                // 44
    {"RGB Compressed ETC2 4 bits", "ETC2", 0, 4, 4, 4, kCompressed, 47},                       // 45
    {"RGB + 1-bit Alpha Compressed ETC2 4 bits", "ETC2", 0, 4, 4, 4, kAlpha | kCompressed, 0}, // 46
    {"RGBA Compressed ETC2 8 bits", "ETC2", 0, 4, 4, 4, kAlpha | kCompressed, 0},              // 47
    {"RGB Compressed ASTC 4x4 block", "ASTC", 0, 1, 1, 1, kCompressed, 0},                     // 48
    {"RGB Compressed ASTC 5x5 block", "ASTC", 0, 1, 1, 1, kCompressed, 0},                     // 49
    {"RGB Compressed ASTC 6x6 block", "ASTC", 0, 1, 1, 1, kCompressed, 0},                     // 50
    {"RGB Compressed ASTC 8x8 block", "ASTC", 0, 1, 1, 1, kCompressed, 0},                     // 51
    {"RGB Compressed ASTC 10x10 block", "ASTC", 0, 1, 1, 1, kCompressed, 0},                   // 52
    {"RGB Compressed ASTC 12x12 block", "ASTC", 0, 1, 1, 1, kCompressed, 0},                   // 53
    {"RGBA Compressed ASTC 4x4 block", "ASTC", 0, 1, 1, 1, kAlpha | kCompressed, 0},           // 54
    {"RGBA Compressed ASTC 5x5 block", "ASTC", 0, 1, 1, 1, kAlpha | kCompressed, 0},           // 55
    {"RGBA Compressed ASTC 6x6 block", "ASTC", 0, 1, 1, 1, kAlpha | kCompressed, 0},           // 56
    {"RGBA Compressed ASTC 8x8 block", "ASTC", 0, 1, 1, 1, kAlpha | kCompressed, 0},           // 57
    {"RGBA Compressed ASTC 10x10 block", "ASTC", 0, 1, 1, 1, kAlpha | kCompressed, 0},         // 58
    {"RGBA Compressed ASTC 12x12 block", "ASTC", 0, 1, 1, 1, kAlpha | kCompressed, 0},         // 59
    {"RGB Compressed ETC 4 bits (3DS)", "ETC1 (3DS)", 0, 1, 8, 8, 0, 61},                        // 60
    {"RGBA Compressed ETC 8 bits (3DS)", "ETC1 (3DS)", 0, 1, 8, 8, kAlpha, 0},                   // 61
    {"Unsupported", "Uncompressed", 2, 1, 1, 1, 0, 0},                                             // 62
    {"Unsupported", "Uncompressed", 1, 1, 1, 1, 0, 0},                                             // 63
};

const TextureFormatRow& RowOf(TextureFormat format)
{
    return kTextureFormatRows[format >= 0 && format < kTextureFormatTableSize ? format : 0];
}

bool HasClass(TextureFormat format, std::uint8_t bits)
{
    return (RowOf(format).classes & bits) != 0;
}

bool InRange(TextureFormat format, TextureFormat first, TextureFormat last)
{
    return format >= first && format <= last;
}
} // namespace

bool IsKnownTextureFormat(TextureFormat format)
{
    return InRange(format, 1, 36) || InRange(format, 41, 63);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return HasClass(format, kCompressed);
}

bool IsCrunchedTextureFormat(TextureFormat format)
{
    return HasClass(format, kCrunched);
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    return HasClass(format, kAlpha);
}

bool IsAlpha8TextureFormat(TextureFormat format)
{
    return format == kTexFormatAlpha8;
}

bool IsHalfFloatTextureFormat(TextureFormat format)
{
    return HasClass(format, kHalfFloat);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return HasClass(format, kFloat);
}

bool IsHighRangeTextureFormat(TextureFormat format)
{
    return HasClass(format, kHighRange);
}

TextureFormat AlphaVariantOfTextureFormat(TextureFormat format)
{
    const int variant = RowOf(format).alphaVariant;
    return variant != 0 ? variant : format;
}

const char* GetTextureFormatName(TextureFormat format)
{
    return RowOf(format).name;
}

const char* GetTextureFormatFamilyName(TextureFormat format)
{
    return RowOf(format).family;
}

const char* GetColorSpaceName(int colorSpace)
{
    switch (colorSpace)
    {
    case 0:
        return "Linear";
    case 1:
        return "sRGB";
    default:
        return "Unsupported";
    }
}

int TextureFormatBytesPerPixel(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatRGBA32Native:
        return 4;
    case kTexFormatAlpha8Native:
        return 1;
    case kTexFormatARGB1555:
        return 2;
    default:
        return RowOf(format).bytesPerPixel;
    }
}

int TextureFormatRowBytes(int width, TextureFormat format)
{
    return width * TextureFormatBytesPerPixel(format);
}

int ImageAllocationGuardBytes(TextureFormat)
{
    return 16;
}

int TextureFormatSizeGranularity(TextureFormat format)
{
    return RowOf(format).sizeGranularity;
}

int TextureFormatMinimumMipSize(TextureFormat format)
{
    return TextureFormatMinimumMipWidth(format);
}

int TextureFormatMinimumMipWidth(TextureFormat format)
{
    return RowOf(format).minimumMipWidth;
}

int TextureFormatMinimumMipHeight(TextureFormat format)
{
    return RowOf(format).minimumMipHeight;
}

int TextureDataGuardBytes(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : TextureFormatBytesPerPixel(format);
}

bool CanReadPixelsIntoFormat(TextureFormat format, int renderer)
{
    switch (format)
    {
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatARGBFloat:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
        return true;
    case kTexFormatAlpha8:
        return renderer == 8 || renderer == 11 || renderer == 16;
    default:
        return false;
    }
}

GraphicsFormat GetTextureGraphicsFormat(TextureFormat format, bool sRGB)
{
    const GraphicsFormatPair pair = GetTextureFormatGraphicsFormats(format);
    return sRGB && pair.sRGB != 0 ? pair.sRGB : pair.linear;
}

bool IsDepthRTFormat(RenderTextureFormat format)
{
    return format == 1 || format == 3;
}

bool IsHalfFloatRTFormat(RenderTextureFormat format)
{
    return format == 2 || format == 13 || format == 15;
}

bool IsFloatRTFormat(RenderTextureFormat format)
{
    return format == 11 || format == 12 || format == 14;
}

bool IsHighRangeRTFormat(RenderTextureFormat format)
{
    return InRange(format, 11, 15) || format == 2 || format == 22;
}

bool GetTextureBlockLayout(TextureFormat format, TextureBlockLayout& layout)
{
    constexpr int kAstcBlockEdges[] = {4, 5, 6, 8, 10, 12};
    switch (format)
    {
    case 10: // DXT1
    case 26: // BC4
    case 34: // ETC
    case 35: // ATC RGB
    case 41: // EAC R
    case 42: // EAC R signed
    case 45: // ETC2 RGB
    case 46: // ETC2 RGB with 1-bit alpha
        layout = {4, 4, 8, 4, 4};
        return true;
    case 11:
    case 12:
    case 24:
    case 25:
    case 27:
    case 36:
    case 43:
    case 44:
    case 47:
        layout = {4, 4, 16, 4, 4};
        return true;
    case 30: // PVRTC 2 bits per pixel
    case 31:
        layout = {8, 4, 8, 16, 8};
        return true;
    case 32: // PVRTC 4 bits per pixel
    case 33:
        layout = {4, 4, 8, 8, 8};
        return true;
    // The 3DS ETC formats: ETC blocks (with a block of alpha in 61), not counted as compressed.
    case 60:
        layout = {4, 4, 8, 4, 4};
        return true;
    case 61:
        layout = {4, 4, 16, 4, 4};
        return true;
    default:
        break;
    }
    if (InRange(format, 48, 59))
    {
        const int edge = kAstcBlockEdges[(format - 48) % 6];
        layout = {edge, edge, 16, 1, 1};
        return true;
    }
    return false;
}

std::uint64_t CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0 || IsCrunchedTextureFormat(format))
        return 0;
    TextureBlockLayout layout;
    if (GetTextureBlockLayout(format, layout))
    {
        const std::uint64_t w = static_cast<std::uint64_t>(std::max(width, layout.minimumWidth));
        const std::uint64_t h = static_cast<std::uint64_t>(std::max(height, layout.minimumHeight));
        const std::uint64_t blocksX = (w + layout.width - 1) / layout.width;
        const std::uint64_t blocksY = (h + layout.height - 1) / layout.height;
        return blocksX * blocksY * static_cast<std::uint64_t>(layout.bytes);
    }
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
           static_cast<std::uint64_t>(TextureFormatBytesPerPixel(format));
}

std::uint64_t CalculateMipChainSize(int width, int height, TextureFormat format, int level)
{
    if (width <= 0 || height <= 0)
        return 0;
    std::uint64_t total = 0;
    for (int i = 0; i < level; ++i)
    {
        // Levels past the 31st are 1 x 1 whatever the size.
        const int w = i < 31 ? std::max(1, width >> i) : 1;
        const int h = i < 31 ? std::max(1, height >> i) : 1;
        total += CalculateImageSize(w, h, format);
    }
    return total;
}
