#include "Runtime/Graphics/Image/BC7Decompression.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Image/BlockBitReader.h"
#include "Runtime/Graphics/Image/BlockPartitions.h"

namespace
{
struct BC7Mode
{
    int subsets;
    int partitionBits;
    int rotationBits;
    int indexSelectionBits;
    int colorBits;
    int alphaBits;
    int endpointPBits; // one P-bit per endpoint
    int sharedPBits;   // one P-bit per subset
    int indexBits;
    int secondIndexBits;
};

constexpr BC7Mode kModes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

int Interpolate(int e0, int e1, int index, int indexBits)
{
    const int w = GetInterpolationWeight(indexBits, index);
    return (w * e1 + (64 - w) * e0 + 32) >> 6;
}

// Expands a value of `bits` bits to 8 by replicating its top bits into the bottom.
int Expand(int value, int bits)
{
    value <<= 8 - bits;
    return value | (value >> bits);
}

bool Decode(const std::uint8_t block[16], float out[16][4])
{
    int mode = 0;
    while (mode < 8 && (block[0] & (1 << mode)) == 0)
        ++mode;
    if (mode == 8)
    {
        FillDecodedBlock(out, 0.0f, 0.0f, 0.0f, 0.0f);
        return true;
    }
    const BC7Mode& m = kModes[mode];
    BlockBitReader bits(block);
    bits.Read(mode + 1);
    const int partition = bits.Read(m.partitionBits);
    const int rotation = bits.Read(m.rotationBits);
    const int indexSelection = bits.Read(m.indexSelectionBits);

    // endpoints[subset * 2 + e][channel]
    int endpoints[6][4] = {};
    const int endpointCount = m.subsets * 2;
    for (int c = 0; c < 3; ++c)
        for (int e = 0; e < endpointCount; ++e)
            endpoints[e][c] = bits.Read(m.colorBits);
    for (int e = 0; e < endpointCount; ++e)
        endpoints[e][3] = m.alphaBits != 0 ? bits.Read(m.alphaBits) : 0;
    int pBits[6] = {};
    if (m.endpointPBits != 0)
        for (int e = 0; e < endpointCount; ++e)
            pBits[e] = bits.Read(1);
    if (m.sharedPBits != 0)
        for (int s = 0; s < m.subsets; ++s)
            pBits[2 * s] = pBits[2 * s + 1] = bits.Read(1);
    const bool hasPBits = m.endpointPBits != 0 || m.sharedPBits != 0;
    for (int e = 0; e < endpointCount; ++e)
    {
        const int colorPrecision = m.colorBits + (hasPBits ? 1 : 0);
        for (int c = 0; c < 3; ++c)
        {
            const int value = hasPBits ? (endpoints[e][c] << 1) | pBits[e] : endpoints[e][c];
            endpoints[e][c] = Expand(value, colorPrecision);
        }
        if (m.alphaBits == 0)
            endpoints[e][3] = 255;
        else
        {
            const int alphaPrecision = m.alphaBits + (hasPBits ? 1 : 0);
            const int value = hasPBits ? (endpoints[e][3] << 1) | pBits[e] : endpoints[e][3];
            endpoints[e][3] = Expand(value, alphaPrecision);
        }
    }

    int subsetOf[16];
    for (int i = 0; i < 16; ++i)
        subsetOf[i] = GetPartitionSubset(m.subsets, partition, i);
    int indices[16] = {};
    int secondIndices[16] = {};
    for (int i = 0; i < 16; ++i)
    {
        const bool anchor = IsAnchorIndex(m.subsets, partition, subsetOf[i], i);
        indices[i] = bits.Read(m.indexBits - (anchor ? 1 : 0));
    }
    if (m.secondIndexBits != 0)
        for (int i = 0; i < 16; ++i)
            secondIndices[i] = bits.Read(m.secondIndexBits - (i == 0 ? 1 : 0));
    if (bits.Overrun())
        return false;

    for (int i = 0; i < 16; ++i)
    {
        const int* e0 = endpoints[subsetOf[i] * 2];
        const int* e1 = endpoints[subsetOf[i] * 2 + 1];
        int colorIndex = indices[i];
        int colorIndexBits = m.indexBits;
        int alphaIndex = indices[i];
        int alphaIndexBits = m.indexBits;
        if (m.secondIndexBits != 0)
        {
            // The selection bit swaps which index set serves colour and alpha.
            const bool swap = indexSelection != 0;
            colorIndex = swap ? secondIndices[i] : indices[i];
            colorIndexBits = swap ? m.secondIndexBits : m.indexBits;
            alphaIndex = swap ? indices[i] : secondIndices[i];
            alphaIndexBits = swap ? m.indexBits : m.secondIndexBits;
        }
        int rgba[4];
        for (int c = 0; c < 3; ++c)
            rgba[c] = Interpolate(e0[c], e1[c], colorIndex, colorIndexBits);
        rgba[3] = Interpolate(e0[3], e1[3], alphaIndex, alphaIndexBits);
        if (rotation != 0)
            std::swap(rgba[3], rgba[rotation - 1]);
        for (int c = 0; c < 4; ++c)
            out[i][c] = static_cast<float>(rgba[c]) * 0.003921569f;
    }
    return true;
}
} // namespace

void DecodeBC7Block(const std::uint8_t block[16], float out[16][4])
{
    if (!Decode(block, out))
        FillDecodedBlock(out, 0.0f, 0.0f, 0.0f, 1.0f);
}

void FloatColorToRGBA32(const float rgba[4], std::uint8_t out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<std::uint8_t>(std::clamp(rgba[c], 0.0f, 1.0f) * 255.0f + 0.001f);
}

void DecompressBC7(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint8_t* dst)
{
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            float pixels[16][4];
            DecodeBC7Block(src, pixels);
            src += 16;
            for (int i = 0; i < 16; ++i)
            {
                const std::size_t x = static_cast<std::size_t>(bx) * 4 + i % 4;
                const std::size_t y = static_cast<std::size_t>(by) * 4 + i / 4;
                FloatColorToRGBA32(pixels[i], dst + (y * dstWidth + x) * 4);
            }
        }
    }
}
