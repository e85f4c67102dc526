#pragma once
// CPU decoder of unsigned BC6H blocks (16 bytes each, one little-endian 128-bit string): one
// block into 16 pixels of four floats (half-float colours, alpha 1), and whole images into RGBA
// Half (dstFormat 17), RGBA Float (20) or, saturating at 1, 8-bit RGBA (any other). Reserved
// modes and blocks whose fields would run past their 128 bits decode to opaque black. Stateless;
// any thread.

#include <cstdint>

void DecodeBC6HBlock(const std::uint8_t block[16], float out[16][4]);
// Row r of the destination starts at pixel r x dstWidth; every block writes its 16 pixels.
void DecompressBC6H(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, void* dst, int dstFormat);
