#include "Runtime/Graphics/Image/TextureDecompression.h"

#include <cstdint>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/BC6HDecompression.h"
#include "Runtime/Graphics/Image/BC7Decompression.h"
#include "Runtime/Graphics/Image/DXTDecompression.h"
#include "Runtime/Logging/LogAssert.h"

bool DecompressTextureFallback(TextureFormat srcFormat, TextureFormat dstFormat, int width, int height,
                               const void* src, int dstWidth, void* dst)
{
    if (width <= 0 || height <= 0 || src == nullptr || dst == nullptr)
        return false;
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const auto* blocks = static_cast<const std::uint8_t*>(src);
    auto* pixels = static_cast<std::uint32_t*>(dst);
    switch (srcFormat)
    {
    case 10:
        DecompressDXT1(blocksX, blocksY, dstWidth, blocks, pixels);
        return true;
    case 11:
        DecompressDXT3(blocksX, blocksY, dstWidth, blocks, pixels);
        return true;
    case 12:
        DecompressDXT5(blocksX, blocksY, dstWidth, blocks, pixels);
        return true;
    case 24:
        DecompressBC6H(blocksX, blocksY, dstWidth, blocks, dst, dstFormat);
        return true;
    case 25:
        DecompressBC7(blocksX, blocksY, dstWidth, blocks, static_cast<std::uint8_t*>(dst));
        return true;
    case 26:
        DecompressBC4BC5(blocksX, blocksY, dstWidth, blocks, pixels, 1);
        return true;
    case 27:
        DecompressBC4BC5(blocksX, blocksY, dstWidth, blocks, pixels, 2);
        return true;
    default:
        return false;
    }
}

bool NeedsSoftwareDecompression(TextureFormat format)
{
    const bool blockFormat = (format >= 10 && format <= 12) || (format >= 24 && format <= 36) ||
                             (format >= 41 && format <= 59);
    return blockFormat && !GetGraphicsCaps()->sampledFormatTable[format];
}

void WarnSoftwareDecompression(TextureFormat format)
{
    struct Family
    {
        TextureFormat first;
        TextureFormat last;
        const char* name;
    };
    static constexpr Family kFamilies[] = {
        {10, 12, "DXT"},  {30, 33, "PVRTC"}, {34, 34, "ETC"},     {35, 36, "ATC"},     {41, 44, "EAC"},
        {45, 47, "ETC2"}, {48, 59, "ASTC"},  {28, 29, "Crunch"}, {26, 27, "BC4/BC5"}, {24, 25, "BC6H/BC7"},
    };
    for (const Family& family : kFamilies)
    {
        if (format >= family.first && format <= family.last)
        {
            LogPrintf("WARNING: %s texture format is not supported, decompressing texture\n", family.name);
            return;
        }
    }
    LogPrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}
