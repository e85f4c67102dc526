#pragma once
// CPU decoder of BC7 blocks (16 bytes each, read as one little-endian 128-bit string): one block
// into 16 pixels of four floats (the 8-bit values over 255), and whole images of blocks into
// 8-bit RGBA pixels. A block of the reserved mode decodes to transparent black; a block whose
// fields would run past its 128 bits decodes to opaque black. Stateless; any thread.

#include <cstdint>

void DecodeBC7Block(const std::uint8_t block[16], float out[16][4]);
// Row r of the destination starts at pixel r x dstWidth; every block writes its 16 pixels.
void DecompressBC7(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint8_t* dst);

// Each channel clamped to [0, 1], times 255, plus 0.001, truncated.
void FloatColorToRGBA32(const float rgba[4], std::uint8_t out[4]);
