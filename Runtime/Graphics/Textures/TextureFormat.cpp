#include "Runtime/Graphics/Textures/TextureFormat.h"

#include <algorithm>

namespace
{
bool InRange(TextureFormat format, TextureFormat first, TextureFormat last)
{
    return format >= first && format <= last;
}

// Pixel sizes of the uncompressed formats 1-23 and 60-63; 0 marks block formats.
constexpr int kBytesPerPixel1To23[] = {1, 2, 3, 4, 4, 16, 2, 3,  0, 0, 0, 0,
                                       2, 4, 2, 4, 8, 4,  8, 16, 2, 4, 12};
constexpr int kBytesPerPixel60To63[] = {0, 0, 2, 1};

} // namespace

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

bool IsValidTextureFormat(TextureFormat format)
{
    return InRange(format, 1, 36) || InRange(format, 41, 63);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 36) || InRange(format, 41, 59);
}

int TextureFormatBytesPerPixel(TextureFormat format)
{
    if (InRange(format, 1, 23))
        return kBytesPerPixel1To23[format - 1];
    if (InRange(format, 60, 63))
        return kBytesPerPixel60To63[format - 60];
    return 0;
}

int GetTextureSizeGranularity(TextureFormat format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 34, 36) ||
                   InRange(format, 41, 47)
               ? 4
               : 1;
}

int GetMinimumTextureDecodingSize(TextureFormat format)
{
    if (InRange(format, 30, 31))
        return 16;
    if (InRange(format, 32, 33) || InRange(format, 60, 61))
        return 8;
    if (InRange(format, 10, 12) || InRange(format, 24, 27) || InRange(format, 34, 36) ||
        InRange(format, 41, 47))
        return 4;
    return 1;
}

int TextureDataGuardBytes(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : TextureFormatBytesPerPixel(format);
}

std::uint64_t CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    TextureBlockLayout layout;
    if (format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched)
        return 0;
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

int CalculateMipMapCount3D(int width, int height, int depth)
{
    int largest = std::max(width, std::max(height, depth));
    int count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}
