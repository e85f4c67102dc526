#pragma once
// Resizes an image of 1 to 64 interleaved channels of 8-, 16- or 32-bit unsigned integers or
// 32-bit floats with a separable filter: rows decode to linear floats (premultiplied by alpha
// unless already so), resample horizontally, combine vertically through a ring of rows, and
// encode back. All working memory is one block from the caller's allocator; no state survives a
// call, so concurrent calls need only their own outputs and a thread-safe allocator.

#include <cstdint>

#include "Runtime/Graphics/Image/ResampleFilters.h"

enum ResampleDataType
{
    kResampleUInt8 = 0,
    kResampleUInt16 = 1,
    kResampleUInt32 = 2,
    kResampleFloat = 3,
};

enum ResampleEdge
{
    kResampleEdgeClamp = 1,
    kResampleEdgeReflect = 2,
    kResampleEdgeWrap = 3,
    kResampleEdgeZero = 4,
};

enum ResampleColorSpace
{
    kResampleLinear = 0,
    kResampleSRGB = 1,
};

enum ResampleFlags : std::uint32_t
{
    kResampleAlphaPremultiplied = 1,
    kResampleAlphaUsesColorSpace = 2,
};

struct ResampleAllocator
{
    void* (*allocate)(std::size_t size, void* userData);
    void (*free)(void* pointer, void* userData);
    void* userData;
};

// 1 on success, 0 when refused (bad sizes, channels, alpha index, filter or edge, or a null
// allocation) with the output untouched. A stride of 0 means tightly packed rows; alphaChannel is
// -1 for none. Input and output must not overlap.
int ResampleImage(const void* input, int inputWidth, int inputHeight, int inputStrideBytes, void* output,
                  int outputWidth, int outputHeight, int outputStrideBytes, ResampleDataType type, int channels,
                  int alphaChannel, std::uint32_t flags, ResampleEdge edgeH, ResampleEdge edgeV,
                  ResampleFilter filterH, ResampleFilter filterV, ResampleColorSpace space,
                  const ResampleAllocator* allocator);

// Where an index outside 0 .. size - 1 reads from.
int ResampleEdgeIndex(ResampleEdge edge, int n, int size);
