#include "Runtime/Graphics/Image/BlockPartitions.h"

#include <cstdint>

namespace
{
// Two subsets: bit i set puts pixel i into subset 1.
constexpr std::uint16_t kTwoSubsets[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80, 0xE800, 0xFFE8,
    0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310, 0x3100, 0x8CCE, 0x088C, 0x3110,
    0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA, 0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696,
    0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC, 0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720,
    0xC936, 0x936C, 0x39C6, 0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22,
};

// Three subsets: pixel i's subset in bits 2i and 2i + 1.
constexpr std::uint32_t kThreeSubsets[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0, 0x5A5A5050,
    0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250,
    0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200,
    0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50,
    0x500AA550, 0xAAAA4444, 0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};

constexpr std::uint8_t kTwoSubsetAnchors[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2,  2, 8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8,  2, 2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15,
};

constexpr std::uint8_t kThreeSubsetSecondAnchors[64] = {
    3, 3, 15, 15, 8, 3,  15, 15, 8,  8, 6,  6,  6, 5,  3,  3,  3,  3,  8,  15, 3, 3,
    6, 10, 5, 8,  8, 6,  8,  5,  15, 15, 8,  15, 3, 5,  6,  10, 8,  15, 15, 3,  15, 5,
    15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5,  10, 5, 10, 8,  13, 15, 12, 3,  3,
};

constexpr std::uint8_t kThreeSubsetThirdAnchors[64] = {
    15, 8,  8,  3,  15, 15, 3, 8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
    15, 8,  3,  15, 6,  10, 15, 15, 10, 8, 15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
    3,  6,  6,  8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

constexpr int kWeights2[4] = {0, 21, 43, 64};
constexpr int kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr int kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};
} // namespace

int GetPartitionSubset(int subsets, int partition, int pixel)
{
    if (subsets == 2)
        return (kTwoSubsets[partition & 63] >> pixel) & 1;
    if (subsets == 3)
        return static_cast<int>((kThreeSubsets[partition & 63] >> (2 * pixel)) & 3);
    return 0;
}

bool IsAnchorIndex(int subsets, int partition, int subset, int pixel)
{
    if (subset == 0)
        return pixel == 0;
    if (subsets == 2)
        return pixel == kTwoSubsetAnchors[partition & 63];
    if (subset == 1)
        return pixel == kThreeSubsetSecondAnchors[partition & 63];
    return pixel == kThreeSubsetThirdAnchors[partition & 63];
}

int GetInterpolationWeight(int indexBits, int index)
{
    switch (indexBits)
    {
    case 2:
        return kWeights2[index & 3];
    case 3:
        return kWeights3[index & 7];
    default:
        return kWeights4[index & 15];
    }
}

void FillDecodedBlock(float out[16][4], float r, float g, float b, float a)
{
    for (int i = 0; i < 16; ++i)
    {
        out[i][0] = r;
        out[i][1] = g;
        out[i][2] = b;
        out[i][3] = a;
    }
}
