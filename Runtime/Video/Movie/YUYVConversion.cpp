#include "Runtime/Video/Movie/YUYVConversion.h"

#include <algorithm>
#include <cstddef>

namespace
{
// The fixed-point BT.601 terms. Right shifts of negative values are arithmetic (C++20), so each term
// rounds towards minus infinity. Written as plain integer arithmetic rather than lookup tables so
// the compiler can run a row through vector registers; the results are those of the tables.
inline int LumaTerm(int y)
{
    return (298 * (y - 16)) >> 8;
}

inline std::uint8_t Clip(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void ConvertRow(const std::uint8_t* source, int pairs, std::uint8_t* destination)
{
    for (int pair = 0; pair < pairs; ++pair)
    {
        const std::uint8_t* in = source + pair * 4;
        std::uint8_t* out = destination + pair * 8;
        const int u = in[1] - 128;
        const int v = in[3] - 128;
        const int rv = (409 * v + 128) >> 8;
        const int gv = (208 * v + 128) >> 8;
        const int gu = (100 * u + 128) >> 8;
        const int bu = (516 * u + 128) >> 8;
        const int y0 = LumaTerm(in[0]);
        const int y1 = LumaTerm(in[2]);
        out[0] = 255;
        out[1] = Clip(y0 + rv);
        out[2] = Clip(y0 - gv - gu);
        out[3] = Clip(y0 + bu);
        out[4] = 255;
        out[5] = Clip(y1 + rv);
        out[6] = Clip(y1 - gv - gu);
        out[7] = Clip(y1 + bu);
    }
}
} // namespace

void ConvertYUYVToARGB32(const std::uint8_t* yuyv, int width, int height, std::uint8_t* argb32)
{
    if (yuyv == nullptr || argb32 == nullptr || width <= 0 || height <= 0)
        return;
    const std::size_t inputRow = static_cast<std::size_t>(width) * 2;
    const std::size_t outputRow = static_cast<std::size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        ConvertRow(yuyv + inputRow * row, width / 2, argb32 + outputRow * (height - 1 - row));
}
