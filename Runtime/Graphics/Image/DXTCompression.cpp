#include "Runtime/Graphics/Image/DXTCompression.h"

#include <cstring>

// The single-header library is compiled here, outside the project's warning rules.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace
{
// Columns past the image repeat the block's own columns: 1 -> 0 0 0 0, 2 -> 0 1 0 1,
// 3 -> 0 1 2 1; rows repeat from the top: 1 -> 0 0 0 0, 2 -> 0 1 0 1, 3 -> 0 1 2 0.
void PadBlock(std::uint8_t (&block)[16][4], int columns, int rows)
{
    for (int y = 0; y < rows; ++y)
    {
        std::uint8_t(*row)[4] = &block[y * 4];
        if (columns == 1)
            for (int x = 1; x < 4; ++x)
                std::memcpy(row[x], row[0], 4);
        else if (columns == 2)
        {
            std::memcpy(row[2], row[0], 4);
            std::memcpy(row[3], row[1], 4);
        }
        else if (columns == 3)
            std::memcpy(row[3], row[1], 4);
    }
    for (int k = 0; k < 4 - rows; ++k)
        std::memcpy(block[(rows + k) * 4], block[k * 4], 16);
}
} // namespace

void CompressDXTBlocks(int width, int height, const std::uint8_t* src, std::uint8_t* dst, bool dxt5,
                       bool highQuality)
{
    // stb_dxt's dither mode does nothing in the packaged version, so the quality flag chooses its
    // high-quality mode, the one option that changes the encoding.
    const int mode = highQuality ? STB_DXT_HIGHQUAL : STB_DXT_NORMAL;
    const std::size_t blockBytes = dxt5 ? 16 : 8;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; y += 4)
    {
        const int rows = height - y < 4 ? height - y : 4;
        for (int x = 0; x < width; x += 4)
        {
            const int columns = width - x < 4 ? width - x : 4;
            std::uint8_t block[16][4];
            for (int k = 0; k < rows; ++k)
                std::memcpy(block[k * 4], src + (y + k) * rowBytes + static_cast<std::size_t>(x) * 4,
                            static_cast<std::size_t>(columns) * 4);
            PadBlock(block, columns, rows);
            stb_compress_dxt_block(dst, &block[0][0], dxt5 ? 1 : 0, mode);
            dst += blockBytes;
        }
    }
}
