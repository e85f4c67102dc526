#include "Runtime/Graphics/Image/BC6HDecompression.h"

#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Image/BC7Decompression.h"
#include "Runtime/Graphics/Image/BlockBitReader.h"
#include "Runtime/Graphics/Image/BlockPartitions.h"
#include "Runtime/Math/HalfFloat.h"

namespace
{
// The endpoint fields a header bit can fill: w is region 0's first endpoint (the base), x its
// second, y and z the endpoints of region 1; r, g, b their components.
enum Field : std::uint8_t
{
    RW, GW, BW, RX, GX, BX, RY, GY, BY, RZ, GZ, BZ, D, END
};

// Bits high down to low of a field, stored lowest first; a run whose low is above its high holds
// bits high to low stored highest first (the top bits of the bases of two one-region modes).
struct HeaderRun
{
    Field field;
    std::uint8_t high;
    std::uint8_t low;
};

struct BC6HMode
{
    bool transformed;
    int regions;
    int baseBits;
    int deltaBits[3];
    HeaderRun runs[24];
};

// Header layouts after the mode code, in stored order.
constexpr BC6HMode kModes[14] = {
    {true, 2, 10, {5, 5, 5}, {{GY, 4, 4}, {BY, 4, 4}, {BZ, 4, 4}, {RW, 9, 0}, {GW, 9, 0}, {BW, 9, 0},
                              {RX, 4, 0}, {GZ, 4, 4}, {GY, 3, 0}, {GX, 4, 0}, {BZ, 0, 0}, {GZ, 3, 0},
                              {BX, 4, 0}, {BZ, 1, 1}, {BY, 3, 0}, {RY, 4, 0}, {BZ, 2, 2}, {RZ, 4, 0},
                              {BZ, 3, 3}, {D, 4, 0}, {END, 0, 0}}},
    {true, 2, 7, {6, 6, 6}, {{GY, 5, 5}, {GZ, 4, 4}, {GZ, 5, 5}, {RW, 6, 0}, {BZ, 0, 0}, {BZ, 1, 1},
                             {BY, 4, 4}, {GW, 6, 0}, {BY, 5, 5}, {BZ, 2, 2}, {GY, 4, 4}, {BW, 6, 0},
                             {BZ, 3, 3}, {BZ, 5, 5}, {BZ, 4, 4}, {RX, 5, 0}, {GY, 3, 0}, {GX, 5, 0},
                             {GZ, 3, 0}, {BX, 5, 0}, {BY, 3, 0}, {RY, 5, 0}, {RZ, 5, 0}, {D, 4, 0}}},
    {true, 2, 11, {5, 4, 4}, {{RW, 9, 0}, {GW, 9, 0}, {BW, 9, 0}, {RX, 4, 0}, {RW, 10, 10}, {GY, 3, 0},
                              {GX, 3, 0}, {GW, 10, 10}, {BZ, 0, 0}, {GZ, 3, 0}, {BX, 3, 0}, {BW, 10, 10},
                              {BZ, 1, 1}, {BY, 3, 0}, {RY, 4, 0}, {BZ, 2, 2}, {RZ, 4, 0}, {BZ, 3, 3},
                              {D, 4, 0}, {END, 0, 0}}},
    {true, 2, 11, {4, 5, 4}, {{RW, 9, 0}, {GW, 9, 0}, {BW, 9, 0}, {RX, 3, 0}, {RW, 10, 10}, {GZ, 4, 4},
                              {GY, 3, 0}, {GX, 4, 0}, {GW, 10, 10}, {GZ, 3, 0}, {BX, 3, 0}, {BW, 10, 10},
                              {BZ, 1, 1}, {BY, 3, 0}, {RY, 3, 0}, {BZ, 0, 0}, {BZ, 2, 2}, {RZ, 3, 0},
                              {GY, 4, 4}, {BZ, 3, 3}, {D, 4, 0}, {END, 0, 0}}},
    {true, 2, 11, {4, 4, 5}, {{RW, 9, 0}, {GW, 9, 0}, {BW, 9, 0}, {RX, 3, 0}, {RW, 10, 10}, {BY, 4, 4},
                              {GY, 3, 0}, {GX, 3, 0}, {GW, 10, 10}, {BZ, 0, 0}, {GZ, 3, 0}, {BX, 4, 0},
                              {BW, 10, 10}, {BY, 3, 0}, {RY, 3, 0}, {BZ, 1, 1}, {BZ, 2, 2}, {RZ, 3, 0},
                              {BZ, 4, 4}, {BZ, 3, 3}, {D, 4, 0}, {END, 0, 0}}},
    {true, 2, 9, {5, 5, 5}, {{RW, 8, 0}, {BY, 4, 4}, {GW, 8, 0}, {GY, 4, 4}, {BW, 8, 0}, {BZ, 4, 4},
                             {RX, 4, 0}, {GZ, 4, 4}, {GY, 3, 0}, {GX, 4, 0}, {BZ, 0, 0}, {GZ, 3, 0},
                             {BX, 4, 0}, {BZ, 1, 1}, {BY, 3, 0}, {RY, 4, 0}, {BZ, 2, 2}, {RZ, 4, 0},
                             {BZ, 3, 3}, {D, 4, 0}, {END, 0, 0}}},
    {true, 2, 8, {6, 5, 5}, {{RW, 7, 0}, {GZ, 4, 4}, {BY, 4, 4}, {GW, 7, 0}, {BZ, 2, 2}, {GY, 4, 4},
                             {BW, 7, 0}, {BZ, 3, 3}, {BZ, 4, 4}, {RX, 5, 0}, {GY, 3, 0}, {GX, 4, 0},
                             {BZ, 0, 0}, {GZ, 3, 0}, {BX, 4, 0}, {BZ, 1, 1}, {BY, 3, 0}, {RY, 5, 0},
                             {RZ, 5, 0}, {D, 4, 0}, {END, 0, 0}}},
    {true, 2, 8, {5, 6, 5}, {{RW, 7, 0}, {BZ, 0, 0}, {BY, 4, 4}, {GW, 7, 0}, {GY, 5, 5}, {GY, 4, 4},
                             {BW, 7, 0}, {GZ, 5, 5}, {BZ, 4, 4}, {RX, 4, 0}, {GZ, 4, 4}, {GY, 3, 0},
                             {GX, 5, 0}, {GZ, 3, 0}, {BX, 4, 0}, {BZ, 1, 1}, {BY, 3, 0}, {RY, 4, 0},
                             {BZ, 2, 2}, {RZ, 4, 0}, {BZ, 3, 3}, {D, 4, 0}, {END, 0, 0}}},
    {true, 2, 8, {5, 5, 6}, {{RW, 7, 0}, {BZ, 1, 1}, {BY, 4, 4}, {GW, 7, 0}, {BY, 5, 5}, {GY, 4, 4},
                             {BW, 7, 0}, {BZ, 5, 5}, {BZ, 4, 4}, {RX, 4, 0}, {GZ, 4, 4}, {GY, 3, 0},
                             {GX, 4, 0}, {BZ, 0, 0}, {GZ, 3, 0}, {BX, 5, 0}, {BY, 3, 0}, {RY, 4, 0},
                             {BZ, 2, 2}, {RZ, 4, 0}, {BZ, 3, 3}, {D, 4, 0}, {END, 0, 0}}},
    {false, 2, 6, {6, 6, 6}, {{RW, 5, 0}, {GZ, 4, 4}, {BZ, 0, 0}, {BZ, 1, 1}, {BY, 4, 4}, {GW, 5, 0},
                              {GY, 5, 5}, {BY, 5, 5}, {BZ, 2, 2}, {GY, 4, 4}, {BW, 5, 0}, {GZ, 5, 5},
                              {BZ, 3, 3}, {BZ, 5, 5}, {BZ, 4, 4}, {RX, 5, 0}, {GY, 3, 0}, {GX, 5, 0},
                              {GZ, 3, 0}, {BX, 5, 0}, {BY, 3, 0}, {RY, 5, 0}, {RZ, 5, 0}, {D, 4, 0}}},
    {false, 1, 10, {10, 10, 10}, {{RW, 9, 0}, {GW, 9, 0}, {BW, 9, 0}, {RX, 9, 0}, {GX, 9, 0}, {BX, 9, 0},
                                  {END, 0, 0}}},
    {true, 1, 11, {9, 9, 9}, {{RW, 9, 0}, {GW, 9, 0}, {BW, 9, 0}, {RX, 8, 0}, {RW, 10, 10}, {GX, 8, 0},
                              {GW, 10, 10}, {BX, 8, 0}, {BW, 10, 10}, {END, 0, 0}}},
    {true, 1, 12, {8, 8, 8}, {{RW, 9, 0}, {GW, 9, 0}, {BW, 9, 0}, {RX, 7, 0}, {RW, 10, 11}, {GX, 7, 0},
                              {GW, 10, 11}, {BX, 7, 0}, {BW, 10, 11}, {END, 0, 0}}},
    {true, 1, 16, {4, 4, 4}, {{RW, 9, 0}, {GW, 9, 0}, {BW, 9, 0}, {RX, 3, 0}, {RW, 10, 15}, {GX, 3, 0},
                              {GW, 10, 15}, {BX, 3, 0}, {BW, 10, 15}, {END, 0, 0}}},
};

// The mode number of a mode code, -1 for the reserved codes.
int ModeOf(std::uint8_t firstByte)
{
    if ((firstByte & 2) == 0)
        return firstByte & 1;
    constexpr int kFiveBitModes[32] = {
        -1, -1, 2, 10, -1, -1, 3, 11, -1, -1, 4, 12, -1, -1, 5, 13,
        -1, -1, 6, -1, -1, -1, 7, -1, -1, -1, 8, -1, -1, -1, 9, -1,
    };
    return kFiveBitModes[firstByte & 31];
}

int SignExtend(int value, int bits)
{
    const int sign = 1 << (bits - 1);
    return (value & (sign - 1)) - (value & sign);
}

int Unquantize(int c, int bits)
{
    if (bits >= 15)
        return c;
    if (c == 0)
        return 0;
    if (c == (1 << bits) - 1)
        return 0xFFFF;
    return ((c << 16) + 0x8000) >> bits;
}

std::uint16_t FloatToHalfExact(float value)
{
    // The values come from halves, so the conversion back is exact.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent == 255)
        return static_cast<std::uint16_t>(sign | 0x7C00 | (mantissa != 0 ? 0x200 : 0));
    if (exponent == 0 && mantissa == 0)
        return sign;
    const int halfExponent = exponent - 127 + 15;
    if (halfExponent <= 0)
        return static_cast<std::uint16_t>(sign | ((mantissa | 0x800000) >> (14 - halfExponent)));
    return static_cast<std::uint16_t>(sign | (halfExponent << 10) | (mantissa >> 13));
}

bool Decode(const std::uint8_t block[16], float out[16][4])
{
    const int modeNumber = ModeOf(block[0]);
    if (modeNumber < 0)
        return false;
    const BC6HMode& mode = kModes[modeNumber];
    BlockBitReader bits(block);
    bits.Read(modeNumber < 2 ? 2 : 5);
    int fields[13] = {};
    for (const HeaderRun& run : mode.runs)
    {
        if (run.field == END)
            break;
        if (run.high >= run.low)
        {
            for (int bit = run.low; bit <= run.high; ++bit)
                fields[run.field] |= bits.Read(1) << bit;
        }
        else
        {
            // Stored high bit first.
            for (int bit = run.low; bit >= run.high; --bit)
                fields[run.field] |= bits.Read(1) << bit;
        }
    }
    const int partition = fields[D];
    // endpoints[region * 2 + e][channel]
    int endpoints[4][3] = {
        {fields[RW], fields[GW], fields[BW]},
        {fields[RX], fields[GX], fields[BX]},
        {fields[RY], fields[GY], fields[BY]},
        {fields[RZ], fields[GZ], fields[BZ]},
    };
    const int endpointCount = mode.regions * 2;
    const int baseMask = (1 << mode.baseBits) - 1;
    if (mode.transformed)
    {
        for (int e = 1; e < endpointCount; ++e)
            for (int c = 0; c < 3; ++c)
                endpoints[e][c] = (endpoints[0][c] + SignExtend(endpoints[e][c], mode.deltaBits[c])) & baseMask;
    }
    for (int e = 0; e < endpointCount; ++e)
        for (int c = 0; c < 3; ++c)
            endpoints[e][c] = Unquantize(endpoints[e][c] & baseMask, mode.baseBits);

    const int indexBits = mode.regions == 2 ? 3 : 4;
    int indices[16];
    int regionOf[16];
    for (int i = 0; i < 16; ++i)
    {
        regionOf[i] = GetPartitionSubset(mode.regions, partition, i);
        const bool anchor = IsAnchorIndex(mode.regions, partition, regionOf[i], i);
        indices[i] = bits.Read(indexBits - (anchor ? 1 : 0));
    }
    if (bits.Overrun())
        return false;
    for (int i = 0; i < 16; ++i)
    {
        const int* e0 = endpoints[regionOf[i] * 2];
        const int* e1 = endpoints[regionOf[i] * 2 + 1];
        const int w = GetInterpolationWeight(indexBits, indices[i]);
        for (int c = 0; c < 3; ++c)
        {
            const int interpolated = (w * e1[c] + (64 - w) * e0[c] + 32) >> 6;
            out[i][c] = HalfToFloat(static_cast<std::uint16_t>((interpolated * 31) >> 6));
        }
        out[i][3] = 1.0f;
    }
    return true;
}
} // namespace

void DecodeBC6HBlock(const std::uint8_t block[16], float out[16][4])
{
    if (!Decode(block, out))
        FillDecodedBlock(out, 0.0f, 0.0f, 0.0f, 1.0f);
}

void DecompressBC6H(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, void* dst, int dstFormat)
{
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            float pixels[16][4];
            DecodeBC6HBlock(src, pixels);
            src += 16;
            for (int i = 0; i < 16; ++i)
            {
                const std::size_t index =
                    (static_cast<std::size_t>(by) * 4 + i / 4) * dstWidth + static_cast<std::size_t>(bx) * 4 + i % 4;
                if (dstFormat == 17)
                {
                    auto* halves = static_cast<std::uint16_t*>(dst) + index * 4;
                    for (int c = 0; c < 4; ++c)
                        halves[c] = FloatToHalfExact(pixels[i][c]);
                }
                else if (dstFormat == 20)
                    std::memcpy(static_cast<float*>(dst) + index * 4, pixels[i], sizeof(pixels[i]));
                else
                    FloatColorToRGBA32(pixels[i], static_cast<std::uint8_t*>(dst) + index * 4);
            }
        }
    }
}
