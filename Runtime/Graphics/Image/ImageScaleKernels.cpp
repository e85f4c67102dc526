// Point and bilinear row kernels. Bilinear kernels truncate at every stage with the weight width
// of the channel (8 bits for byte channels, 5 for 5-6-5 fields, 4 for 4-bit fields), and take
// the row's last pixel in place of a right-hand neighbour beyond it (its weight is then zero).

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Image/ImageRowKernels.h"

namespace
{
template <int kBytes>
void PointScaleKernel(const RowKernelArgs& args)
{
    const std::uint8_t* source = static_cast<const std::uint8_t*>(args.source);
    std::uint8_t* destination = static_cast<std::uint8_t*>(args.destination);
    std::uint32_t x = args.xPosition;
    for (std::uint64_t i = 0; i < args.count; ++i)
    {
        std::memcpy(destination, source + static_cast<std::size_t>(x >> 16) * kBytes, kBytes);
        destination += kBytes;
        x += args.xStep;
    }
}

// One bilinear step with weights of kBits bits: (a * (2^kBits - w) + b * w) >> kBits.
template <int kBits>
std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w)
{
    return (a * ((1u << kBits) - w) + b * w) >> kBits;
}

template <int kBits>
std::uint32_t Filter(std::uint32_t p00, std::uint32_t p01, std::uint32_t p10, std::uint32_t p11, std::uint32_t wx,
                     std::uint32_t wy)
{
    return Lerp<kBits>(Lerp<kBits>(p00, p01, wx), Lerp<kBits>(p10, p11, wx), wy);
}

struct Neighbours
{
    std::size_t x0;
    std::size_t x1;
};

Neighbours NeighboursAt(std::uint32_t x, std::uint32_t lastPixel)
{
    const std::uint32_t x0 = std::min(x >> 16, lastPixel);
    return {x0, std::min(x0 + 1, lastPixel)};
}

template <int kBytes>
void BilinearByteKernel(const RowKernelArgs& args)
{
    const std::uint8_t* upper = static_cast<const std::uint8_t*>(args.source);
    const std::uint8_t* lower = static_cast<const std::uint8_t*>(args.secondSource);
    std::uint8_t* destination = static_cast<std::uint8_t*>(args.destination);
    const std::uint32_t wy = args.yWeight.fraction >> 8;
    std::uint32_t x = args.xPosition;
    for (std::uint64_t i = 0; i < args.count; ++i)
    {
        const Neighbours n = NeighboursAt(x, args.lastSourcePixel);
        const std::uint32_t wx = (x >> 8) & 255;
        for (int c = 0; c < kBytes; ++c)
        {
            destination[c] = static_cast<std::uint8_t>(Filter<8>(upper[n.x0 * kBytes + c], upper[n.x1 * kBytes + c],
                                                                 lower[n.x0 * kBytes + c], lower[n.x1 * kBytes + c], wx,
                                                                 wy));
        }
        destination += kBytes;
        x += args.xStep;
    }
}

std::uint32_t Load16(const std::uint8_t* row, std::size_t index)
{
    return static_cast<std::uint32_t>(row[2 * index]) | (static_cast<std::uint32_t>(row[2 * index + 1]) << 8);
}

// 16-bit pixels of packed fields; each field {shift, width} filters in its own width with weights
// of kBits bits.
template <int kBits, int kFieldCount>
void BilinearPackedKernel(const RowKernelArgs& args, const int (&fields)[kFieldCount][2])
{
    const std::uint8_t* upper = static_cast<const std::uint8_t*>(args.source);
    const std::uint8_t* lower = static_cast<const std::uint8_t*>(args.secondSource);
    std::uint8_t* destination = static_cast<std::uint8_t*>(args.destination);
    const std::uint32_t wy = args.yWeight.fraction >> (16 - kBits);
    std::uint32_t x = args.xPosition;
    for (std::uint64_t i = 0; i < args.count; ++i)
    {
        const Neighbours n = NeighboursAt(x, args.lastSourcePixel);
        const std::uint32_t wx = (x >> (16 - kBits)) & ((1u << kBits) - 1);
        const std::uint32_t p00 = Load16(upper, n.x0), p01 = Load16(upper, n.x1);
        const std::uint32_t p10 = Load16(lower, n.x0), p11 = Load16(lower, n.x1);
        std::uint32_t out = 0;
        for (const auto& field : fields)
        {
            const int shift = field[0];
            const std::uint32_t mask = (1u << field[1]) - 1;
            out |= Filter<kBits>((p00 >> shift) & mask, (p01 >> shift) & mask, (p10 >> shift) & mask,
                                 (p11 >> shift) & mask, wx, wy)
                   << shift;
        }
        destination[0] = static_cast<std::uint8_t>(out);
        destination[1] = static_cast<std::uint8_t>(out >> 8);
        destination += 2;
        x += args.xStep;
    }
}

constexpr int kFields565[3][2] = {{11, 5}, {5, 6}, {0, 5}};
constexpr int kFields4444[4][2] = {{12, 4}, {8, 4}, {4, 4}, {0, 4}};

void Bilinear565Kernel(const RowKernelArgs& args)
{
    BilinearPackedKernel<5>(args, kFields565);
}

void Bilinear4444Kernel(const RowKernelArgs& args)
{
    BilinearPackedKernel<4>(args, kFields4444);
}

const ImageRowKernel kPointScaleKernels[4] = {&PointScaleKernel<1>, &PointScaleKernel<2>, &PointScaleKernel<3>,
                                              &PointScaleKernel<4>};

// By slot: 1, 7, 3, 1002 (none), 2, 5, 8, 1000, 13, 14, 4.
const ImageRowKernel kBilinearScaleKernels[11] = {
    &BilinearByteKernel<1>, &Bilinear565Kernel,     &BilinearByteKernel<3>, nullptr,
    &Bilinear4444Kernel,    &BilinearByteKernel<4>, &BilinearByteKernel<3>, &BilinearByteKernel<4>,
    &Bilinear4444Kernel,    &BilinearByteKernel<4>, &BilinearByteKernel<4>,
};
} // namespace

ImageRowKernel GetPointScaleKernel(int bytesPerPixel)
{
    return bytesPerPixel >= 1 && bytesPerPixel <= 4 ? kPointScaleKernels[bytesPerPixel - 1] : nullptr;
}

ImageRowKernel GetBilinearScaleKernel(int slot)
{
    return slot >= 0 && slot < 11 ? kBilinearScaleKernels[slot] : nullptr;
}

ImageAxisStep GetImageAxisStep(int mode, int source, int destination)
{
    const std::uint32_t s = static_cast<std::uint32_t>(source);
    const std::uint32_t d = static_cast<std::uint32_t>(destination);
    if (mode == 1)
    {
        const std::uint32_t step = (s << 16) / d;
        return {step >> 1, step};
    }
    if (d < s)
    {
        const std::uint32_t step = (s << 16) / d;
        return {(step >> 1) - 0x8000u, step};
    }
    return {0, ((s - 1) << 16) / std::max(d - 1, 1u)};
}
