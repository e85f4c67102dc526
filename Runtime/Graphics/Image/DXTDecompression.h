#pragma once
// CPU decoders of the S3TC block formats DXT1, DXT3, DXT5 and of BC4 and BC5: whole images of
// 4x4 blocks in row-major block order into 8-bit RGBA pixels (bytes R, G, B, A). Endpoint colours
// expand their 5 and 6 bits by replicating the top bits, interpolated colours truncate, the
// interpolated alpha and channel values round. BC4 and BC5 leave the channels they carry no data
// for at 0, alpha included. Each block writes all 16 of its pixels: the destination has 4 x
// blocksY rows of dstWidth pixels, dstWidth at least 4 x blocksX. Stateless; any thread.

#include <cstdint>

// The four RGBA entries (16 bytes) of a DXT1 colour block with endpoints c0 and c1: four-colour
// mode when c0 > c1, else three colours and transparent black.
void DecodeDXT1Palette(std::uint16_t c0, std::uint16_t c1, std::uint8_t palette[16]);

void DecompressDXT1(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint32_t* dst);
void DecompressDXT3(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint32_t* dst);
void DecompressDXT5(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint32_t* dst);
// channels 1 (BC4: red) or 2 (BC5: red and green, a channel block each).
void DecompressBC4BC5(int blocksX, int blocksY, int dstWidth, const std::uint8_t* src, std::uint32_t* dst,
                      int channels);
