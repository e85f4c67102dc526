#pragma once
// Compresses an 8-bit RGBA image (bytes R, G, B, A, rows tightly packed) into DXT1 or DXT5 blocks
// on the CPU: the image is cut into 4x4 blocks in row-major block order, blocks hanging over the
// right or bottom edge are padded from their own pixels, and each block is encoded by stb_dxt.
// No state; any thread.

#include <cstdint>

// width and height at least 1; dst holds ceil(width / 4) * ceil(height / 4) blocks of 16 bytes
// (dxt5) or 8 bytes. highQuality selects the block encoder's extra refinement passes.
void CompressDXTBlocks(int width, int height, const std::uint8_t* src, std::uint8_t* dst, bool dxt5,
                       bool highQuality);
