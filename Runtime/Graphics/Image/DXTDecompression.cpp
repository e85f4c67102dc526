#include "Runtime/Graphics/Image/DXTDecompression.h"

#include <cstring>

namespace
{
std::uint16_t ReadWord(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

void ExpandColor(std::uint16_t c, std::uint32_t rgb[3])
{
    const std::uint32_t r5 = (c >> 11) & 0x1F;
    const std::uint32_t g6 = (c >> 5) & 0x3F;
    const std::uint32_t b5 = c & 0x1F;
    rgb[0] = (r5 << 3) | (r5 >> 2);
    rgb[1] = (g6 << 2) | (g6 >> 4);
    rgb[2] = (b5 << 3) | (b5 >> 2);
}

std::uint32_t PackRGBA(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    // Bytes R, G, B, A in memory order on this little-endian machine.
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Palette as packed pixels; fourColors picks the four-colour mode.
void BuildColorPalette(std::uint16_t c0, std::uint16_t c1, bool fourColors, std::uint32_t palette[4])
{
    std::uint32_t e0[3];
    std::uint32_t e1[3];
    ExpandColor(c0, e0);
    ExpandColor(c1, e1);
    palette[0] = PackRGBA(e0[0], e0[1], e0[2], 255);
    palette[1] = PackRGBA(e1[0], e1[1], e1[2], 255);
    if (fourColors)
    {
        palette[2] = PackRGBA((2 * e0[0] + e1[0]) / 3, (2 * e0[1] + e1[1]) / 3, (2 * e0[2] + e1[2]) / 3, 255);
        palette[3] = PackRGBA((e0[0] + 2 * e1[0]) / 3, (e0[1] + 2 * e1[1]) / 3, (e0[2] + 2 * e1[2]) / 3, 255);
    }
    else
    {
        palette[2] = PackRGBA((e0[0] + e1[0]) >> 1, (e0[1] + e1[1]) >> 1, (e0[2] + e1[2]) >> 1, 255);
        palette[3] = 0;
    }
}

// Sixteen colour pixels of an 8-byte colour block, row-major.
void DecodeColorBlock(const std::uint8_t* block, bool forceFourColors, std::uint32_t pixels[16])
{
    const std::uint16_t c0 = ReadWord(block);
    const std::uint16_t c1 = ReadWord(block + 2);
    std::uint32_t palette[4];
    BuildColorPalette(c0, c1, forceFourColors || c0 > c1, palette);
    for (int row = 0; row < 4; ++row)
    {
        const std::uint8_t indices = block[4 + row];
        for (int x = 0; x < 4; ++x)
            pixels[row * 4 + x] = palette[(indices >> (2 * x)) & 3];
    }
}

// Sixteen 8-bit values of a channel block (DXT5 alpha, BC4/BC5 channels), row-major.
void DecodeChannelBlock(const std::uint8_t* block, std::uint8_t values[16])
{
    const std::uint32_t e0 = block[0];
    const std::uint32_t e1 = block[1];
    std::uint8_t palette[8];
    palette[0] = static_cast<std::uint8_t>(e0);
    palette[1] = static_cast<std::uint8_t>(e1);
    if (e0 > e1)
    {
        for (std::uint32_t k = 2; k < 8; ++k)
            palette[k] = static_cast<std::uint8_t>(((8 - k) * e0 + (k - 1) * e1 + 3) / 7);
    }
    else
    {
        for (std::uint32_t k = 2; k < 6; ++k)
            palette[k] = static_cast<std::uint8_t>(((6 - k) * e0 + (k - 1) * e1 + 2) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        values[i] = palette[(bits >> (3 * i)) & 7];
}

void StoreBlock(const std::uint32_t pixels[16], std::uint32_t* dst, int dstWidth)
{
    for (int row = 0; row < 4; ++row)
        std::memcpy(dst + static_cast<std::size_t>(row) * dstWidth, pixels + row * 4, 4 * sizeof(std::uint32_t));
}

// Walks the block grid; decodeBlock(block bytes, 16 pixels) decodes one block.
template <int BlockBytes, class DecodeBlock>
void DecodeImage(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint32_t* dst,
                 DecodeBlock decodeBlock)
{
    for (int by = 0; by < blocksY; ++by)
    {
        std::uint32_t* rowStart = dst + static_cast<std::size_t>(by) * 4 * dstWidth;
        for (int bx = 0; bx < blocksX; ++bx)
        {
            std::uint32_t pixels[16];
            decodeBlock(src, pixels);
            StoreBlock(pixels, rowStart + bx * 4, dstWidth);
            src += BlockBytes;
        }
    }
}
} // namespace

void DecodeDXT1Palette(std::uint16_t c0, std::uint16_t c1, std::uint8_t palette[16])
{
    std::uint32_t packed[4];
    BuildColorPalette(c0, c1, c0 > c1, packed);
    std::memcpy(palette, packed, sizeof(packed));
}

void DecompressDXT1(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint32_t* dst)
{
    DecodeImage<8>(blocksX, blocksY, dstWidth, src, dst,
                   [](const std::uint8_t* block, std::uint32_t pixels[16]) { DecodeColorBlock(block, false, pixels); });
}

void DecompressDXT3(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint32_t* dst)
{
    DecodeImage<16>(blocksX, blocksY, dstWidth, src, dst, [](const std::uint8_t* block, std::uint32_t pixels[16]) {
        DecodeColorBlock(block + 8, true, pixels);
        for (int row = 0; row < 4; ++row)
        {
            const std::uint32_t word = ReadWord(block + 2 * row);
            for (int x = 0; x < 4; ++x)
            {
                const std::uint32_t alpha = ((word >> (4 * x)) & 0xF) * 17;
                pixels[row * 4 + x] = (pixels[row * 4 + x] & 0x00FFFFFFu) | (alpha << 24);
            }
        }
    });
}

void DecompressDXT5(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint32_t* dst)
{
    DecodeImage<16>(blocksX, blocksY, dstWidth, src, dst, [](const std::uint8_t* block, std::uint32_t pixels[16]) {
        DecodeColorBlock(block + 8, true, pixels);
        std::uint8_t alpha[16];
        DecodeChannelBlock(block, alpha);
        for (int i = 0; i < 16; ++i)
            pixels[i] = (pixels[i] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha[i]) << 24);
    });
}

void DecompressBC4BC5(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint32_t* dst,
                      int channels)
{
    if (channels == 1)
    {
        DecodeImage<8>(blocksX, blocksY, dstWidth, src, dst, [](const std::uint8_t* block, std::uint32_t pixels[16]) {
            std::uint8_t red[16];
            DecodeChannelBlock(block, red);
            for (int i = 0; i < 16; ++i)
                pixels[i] = red[i];
        });
        return;
    }
    DecodeImage<16>(blocksX, blocksY, dstWidth, src, dst, [](const std::uint8_t* block, std::uint32_t pixels[16]) {
        std::uint8_t red[16];
        std::uint8_t green[16];
        DecodeChannelBlock(block, red);
        DecodeChannelBlock(block + 8, green);
        for (int i = 0; i < 16; ++i)
            pixels[i] = red[i] | (static_cast<std::uint32_t>(green[i]) << 8);
    });
}
