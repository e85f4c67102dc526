#pragma once
// The compiled code of a shader asset: one LZ4 block per shader compiler platform inside the
// compressed blob, described by parallel arrays (platform code, offset, compressed and decoded
// length). Only the block of the running device's platform is decoded. A decoded block starts
// with its entry table: a word N, then N (offset, length) word pairs; each entry is one binary
// sub-program record. Read on the loading thread, looked up on the integrating one; no lock.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

// The platform code that stands for no compiler platform.
constexpr std::uint32_t kShaderCompilerPlatformNone = 20;

// The compiler platform of a renderer id; kShaderCompilerPlatformNone for ids outside 0-22.
std::uint32_t GetShaderCompilerPlatform(int renderer);

// The index of the block to decode for the renderer: on the Null renderer 0; otherwise the first
// entry of platforms with the renderer's code, or 0 after the error "Desired shader compiler
// platform %u is not available in shader blob". count must not be 0.
std::uint32_t SelectShaderBlobPlatform(int renderer, const std::uint32_t* platforms, size_t count);
// The renderer whose block a shader read now keeps: the real graphics device's (Null without one).
int GetShaderBlobRenderer();

// The five stored arrays of a program blob, held by a shader a tool fills to write it.
struct CompressedShaderBlob
{
    dynamic_array<std::uint32_t> platforms = dynamic_array<std::uint32_t>(kMemShader);
    dynamic_array<std::uint32_t> offsets = dynamic_array<std::uint32_t>(kMemShader);
    dynamic_array<std::uint32_t> compressedLengths = dynamic_array<std::uint32_t>(kMemShader);
    dynamic_array<std::uint32_t> decompressedLengths = dynamic_array<std::uint32_t>(kMemShader);
    dynamic_array<std::uint8_t> compressedBlob = dynamic_array<std::uint8_t>(kMemShader);
};

struct ShaderBlobArrays
{
    const dynamic_array<std::uint32_t>& platforms;
    const dynamic_array<std::uint32_t>& offsets;
    const dynamic_array<std::uint32_t>& compressedLengths;
    const dynamic_array<std::uint32_t>& decompressedLengths;
    const dynamic_array<std::uint8_t>& compressedBlob;
};

// Decodes the block of the renderer's platform into out, sized to its decoded length. Nothing
// happens without platforms. An entry with a zero length or outside the compressed bytes leaves
// out as it was (with an error when the arrays disagree). A declared length no LZ4 block can
// reach, a decoder failure or a decoded size other than the declared one empties out with an
// error: a block that fails to decode is never taken for code.
void DecompressShaderBlob(const ShaderBlobArrays& arrays, int renderer, dynamic_array<std::uint8_t>& out);

// Entry index of a decoded blob: true with its first byte and length when the table names it and
// the table and the entry both lie inside the blob; otherwise false with null and 0.
bool FindShaderBlobEntry(const dynamic_array<std::uint8_t>& blob, std::uint32_t index,
                         const std::uint8_t** data, std::uint32_t* length);
