#pragma once
// Row kernels: small loops that write one row of destination pixels from one (converting) or two
// (scaling) source rows. Conversion kernels exist between the eleven packed integer formats
// 1, 2, 3, 4, 5, 7, 8, 13, 14, 1000 and 1002; "ARGB 32 bit" (5) is the hub every conversion is
// defined through. The tables are constant, so kernels run on any thread at once.

#include <cstdint>

#include "Runtime/Graphics/Textures/TextureFormat.h"

struct RowKernelArgs
{
    void* destination;
    const void* source;       // scaling kernels: the upper source row
    const void* secondSource; // scaling kernels: the lower source row
    std::uint64_t count;      // destination pixels to write
    std::uint32_t xPosition;  // 16.16 source position of the first destination pixel
    std::uint32_t xStep;      // 16.16 advance per destination pixel
    union
    {
        std::uint32_t fraction; // integer kernels: 0-65535 of the way to the lower row
        float weight;           // float kernels: [0, 1)
    } yWeight;
    // Index of the last pixel of the source rows: scaling kernels use it in place of a right-hand
    // neighbour beyond the row, whose weight is zero, so that they never read past a row's end.
    std::uint32_t lastSourcePixel;
};

using ImageRowKernel = void (*)(const RowKernelArgs& args);

enum ImageRowKernelKind
{
    kImageRowKernelConvert = 0,
    kImageRowKernelPointScale = 1,
    kImageRowKernelBilinearScale = 2,
};

// The slot of one of the eleven integer formats in the kernel tables, -1 for any other format.
int GetPixelFormatIndex(TextureFormat format);

// Convert: the direct kernel from a to b, null when the pair has none. Point scale: the kernel for
// a's pixel size (b ignored). Bilinear scale: the kernel of a's slot, null for 1002 and formats
// without a slot. Null for any other kind.
ImageRowKernel GetImageRowKernel(TextureFormat a, TextureFormat b, int kind);

// The scaling kernels behind GetImageRowKernel, one per slot and per pixel size.
ImageRowKernel GetPointScaleKernel(int bytesPerPixel);
ImageRowKernel GetBilinearScaleKernel(int slot);

// 16.16 fixed-point stepping along one axis of a scaling blit. Point sampling (mode 1) samples
// pixel centres; bilinear (mode 2) maps centres to centres when shrinking and the end pixels to
// the end pixels otherwise.
struct ImageAxisStep
{
    std::uint32_t start;
    std::uint32_t step;
};
ImageAxisStep GetImageAxisStep(int mode, int source, int destination);
